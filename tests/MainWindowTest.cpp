/*
 * Drives the main window, its tray icon and the bar through the scripted `platform`, and checks
 * which controls and menu items show, which are enabled, and what reaches the platform's log. Each
 * test begins with `Start()`. It then sends icon messages such as a right-button release or a
 * double-click, and reads back the recorded popups, message boxes and shell calls. The bar's
 * Show/Hide pair is read through `BarOffers`. That pair follows the main window after hide and
 * show requests, but not after a double-click. The last tests render the window to compare pixels
 * and query accessibility interfaces for the names a screen reader hears.
 */
#include "Fixture.h"
#include "ui/Image.h"

#include <QAccessible>
#include <QAction>
#include "ui/Label.h"
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace {

class MainWindow : public MonitorTest {
protected:
    // The first total is the received one, as the rate tests show for incoming bytes. The page
    // test later raises it to 1500 and then 1700.
    void SetUp() override { SetTotals(1000, 2000); }

    // The bar's Show/Hide pair: which of the two its menu offers.
    QString BarOffers()
    {
        Form2& bar = Form2::Instance();
        // The names of whichever items are visible are joined, so "Show" or "Hide" means exactly
        // one is offered. Both visible would read "ShowHide", and neither would read as nothing.
        return QString(bar.mnurcshow->isVisible() ? "Show" : "") + (bar.mnurchide->isVisible() ? "Hide" : "");
    }
};

TEST_F(MainWindow, StartsOnTheGeneralPage)
{
    // At start the General page is up. The Support page, its tab, Details and the other page's
    // controls stay hidden until `s1` is clicked.
    Form1& f = Start();
    EXPECT_TRUE(f.s1->isVisibleTo(&f));
    for (QWidget* w :
         {static_cast<QWidget*>(f.g1), static_cast<QWidget*>(f.support), static_cast<QWidget*>(f.dbtn),
          static_cast<QWidget*>(f.ipa), static_cast<QWidget*>(f.sbm)})
        EXPECT_FALSE(w->isVisibleTo(&f)) << w->objectName().toStdString();
    // These rectangles pin the design layout, so a layout change shows up here first.
    EXPECT_EQ(f.lblRecv->geometry(), QRect(224, 272, 105, 17));
    EXPECT_EQ(f.s1->geometry(), QRect(59, 8, 45, 18));
    EXPECT_EQ(f.support->geometry(), QRect(0, 0, 361, 386));
    EXPECT_EQ(f.closebtn->geometry(), QRect(280, 384, 73, 25));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Incomming Bytes Per Second :"));
    EXPECT_GE(f.Label1->y(), f.height()) << "the first-tick mark lies out of sight";

    // Walks five steps of the focus chain from `stnbtn`. The chain holds hidden widgets too, which
    // is why `dbtn` appears although it is not shown.
    QWidget* w = f.stnbtn;
    QStringList order;
    for (int i = 0; i < 5; ++i, w = w->nextInFocusChain())
        order << w->objectName();
    EXPECT_EQ(order, QStringList({"stnbtn", "hidebtn", "abtbtn", "closebtn", "dbtn"}));
}

TEST_F(MainWindow, PagesSwitchWithoutTouchingTheLabels)
{
    Form1& f = Start();
    // Two ticks give the labels content before the switch. The second raises the received total
    // from 1000 to 1500.
    f.Timer1->Tick();
    SetTotals(1500, 2000);
    f.Timer1->Tick();
    f.show();
    // (70, 15) lies inside `s1`'s rectangle, x 59..103 and y 8..25, so before the switch it hits
    // the tab.
    EXPECT_EQ(f.childAt(70, 15), f.s1);

    f.s1_Click();
    for (QWidget* w :
         {static_cast<QWidget*>(f.g1), static_cast<QWidget*>(f.support), static_cast<QWidget*>(f.dbtn),
          static_cast<QWidget*>(f.ipa), static_cast<QWidget*>(f.sbm)})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    // `support` spans 0..360 by 0..385. Once shown, it takes that point and also the centre of
    // `lblRecv`.
    EXPECT_EQ(f.childAt(70, 15), f.support) << "the Support page covers the General tab";
    EXPECT_EQ(f.childAt(20, 15), f.g1);
    EXPECT_EQ(f.childAt(f.lblRecv->geometry().center()), f.support);

    SetTotals(1700, 2000);
    // The tick runs while `support` covers the labels. After `g1_Click` the label must show the
    // value that tick wrote, not a stale one.
    f.Timer1->Tick(); // the hidden page keeps being updated
    f.g1_Click();
    EXPECT_FALSE(f.support->isVisible());
    EXPECT_FALSE(f.dbtn->isVisible());
    EXPECT_EQ(f.lblRecv->text(), QStringLiteral("700"));
    EXPECT_TRUE(f.downby->isVisible());
    EXPECT_EQ(f.childAt(70, 15), f.s1);
}

TEST_F(MainWindow, RightButtonOffersExactlyOneOfHideAndShow)
{
    Form1& f = Start();
    f.show();
    // The platform records each popup with its menu name, its flags and the items it offers. One
    // release gives exactly one popup.
    platform.SendIconMessage(WM_RBUTTONUP);
    ASSERT_EQ(platform.popups.size(), 1u);
    EXPECT_EQ(platform.popups[0].menu, QStringLiteral("mnutray"));
    EXPECT_EQ(platform.popups[0].flags, TPM_RIGHTALIGN);
    EXPECT_EQ(platform.popups[0].offered,
              QStringList({"mnutrayhide", "mnutraysettings", "mnutrayabout", "mnutrayexit"}));

    f.hide();
    platform.SendIconMessage(WM_RBUTTONUP);
    // With the window hidden, Show replaces Hide and the other three items stay.
    EXPECT_EQ(platform.popups[1].offered,
              QStringList({"mnutrayshow", "mnutraysettings", "mnutrayabout", "mnutrayexit"}));
    // Seven actions: the four offered, the unoffered half of the pair, and two separators.
    EXPECT_EQ(f.mnutray->actions().size(), 7) << "with the two separators";
}

TEST_F(MainWindow, TrayMenuDrawnByAPanelOffersHideOrShowAsTheWindowIs)
{
    Form1& f = Start();
    // A panel that draws the tray menu itself gets the very same menu object, so the pair must
    // already be right before any popup is recorded.
    EXPECT_EQ(f.hWnd()->NotifyIconMenu(1), f.mnutray);
    // Such a panel may read the items before it announces the menu.
    EXPECT_TRUE(f.mnutrayshow->isVisible() != f.mnutrayhide->isVisible()) << "one of the two from the start";
    f.show();
    EXPECT_TRUE(f.mnutrayhide->isVisible());
    EXPECT_FALSE(f.mnutrayshow->isVisible());
    // Hiding through the button swaps the pair at once. After a plain `show()`, `aboutToShow`
    // brings the pair back in line before the panel draws it.
    f.hidebtn->click();
    EXPECT_TRUE(f.mnutrayshow->isVisible());
    EXPECT_FALSE(f.mnutrayhide->isVisible());
    f.show();
    emit f.mnutray->aboutToShow();
    EXPECT_TRUE(f.mnutrayhide->isVisible());
    EXPECT_FALSE(f.mnutrayshow->isVisible());
    // None of this goes through the platform's popup call.
    EXPECT_TRUE(platform.popups.empty());
}

TEST_F(MainWindow, TrayHideAndShowMoveTheBarsPair)
{
    Form1& f = Start();
    f.show();
    EXPECT_EQ(BarOffers(), QStringLiteral("Hide"));

    // `choose` makes the next popup return that item, as if the user picked it.
    platform.choose = QStringLiteral("mnutrayhide");
    platform.SendIconMessage(WM_RBUTTONUP);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(BarOffers(), QStringLiteral("Show"));
    // Only the bar's menu items change; the bar window stays hidden.
    EXPECT_FALSE(Form2::Instance().isVisible()) << "changing the pair does not show the bar";

    platform.choose = QStringLiteral("mnutrayshow");
    platform.SendIconMessage(WM_RBUTTONUP);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(BarOffers(), QStringLiteral("Hide"));

    f.hidebtn->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(BarOffers(), QStringLiteral("Show"));
    // A double-click shows the window without touching the bar's pair, so the pair still offers
    // Show.
    platform.SendIconMessage(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(BarOffers(), QStringLiteral("Show")) << "a double-click leaves the pair alone";
}

TEST_F(MainWindow, DoubleClickDoesNothingWhileTheSettingsAreOpen)
{
    Form1& f = Start();
    // While settings is open, a double-click on the icon leaves the main window hidden. Once Close
    // hides the dialog, the same message shows it.
    f.stnbtn->click();
    ASSERT_TRUE(settings::Instance().isVisible());
    platform.SendIconMessage(WM_LBUTTONDBLCLK);
    EXPECT_FALSE(f.isVisible());
    settings::Instance().apbtn->click();
    platform.SendIconMessage(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(MainWindow, WhileDetailsAreOpenOnlyExitIsEnabled)
{
    Form1& f = Start();
    f.show();
    f.s1_Click();
    // A window that is none of the program's, as the tray icon's own window.
    QPushButton icon(QStringLiteral("icon"));
    int iconClicks = 0;
    QObject::connect(&icon, &QPushButton::clicked, [&] { ++iconClicks; });
    icon.show();
    bool checkedInside = false;
    // Queued with a zero timer, this runs inside the modal wait that `dbtn->click()` starts, where
    // the dialog is open. Clicking `cbtn` at the end ends that wait.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(details::Instance().isVisible());
        // Clicks through the window system: the icon answers, the program's
        // other windows wait for the dialog.
        QTest::mouseClick(icon.windowHandle(), Qt::LeftButton, {}, icon.rect().center());
        EXPECT_EQ(iconClicks, 1) << "the modal dialog must not block the tray icon";
        int exits = 0;
        QObject::connect(f.closebtn, &QPushButton::clicked, [&] { ++exits; });
        QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, f.closebtn->geometry().center());
        EXPECT_EQ(exits, 0) << "the main window takes no clicks while the dialog is open";
        platform.SendIconMessage(WM_RBUTTONUP);
        // While the dialog is open, the tray menu enables Exit alone.
        EXPECT_EQ(platform.popups.back().enabled, QStringList({"mnutrayexit"}));
        checkedInside = true;
        details::Instance().cbtn->click();
    });
    f.dbtn->click(); // returns once the dialog is closed
    EXPECT_TRUE(checkedInside);
    EXPECT_FALSE(details::Instance().isVisible());
    // Once the dialog is closed, all four items are enabled again, and Hide is offered because the
    // window was shown.
    platform.SendIconMessage(WM_RBUTTONUP);
    EXPECT_EQ(platform.popups.back().enabled,
              QStringList({"mnutrayhide", "mnutraysettings", "mnutrayabout", "mnutrayexit"}));
}

TEST_F(MainWindow, DetailsCloseBoxActsAsClose)
{
    Form1& f = Start();
    // The close box, used from inside the wait, ends `dbtn_Click` as Close does. The main window
    // was never shown, so the tray menu offers Show.
    QTimer::singleShot(0, [&] { details::Instance().close(); });
    f.dbtn_Click();
    EXPECT_FALSE(details::Instance().isVisible());
    platform.SendIconMessage(WM_RBUTTONUP);
    EXPECT_EQ(platform.popups.back().enabled,
              QStringList({"mnutrayshow", "mnutraysettings", "mnutrayabout", "mnutrayexit"}));
    EXPECT_NE(details::IfLoaded(), nullptr) << "hidden, not destroyed";
}

TEST_F(MainWindow, ExitFromTheTrayMenu)
{
    Start();
    platform.choose = QStringLiteral("mnutrayexit");
    // The log is cleared so only this exit's calls remain: the popup, the icon removal, then the
    // process exit, in that order.
    platform.log.clear();
    platform.SendIconMessage(WM_RBUTTONUP);
    EXPECT_EQ(platform.log,
              QStringList({"TrackPopupMenu mnutray", "Shell_NotifyIconW NIM_DELETE", "ExitProcess"}));
}

TEST_F(MainWindow, ErrorInTheCallbackIsReportedAndTheProgramGoesOn)
{
    Form1& f = Start();
    // `failPopup` makes the popup call fail. The callback turns the failure into one information
    // box naming the method and the form, resets the mouse pointer once, and goes on handling
    // messages, as the double-click afterwards shows.
    platform.failPopup = true;
    platform.SendIconMessage(WM_RBUTTONUP);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, QStringLiteral("Method 'PopupMenu' of object 'Form1' failed"));
    EXPECT_EQ(platform.boxes[0].caption, QStringLiteral("Corvane 3.1 - Corvane"));
    EXPECT_EQ(platform.boxes[0].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(platform.mousePointerResets, 1);
    platform.failPopup = false;
    platform.SendIconMessage(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(MainWindow, AboutBoxIsOneWindowDestroyedOnOk)
{
    Form1& f = Start();
    f.abtbtn->click();
    frmAbout* first = frmAbout::IfLoaded();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("About Corvane"));
    EXPECT_EQ(first->geometry(), QRect(227, 234, 347, 153));
    EXPECT_EQ(first->lblVersion->text(), QStringLiteral("Version 3.1"));
    EXPECT_TRUE(MadeTopmost(first->hWnd()));

    // A request from the bar while the box is open reuses the loaded box instead of creating a
    // second one.
    Form2::Instance().mnurcab_Click(); // from the bar while open
    EXPECT_EQ(frmAbout::IfLoaded(), first);

    // `QPointer` tracks the deletion itself. `IfLoaded` turns null as soon as OK is clicked, while
    // the object goes only when deferred deletes are flushed.
    QPointer<frmAbout> gone(first);
    first->cmdOK->click();
    EXPECT_EQ(frmAbout::IfLoaded(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    // Reopening from the tray adds one z-order call, so each new box is made topmost by itself.
    const auto topmostCalls = platform.stackCalls.size();
    f.mnutrayabout_Click();
    ASSERT_NE(frmAbout::IfLoaded(), nullptr);
    EXPECT_EQ(platform.stackCalls.size(), topmostCalls + 1) << "made topmost again";

    // Escape unloads the box as OK does.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(frmAbout::IfLoaded(), &escape);
    EXPECT_EQ(frmAbout::IfLoaded(), nullptr);
}

TEST_F(MainWindow, BarMenuOpensOverTheStripButNotOverItsLabels)
{
    Start();
    Form2& bar = Form2::Instance();
    bar.show();
    // Sends the release to the child under the point, or to the bar when there is none, in that
    // widget's own coordinates, as the window system would.
    auto release = [&](QPoint at, Qt::MouseButton button) {
        QWidget* target = bar.childAt(at) ? bar.childAt(at) : static_cast<QWidget*>(&bar);
        const QPoint local = target->mapFrom(&bar, at);
        QMouseEvent up(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), button, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(target, &up);
    };
    // (5, 10) lies on the bare strip, with no label under it.
    release(QPoint(5, 10), Qt::RightButton);
    ASSERT_EQ(platform.popups.size(), 1u);
    EXPECT_EQ(platform.popups[0].menu, QStringLiteral("mnurc"));
    EXPECT_EQ(platform.popups[0].flags, TPM_RIGHTALIGN);
    EXPECT_EQ(platform.popups[0].offered, QStringList({"mnurchide", "mnurcst", "mnurcab", "mnurcex"}));
    release(QPoint(5, 10), Qt::LeftButton);
    release(QPoint(5, 10), Qt::MiddleButton);
    EXPECT_EQ(platform.popups.size(), 3u) << "any button opens it";
    // A release over the `br` label reaches the label, not the bar, so no popup is added.
    release(bar.br->geometry().center(), Qt::RightButton);
    EXPECT_EQ(platform.popups.size(), 3u) << "a label opens nothing";
}

TEST_F(MainWindow, BarHideAndShow)
{
    Form1& f = Start();
    f.show();
    Form2& bar = Form2::Instance();
    bar.mnurchide_Click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(BarOffers(), QStringLiteral("Show"));
    bar.mnurcshow_Click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(BarOffers(), QStringLiteral("Hide"));
    bar.mnurcshow_Click(); // already shown: only the pair swaps
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(BarOffers(), QStringLiteral("Hide"));

    platform.log.clear();
    // Exit from the bar shows no popup. Only the icon removal and the process exit are logged.
    bar.mnurcex_Click();
    EXPECT_EQ(platform.log, QStringList({"Shell_NotifyIconW NIM_DELETE", "ExitProcess"}));
}

} // namespace

// Captions that change at every tick paint the window's picture behind them
// themselves, so the window is not painted again under them: what shows must
// be the window's own pixels, with nothing behind them left unpainted.
TEST_F(MainWindow, CaptionsPaintingTheirOwnBackdropLookAsOnTheWindow)
{
    Form1& f = Start();
    // Renders the whole window into an image at the given device pixel ratio. A ratio of 2 checks
    // the backdrop at high-DPI scaling too.
    const auto render = [&f](qreal ratio) {
        QImage image(f.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        f.render(&image);
        return image;
    };
    // The direct children, in the order of the children list, which Qt paints bottom to top.
    const QList<QWidget*> children = f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int own = 0;
    for (qsizetype i = 0; i < children.size(); ++i) {
        auto* label = dynamic_cast<Label*>(children[i]);
        // Only labels with opaque painting draw their backdrop themselves; the others let the
        // window paint under them.
        if (!label || !label->testAttribute(Qt::WA_OpaquePaintEvent))
            continue;
        ++own;
        const std::string name = label->objectName().toStdString();
        // No sibling below may overlap the label, since the window does not repaint what lies
        // under an opaque label.
        for (qsizetype behind = 0; behind < i; ++behind)
            EXPECT_FALSE(children[behind]->geometry().intersects(label->geometry()))
                << name << " hides part of " << children[behind]->objectName().toStdString();
        // With an empty caption the label shows only its backdrop. Comparing with the label hidden
        // checks that this backdrop equals the window's own pixels.
        label->Caption(QString());
        for (qreal ratio : {1.0, 2.0}) {
            const QImage shown = render(ratio);
            label->hide();
            const QImage bare = render(ratio);
            label->show();
            EXPECT_EQ(shown, bare) << name << " at " << ratio;
        }
    }
    // At least two such labels must have been checked, so the loop cannot pass by finding none.
    EXPECT_GE(own, 2);
}

TEST_F(MainWindow, ScreenReadersHearWhatIsShownNotCodeNames)
{
    Form1& f = Start();
    // Two ticks fill the rate labels and the About box is opened, so every listed window exists
    // and has content.
    f.Timer1->Tick();
    f.Timer1->Tick();
    f.abtbtn->click();
    const QList<QWidget*> windows = {&f, &Form2::Instance(), &settings::Instance(), &details::Instance(),
                                     frmAbout::IfLoaded()};
    int labels = 0;
    for (QWidget* window : windows) {
        ASSERT_NE(window, nullptr);
        for (QWidget* w : window->findChildren<QWidget*>()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr);
            const QString name = a->text(QAccessible::Name);
            // Pictures are decoded only when first shown, so tell them by their kind.
            if (auto* label = dynamic_cast<Label*>(w)) {
                EXPECT_EQ(name, label->text()) << w->objectName().toStdString();
                ++labels;
            } else if (!w->objectName().isEmpty()) {
                EXPECT_NE(name, w->objectName()) << "a code name read aloud";
            }
        }
    }
    EXPECT_GE(labels, 30) << "every window's captions were looked at";
    EXPECT_FALSE(f.lblRecv->text().isEmpty());
    // The tab reads its caption, while the picture-only Support page reads an empty name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.s1)->text(QAccessible::Name),
              QStringLiteral("Support"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.support)->text(QAccessible::Name), QString())
        << "a picture that only decorates says nothing";
}
