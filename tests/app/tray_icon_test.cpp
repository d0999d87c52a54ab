// The tray icon's rules offscreen, with the tray's presence set by the test: what
// each mouse action does, hide-or-minimise, the tray going away and coming back,
// and the icon's end with the program.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

class TrayIconTest : public AppFixture {
protected:
    void OpenMainWindow() {
        // The tray's presence is read through this callback. Setting trayThere and then calling
        // CheckTray makes the tray leave or return.
        windows->tray.SetTrayAvailability([this] { return trayThere; });
        windows->Start();
        SignIn("test", "test123");
        ASSERT_TRUE(windows->Main().IsLoaded());
        ASSERT_TRUE(windows->tray.IsShown());
    }
    MainWindow& main() { return windows->Main(); }
    TrayIcon& tray() { return windows->tray; }

    bool trayThere = true;
};

TEST_F(TrayIconTest, OnlyADoubleClickFlipsTheVisibilityAndMinimisedCountsAsVisible) {
    OpenMainWindow();
    // Single, context, middle and unknown activations all leave the window shown.
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context,
                        QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}) {
        tray().OnActivated(reason);
        EXPECT_TRUE(main().IsVisible()) << reason;
    }
    // A minimised window counts as visible, so the first double-click hides it and the second
    // shows it.
    main().SetMinimised(true);
    tray().OnActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(main().IsVisible());
    tray().OnActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(main().IsVisible());
}

TEST_F(TrayIconTest, HidesAfterConnectWithATrayAndMinimisesWithout) {
    OpenMainWindow();
    main().HideAfterConnect();
    EXPECT_FALSE(main().IsVisible());
    tray().OnActivated(QSystemTrayIcon::DoubleClick);
    ASSERT_TRUE(main().IsVisible());

    // With no tray, hiding would leave no way back, so HideAfterConnect minimises instead and the
    // window stays visible.
    trayThere = false;
    tray().CheckTray();
    main().HideAfterConnect();
    EXPECT_TRUE(main().IsVisible());
    EXPECT_TRUE(main().IsMinimised());
}

TEST_F(TrayIconTest, AWindowHiddenToTheTrayComesBackWhenTheTrayGoesAway) {
    OpenMainWindow();
    main().HideAfterConnect();
    ASSERT_FALSE(main().IsVisible());
    trayThere = false;
    tray().CheckTray();
    // The tray going away brings back a window that was hidden to it.
    EXPECT_TRUE(main().IsVisible());

    // The tray returns: the icon is put back and hiding to it works again.
    trayThere = true;
    tray().CheckTray();
    EXPECT_TRUE(tray().IsShown());
    main().HideAfterConnect();
    EXPECT_FALSE(main().IsVisible());
}

TEST_F(TrayIconTest, AWindowHiddenByLogoutStaysHiddenWhenTheTrayGoesAway) {
    OpenMainWindow();
    main().HideAfterConnect();
    tray().OnActivated(QSystemTrayIcon::DoubleClick);
    // Logout hides the main window in favour of the login window. The tray going away must not
    // bring back a window hidden for that reason.
    QTest::mouseClick(main().透明标签_注销, Qt::LeftButton);
    QTest::mouseClick(windows->Confirm().超级按钮_确认, Qt::LeftButton);
    ASSERT_FALSE(main().IsVisible());
    ASSERT_TRUE(windows->login.IsVisible());
    trayThere = false;
    tray().CheckTray();
    EXPECT_FALSE(main().IsVisible());
}

TEST_F(TrayIconTest, ExitThroughTheConfirmWindowRemovesTheIcon) {
    OpenMainWindow();
    // Exit goes through the confirm window. Once process control reports the end, the icon must no
    // longer be shown.
    QTest::mouseClick(main().透明标签_关闭, Qt::LeftButton);
    QTest::mouseClick(windows->Confirm().超级按钮_确认, Qt::LeftButton);
    EXPECT_TRUE(processControl().Ended());
    EXPECT_FALSE(tray().IsShown());
}

}  // namespace
}  // namespace tamsor::app
