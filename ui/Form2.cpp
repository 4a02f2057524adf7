/*
 * Draws a frameless strip along the top of the screen, with caption and value labels for the
 * received, sent, incoming and outgoing byte counts. It also holds a right-click style popup menu.
 * Form1's sampling tick writes br and bs. Releasing the mouse on the strip's bare surface opens
 * the menu. Its items act on the main window through Form1::Instance(): Show and Hide swap which
 * of the two the menu offers, and Exit runs Form1's exit sequence. Form1's hidebtn_Click and
 * mnutrayshow_Click switch mnurcshow and mnurchide too, keeping both menus in step.
 */
#include "Form2.h"

#include "Form1.h"
#include "Twips.h"
#include "frmAbout.h"
#include "settings.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

// Being frameless, Form::showEvent leaves the frame alone; being a plain window rather than a
// dialog, it gets no owner.
Form2::Form2() : Form(Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    // Deliberately not fitted to the screen: the strip keeps its width, and its
    // top two rows lie above the screen's edge.
    const QRect area = TwipsRect(45, -30, 11910, 315);
    setFixedSize(area.size());
    setGeometry(area);

    // Menu-text colour behind window-colour text: black and white in the
    // usual scheme, the user's own otherwise.
    QPalette colours = palette();
    // The colours are swapped: the background takes WindowText and the text takes Base, so black
    // text on white turns into white text on black.
    const QColor back = colours.color(QPalette::WindowText);
    const QColor text = colours.color(QPalette::Base);
    colours.setColor(QPalette::Window, back);
    colours.setColor(QPalette::WindowText, text);
    setPalette(colours);
    // Without this, the Window colour set above would not be painted behind the labels.
    setAutoFillBackground(true);

    Label1 = new Label(this, "Label1", QStringLiteral("Total Bytes received:"), 240, 75, 1695, 255);
    br = new Label(this, "br", QString(), 1800, 75, 1695, 255);
    Label2 = new Label(this, "Label2", QStringLiteral("Total Bytes sent:"), 3600, 75, 1335, 255);
    bs = new Label(this, "bs", QString(), 4800, 75, 1695, 255);
    Label6 = new Label(this, "Label6", QStringLiteral("Incomming Bytes:"), 6600, 75, 1335, 255);
    ib = new Label(this, "ib", QString(), 7920, 75, 1335, 255);
    Label4 = new Label(this, "Label4", QStringLiteral("Outgoing Bytes:"), 9360, 75, 1215, 255);
    ob = new Label(this, "ob", QString(), 10560, 75, 1335, 255);

    mnurc = new QMenu(QStringLiteral("Right Click"), this);
    mnurc->setObjectName(QStringLiteral("mnurc"));
    auto item = [this](const char* name, const QString& caption, void (Form2::*handler)()) {
        QAction* a = mnurc->addAction(caption);
        a->setObjectName(QLatin1String(name));
        QObject::connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    auto separator = [this](const char* name) {
        QAction* a = mnurc->addSeparator();
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnurcshow = item("mnurcshow", QStringLiteral("Show"), &Form2::mnurcshow_Click);
    // The main window starts out shown, so only Hide is offered at first.
    mnurcshow->setVisible(false);
    mnurchide = item("mnurchide", QStringLiteral("Hide"), &Form2::mnurchide_Click);
    mnurcem2 = separator("mnurcem2");
    mnurcst = item("mnurcst", QStringLiteral("Settings"), &Form2::mnurcst_Click);
    mnurcempty = separator("mnurcempty");
    mnurcab = item("mnurcab", QStringLiteral("About"), &Form2::mnurcab_Click);
    mnurcex = item("mnurcex", QStringLiteral("Exit"), &Form2::mnurcex_Click);
}

// Any button's release reaches Form_MouseUp, which ignores its arguments, so a left release opens
// the menu just as a right one does.
void Form2::mouseReleaseEvent(QMouseEvent* event)
{
    // The labels have no mouse handling of their own: a release over one of
    // them opens nothing, only the strip's own surface does.
    if (childAt(event->position().toPoint()))
        return;
    Form_MouseUp(static_cast<int>(event->button()), static_cast<int>(event->modifiers()),
                 static_cast<float>(event->position().x() * TwipsPerPixel),
                 static_cast<float>(event->position().y() * TwipsPerPixel));
}

void Form2::Form_MouseUp(int, int, float, float)
{
    TrackPopupMenu(mnurc, TPM_RIGHTALIGN | TPM_LEFTBUTTON, hWnd());
}

void Form2::mnurcab_Click()
{
    frmAbout::ShowBox();
}

void Form2::mnurcex_Click()
{
    // Goes through Form1 so the tray icon is removed before the process ends.
    Form1::Instance().ExitSequence();
}

// Form1's hideEvent then switches its tray menu to offer Show.
void Form2::mnurchide_Click()
{
    mnurchide->setVisible(false);
    mnurcshow->setVisible(true);
    Form1::Instance().hide();
}

void Form2::mnurcshow_Click()
{
    mnurcshow->setVisible(false);
    mnurchide->setVisible(true);
    Form1::Instance().ShowInFront();
}

void Form2::mnurcst_Click()
{
    settings::Instance().ShowInFront();
}
