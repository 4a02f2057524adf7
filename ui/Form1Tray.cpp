// The main window's notification-area icon: its callback, its popup menu and
// the exit sequence every Exit command runs.
#include "Form1.h"

#include "App.h"
#include "Form2.h"
#include "Twips.h"
#include "platform/Kernel32.h"
#include "settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QMenu>

#include <cmath>
#include <exception>

void Form1::MakeTrayMenu()
{
    mnutray = new QMenu(QStringLiteral("Popup"), this);
    mnutray->setObjectName(QStringLiteral("mnutray"));
    auto item = [this](const char* name, const QString& caption, void (Form1::*handler)()) {
        QAction* a = mnutray->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (handler)
            QObject::connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    mnutrayhide = item("mnutrayhide", QStringLiteral("Hide"), &Form1::mnutrayhide_Click);
    mnutrayhide->setVisible(false);
    mnutrayshow = item("mnutrayshow", QStringLiteral("Show"), &Form1::mnutrayshow_Click);
    mnutrayshow->setVisible(false);
    mnutraysettings = item("mnutraysettings", QStringLiteral("Settings"), &Form1::mnutraysettings_Click);
    mnutrayempty = mnutray->addSeparator();
    mnutrayempty->setObjectName(QStringLiteral("mnutrayempty"));
    mnutrayabout = item("mnutrayabout", QStringLiteral("About"), &Form1::mnutrayabout_Click);
    mnutrayempty2 = mnutray->addSeparator();
    mnutrayempty2->setObjectName(QStringLiteral("mnutrayempty2"));
    mnutrayexit = item("mnutrayexit", QStringLiteral("Exit"), &Form1::mnutrayexit_Click);
    // A panel that draws the menu itself may size it from the items it read
    // before it asks to show it: so the menu offers one of Hide and Show from
    // the start, and follows the window as it is shown and hidden.
    OfferHideOrShow();
    // Such a panel announces the menu this way.
    QObject::connect(mnutray, &QMenu::aboutToShow, this, [this] { OfferHideOrShow(); });
}

void Form1::si()
{
    Shell_NotifyIconW(NIM_ADD, &TrayIconData);
}

void Form1::ExitSequence()
{
    Shell_NotifyIconW(NIM_DELETE, &TrayIconData);
    ExitProcess(0);
}

void Form1::closebtn_Click()
{
    ExitSequence();
}

void Form1::Form_Unload(int&)
{
    ExitSequence();
}

void Form1::Form_Terminate()
{
    ExitSequence();
}

void Form1::closeEvent(QCloseEvent* event)
{
    int cancel = 0;
    Form_Unload(cancel);
    event->accept();
}

void Form1::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    OfferHideOrShow();
}

void Form1::hideEvent(QHideEvent* event)
{
    Form::hideEvent(event);
    OfferHideOrShow();
}

LRESULT Form1::WindowProc(UINT uMsg, WPARAM, LPARAM lParam)
{
    // The icon's callback message is the mouse-move message, its mouse message
    // standing in for the x coordinate in pixels.
    if (uMsg == WM_MOUSEMOVE)
        Form_MouseMove(0, 0, static_cast<float>(LOWORD(lParam)) * TwipsPerPixel,
                       static_cast<float>(HIWORD(lParam)) * TwipsPerPixel);
    return 0;
}

void Form1::Form_MouseMove(int, int, float X, float)
{
    try {
        const long message = std::lround(X / TwipsPerPixel);
        switch (message) {
        case WM_LBUTTONDBLCLK:
            if (!settings::Instance().isVisible())
                ShowInFront();
            break;
        case WM_RBUTTONUP:
            OfferHideOrShow();
            TrackPopupMenu(mnutray, TPM_RIGHTALIGN | TPM_LEFTBUTTON, hWnd());
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        ResetScreenMousePointer();
        MessageBox(hWnd(), QString::fromLocal8Bit(error.what()),
                   QStringLiteral("%1 %2.%3 - %4")
                       .arg(App::ProductName)
                       .arg(App::Major)
                       .arg(App::Minor)
                       .arg(windowTitle()),
                   MB_OK | MB_ICONINFORMATION);
    }
}

QMenu* Form1::NotifyIconMenu(UINT)
{
    return mnutray;
}

void Form1::OfferHideOrShow()
{
    // A window that a window manager minimized is out of sight as well.
    const bool shown = isVisible() && !Minimized();
    if (shown) {
        mnutrayshow->setVisible(false);
        mnutrayhide->setVisible(true);
    }
    if (!shown) {
        mnutrayhide->setVisible(false);
        mnutrayshow->setVisible(true);
    }
}

void Form1::mnutrayabout_Click()
{
    abtbtn_Click();
}

void Form1::mnutraysettings_Click()
{
    stnbtn_Click();
}

void Form1::mnutrayhide_Click()
{
    hidebtn_Click();
}

void Form1::mnutrayshow_Click()
{
    ShowInFront();
    Form2& bar = Form2::Instance();
    bar.mnurcshow->setVisible(false);
    bar.mnurchide->setVisible(true);
}

void Form1::mnutrayexit_Click()
{
    ExitSequence();
}
