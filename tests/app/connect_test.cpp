// Connecting from the main window as a user does: sign in, click connect, watch
// the address come, switch IP, disconnect.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

class ConnectTest : public AppFixture {
protected:
    // Dials take no time, so one click connects before mouseClick returns.
    void OpenMainWindow() {
        remoteAccess().SetStepDelay(std::chrono::milliseconds(0));
        windows->Start();
        SignIn("test", "test123");
        ASSERT_TRUE(windows->Main().IsLoaded());
    }
    MainWindow& main() { return windows->Main(); }
    std::string Ip() { return main().透明标签_当前IP->Text(); }
    bool ShowsAddress() { return Ip().rfind("203.0.113.", 0) == 0; }
};

TEST_F(ConnectTest, ConnectSwitchAndDisconnectFromTheWindow) {
    OpenMainWindow();
    // The button's tag is its state: "连接" offers connect and "断开" offers disconnect.
    ASSERT_EQ(main().超级按钮_连接->Tag(), "连接");
    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
    EXPECT_EQ(main().超级按钮_连接->Tag(), "断开");
    EXPECT_EQ(main().透明标签_连接状态->Text(), "连接成功");
    ASSERT_TRUE(WaitUntil([&] { return ShowsAddress(); }));
    const std::string first = Ip();
    EXPECT_FALSE(main().透明标签_归属地->Text().empty());
    // The default line with the opening's protocol, and the account as typed.
    EXPECT_EQ(remoteAccess().Entries().at("Tamsor").serverAddress, "default.lines.tamsor.example");
    EXPECT_EQ(remoteAccess().Dials().at(0).userName, "test");
    EXPECT_EQ(remoteAccess().Dials().at(0).password, "test123");
    EXPECT_TRUE(main().IsVisible());

    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return ShowsAddress() && Ip() != first; }));
    EXPECT_EQ(main().透明标签_连接状态->Text(), "连接成功");
    // The switch dials again, so there are two dials.
    EXPECT_EQ(remoteAccess().Dials().size(), 2u);

    // No background work is left running when the disconnect clears the address labels.
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(20)));
    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
    EXPECT_EQ(main().透明标签_连接状态->Text(), "已断开");
    EXPECT_EQ(Ip(), "- -");
    EXPECT_EQ(main().透明标签_归属地->Text(), "- -");
    EXPECT_EQ(main().超级按钮_连接->Tag(), "连接");
    EXPECT_FALSE(main().Connection().IsAbnormalDrop());
}

TEST_F(ConnectTest, MinimiseAfterConnectHidesTheWindowOnlyWhenTheTunnelCameUp) {
    OpenMainWindow();
    main().minimiseAfterConnectBox.Set(true);
    // The scripted steps end in kErrorPortClosed, so the dial fails and the window stays shown and
    // unminimised.
    remoteAccess().SetScript({{0, 0}, {0, platform::SimulatedRemoteAccess::kErrorPortClosed}});
    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
    EXPECT_TRUE(main().IsVisible());
    EXPECT_FALSE(main().IsMinimised());
    EXPECT_EQ(main().超级按钮_连接->Tag(), "连接");

    // A script that reaches kConnected brings the tunnel up, and only then is the window put away.
    remoteAccess().SetScript({{platform::SimulatedRemoteAccess::kConnected, 0}});
    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
    // Off the screen: hidden to the tray, or minimised where there is no tray.
    EXPECT_TRUE(!main().IsVisible() || main().IsMinimised());
    EXPECT_EQ(main().超级按钮_连接->Tag(), "断开");
}

TEST_F(ConnectTest, ExitHangsUpTamsorsTunnelAndLeavesAnotherProgramsAlone) {
    OpenMainWindow();
    // Another program's connection, which exit must leave standing.
    remoteAccess().AddConnection({0, "other-program", "vpn", ""});
    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
    ASSERT_EQ(remoteAccess().Connections().size(), 2u);
    // Closing asks first; the confirm window's button ends the program.
    main().透明标签_关闭->pressed();
    windows->Confirm().超级按钮_确认->click();
    EXPECT_TRUE(processControl().Ended());
    // Only Tamsor's tunnel was hung up.
    ASSERT_EQ(remoteAccess().Connections().size(), 1u);
    EXPECT_EQ(remoteAccess().Connections()[0].entryName, "other-program");
}

}  // namespace
}  // namespace tamsor::app
