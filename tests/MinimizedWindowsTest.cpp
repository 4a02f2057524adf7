// Windows that a window manager minimizes although they offer no minimize:
// the details dialog stays the open dialog, the main window comes back.
#include "Fixture.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace {

using MinimizedWindows = MonitorTest;

TEST_F(MinimizedWindows, DetailsDialogStaysOpenWhenMinimizedOrAskedForAgain)
{
    Form1& f = Start();
    f.show();
    f.s1_Click();
    details& d = details::Instance();
    bool returned = false;
    bool nestedWait = false;
    bool stillWaiting = false;
    // After the minimize, from inside the wait if it goes on.
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&] {
        stillWaiting = true;
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, f.closebtn->geometry().center());
        EXPECT_FALSE(d.isMinimized()) << "a click on the held-back main window brings the dialog back";
        EXPECT_TRUE(platform.exits.empty()) << "the main window took the click";
        d.cbtn->click();
    });
    QTimer::singleShot(0, [&] {
        // Ends a second wait, should a second request have started one.
        QTimer::singleShot(0, [&] {
            if (!returned) {
                nestedWait = true;
                d.cbtn->click();
            }
        });
        f.dbtn_Click(); // as a screen reader's press on Details... gets through
        returned = true;
        EXPECT_FALSE(nestedWait) << "a second request while open waits again";
        d.show();
        d.setWindowState(Qt::WindowMinimized); // as a window manager's key does
        later.start(0);
    });
    f.dbtn->click(); // returns once Close hides the dialog
    EXPECT_TRUE(stillWaiting) << "minimizing the dialog ended its wait";
    platform.SendIconMessage(WM_RBUTTONUP);
    EXPECT_EQ(platform.popups.back().enabled,
              QStringList({"mnutrayhide", "mnutraysettings", "mnutrayabout", "mnutrayexit"}));
}

TEST_F(MinimizedWindows, MainWindowComesBackOnTheIcon)
{
    Form1& f = Start();
    f.show();
    f.setWindowState(Qt::WindowMinimized);
    platform.SendIconMessage(WM_RBUTTONUP);
    EXPECT_EQ(platform.popups.back().offered,
              QStringList({"mnutrayshow", "mnutraysettings", "mnutrayabout", "mnutrayexit"}));
    platform.SendIconMessage(WM_LBUTTONDBLCLK);
    EXPECT_FALSE(f.isMinimized());
    EXPECT_TRUE(f.isVisible());

    f.setWindowState(Qt::WindowMinimized);
    platform.choose = QStringLiteral("mnutrayshow");
    platform.SendIconMessage(WM_RBUTTONUP);
    EXPECT_FALSE(f.isMinimized());
}

} // namespace
