// A tunnel that falls unasked, seen the moment the dialer says its connections
// changed: no 5-second tick is fired in these tests (the clock never moves), so
// what happens comes from the dialer's hint alone.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/adapters/simulated_adapters.h"
#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

using Command = std::pair<std::string, bool>;

class DropWatchTest : public AppFixture {
protected:
    void OpenMainWindow() {
        remoteAccess().SetStepDelay(std::chrono::milliseconds(0));
        windows->Start();
        SignIn("test", "test123");
        ASSERT_TRUE(windows->Main().IsLoaded());
    }
    void Connect() {
        QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
        ASSERT_EQ(Status(), "连接成功");
        ASSERT_TRUE(WaitUntil([&] { return Ip().rfind("203.0.113.", 0) == 0; }));
    }
    MainWindow& main() { return windows->Main(); }
    std::string Status() { return main().透明标签_连接状态->Text(); }
    std::string Ip() { return main().透明标签_当前IP->Text(); }
    size_t Dials() { return remoteAccess().Dials().size(); }
    platform::SimulatedAdapters& adapters() {
        return dynamic_cast<platform::SimulatedAdapters&>(*process->platform.adapters);
    }
};

// With no option on, the window leaves "连接成功" at once: the status tells of
// the drop, the address labels and the button read as disconnected, and a later
// click dials again.
TEST_F(DropWatchTest, ADropWithNoOptionOnIsShownAtOnce) {
    OpenMainWindow();
    Connect();
    remoteAccess().DropAll();
    ASSERT_TRUE(WaitUntil([&] { return Status() == "检测到异常掉线，连接已断开"; }));
    EXPECT_EQ(Ip(), "- -");
    EXPECT_EQ(main().透明标签_归属地->Text(), "- -");
    EXPECT_EQ(main().超级按钮_连接->Tag(), "连接");
    EXPECT_FALSE(main().Connection().PublicIpReportRunning());
    EXPECT_EQ(Dials(), 1u);
    EXPECT_TRUE(adapters().Commands().empty());

    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
    EXPECT_EQ(Status(), "连接成功");
    EXPECT_EQ(Dials(), 2u);
}

// The automatic reconnect redials on the drop itself, not on its next tick.
TEST_F(DropWatchTest, TheAutomaticReconnectRedialsOnTheDropItself) {
    WriteSetting(service::kAutoReconnect, "yes");
    OpenMainWindow();
    Connect();
    remoteAccess().DropAll();
    ASSERT_TRUE(WaitUntil([&] { return Dials() == 2u; }));
    ASSERT_TRUE(WaitUntil([&] { return Status() == "连接成功"; }));
    EXPECT_EQ(main().超级按钮_连接->Tag(), "断开");
    EXPECT_EQ(remoteAccess().Connections().size(), 1u);
}

// The armed kill-switch cuts on the drop itself; the automatic reconnect, also
// on, leaves the drop to it.
TEST_F(DropWatchTest, TheArmedKillSwitchCutsOnTheDropItself) {
    WriteSetting(service::kAutoReconnect, "yes");
    WriteSetting(service::kKillSwitch, "yes");
    WriteSetting(service::kKillSwitchAdapter, "以太网");
    OpenMainWindow();
    Connect();
    remoteAccess().DropAll();
    ASSERT_TRUE(WaitUntil([&] { return !adapters().Commands().empty(); }));
    EXPECT_EQ(adapters().Commands(), (std::vector<Command>{{"以太网", false}}));
    EXPECT_EQ(Status(), "检测到异常掉线，已禁止网卡：以太网 请恢复网卡后再连接");
    EXPECT_EQ(Dials(), 1u);
}

// The user's own disconnect and a switch IP hang the tunnel up too: neither is a
// drop, and the window shows what they did.
TEST_F(DropWatchTest, HangUpsTheUserAskedForAreNoDrop) {
    OpenMainWindow();
    Connect();
    const std::string first = Ip();
    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Ip().rfind("203.0.113.", 0) == 0 && Ip() != first; }));
    EXPECT_EQ(Status(), "连接成功");
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(20)));

    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
    QCoreApplication::processEvents();  // the hint of the hang-up is handled
    EXPECT_EQ(Status(), "已断开");
    EXPECT_EQ(Dials(), 2u);
}

}  // namespace
}  // namespace tamsor::app
