// The reconnect policies from the main window: real clicks on the option labels,
// real keystrokes in the interval box, the timers moved by the test's clock (no
// 1, 5 or 15-second waits) and the simulated dialer's tunnel dropped by hand.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/toolkit/pictures.h"
#include "tests/app/app_fixture.h"
#include "vpn/unknown_tunnel_notice.h"

namespace tamsor::app {
namespace {

using std::chrono::milliseconds;

constexpr const char* kHint = "定时重连不能小于15秒";

class ReconnectTest : public AppFixture {
protected:
    void OpenMainWindow() {
        remoteAccess().SetStepDelay(milliseconds(0));
        windows->Start();
        SignIn("test", "test123");
        ASSERT_TRUE(windows->Main().IsLoaded());
    }
    MainWindow& main() { return windows->Main(); }
    static void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    std::string Hint() { return main().透明标签_定时重连错误提示->Text(); }
    std::string Status() { return main().透明标签_连接状态->Text(); }
    size_t Dials() { return remoteAccess().Dials().size(); }
    qint64 Ticked() { return toolkit::LoadPicture("checkbox_checked", {15, 15}).cacheKey(); }

    void Connect() {
        Click(main().超级按钮_连接);
        ASSERT_EQ(Status(), "连接成功");
        ASSERT_EQ(main().超级按钮_连接->Tag(), "断开");
    }
    // Replaces the interval box's text keystroke by keystroke, as a user types,
    // a second apart on the program's clock: the hint stays as it was until each
    // second is over.
    void TypeInterval(const std::string& text) {
        toolkit::EditBox* box = main().编辑框_定时重连秒数;
        box->selectAll();
        for (const char key : text) {
            QTest::keyClick(box, key);
            const std::string before = Hint();
            clock.Advance(milliseconds(999));
            EXPECT_EQ(Hint(), before) << "the hint changed before the second was over";
            clock.Advance(milliseconds(1));
        }
    }
};

TEST_F(ReconnectTest, ScheduledReconnectRefusesToSwitchOnBelowFifteenSeconds) {
    OpenMainWindow();
    main().编辑框_定时重连秒数->SetText("14");
    Click(main().scheduledReconnectBox.label);
    EXPECT_EQ(Hint(), kHint);
    EXPECT_EQ(main().scheduledReconnectBox.Tag(), "no");
    EXPECT_EQ(main().时钟_定时重连->Period(), 0);
    EXPECT_EQ(ReadSetting(service::kScheduledReconnect), "");

    main().编辑框_定时重连秒数->SetText("15");
    Click(main().scheduledReconnectBox.label);
    EXPECT_EQ(main().scheduledReconnectBox.Tag(), "yes");
    EXPECT_EQ(main().scheduledReconnectBox.box->PictureKey(), Ticked());
    EXPECT_EQ(main().时钟_定时重连->Period(), 15000);
    EXPECT_EQ(ReadSetting(service::kScheduledReconnect), "yes");
    EXPECT_EQ(ReadSetting(service::kScheduledReconnectSeconds), "15");
    EXPECT_EQ(process->reconnectSeconds, "15");
    EXPECT_EQ(Hint(), kHint) << "switching on does not clear the hint";
}

TEST_F(ReconnectTest, TheHintFollowsTheTypedIntervalASecondLater) {
    OpenMainWindow();
    TypeInterval("10");
    EXPECT_EQ(main().编辑框_定时重连秒数->Text(), "10");
    EXPECT_EQ(Hint(), kHint);
    TypeInterval("20");
    EXPECT_EQ(Hint(), "");
    EXPECT_EQ(ReadSetting(service::kScheduledReconnectSeconds), "") << "typing saves nothing";

    // A second keystroke within the second starts the second over; the hint
    // then reads the box as it is at its end. The keystrokes themselves return at
    // once: nothing waits inside them.
    toolkit::EditBox* box = main().编辑框_定时重连秒数;
    box->selectAll();
    QTest::keyClick(box, '1');
    clock.Advance(milliseconds(600));
    QTest::keyClick(box, '2');
    clock.Advance(milliseconds(999));
    EXPECT_EQ(box->Text(), "12");
    EXPECT_EQ(Hint(), "") << "written before a second had passed since the last keystroke";
    clock.Advance(milliseconds(1));
    EXPECT_EQ(Hint(), kHint);
}

TEST_F(ReconnectTest, AnEditedIntervalReachesTheTimerOnlyAtTheNextSwitchOn) {
    OpenMainWindow();
    main().编辑框_定时重连秒数->SetText("20");
    Click(main().scheduledReconnectBox.label);
    ASSERT_EQ(main().时钟_定时重连->Period(), 20000);

    TypeInterval("30");
    EXPECT_EQ(main().时钟_定时重连->Period(), 20000);
    EXPECT_EQ(ReadSetting(service::kScheduledReconnectSeconds), "20");

    Click(main().scheduledReconnectBox.label);
    EXPECT_EQ(main().scheduledReconnectBox.Tag(), "no");
    EXPECT_EQ(main().时钟_定时重连->Period(), 0);
    EXPECT_EQ(ReadSetting(service::kScheduledReconnect), "no");
    EXPECT_EQ(ReadSetting(service::kScheduledReconnectSeconds), "30") << "switching off saves it";

    Click(main().scheduledReconnectBox.label);
    EXPECT_EQ(main().时钟_定时重连->Period(), 30000);
}

TEST_F(ReconnectTest, AutomaticReconnectRedialsADroppedTunnel) {
    OpenMainWindow();
    Click(main().autoReconnectBox.label);
    EXPECT_EQ(main().autoReconnectBox.Tag(), "yes");
    EXPECT_EQ(main().autoReconnectBox.box->PictureKey(), Ticked());
    EXPECT_EQ(ReadSetting(service::kAutoReconnect), "yes");
    ASSERT_EQ(main().时钟_掉线自动重连->Period(), 5000);

    Connect();
    clock.Advance(milliseconds(5000));
    EXPECT_EQ(Dials(), 1u) << "redialled a tunnel that was up";

    remoteAccess().DropAll();
    ASSERT_TRUE(main().Connection().IsAbnormalDrop());
    clock.Advance(milliseconds(5000));
    EXPECT_EQ(Dials(), 2u);
    EXPECT_EQ(Status(), "连接成功");
    EXPECT_EQ(main().超级按钮_连接->Tag(), "断开");
    EXPECT_EQ(remoteAccess().Connections().size(), 1u);

    Click(main().autoReconnectBox.label);
    EXPECT_EQ(main().时钟_掉线自动重连->Period(), 0);
    EXPECT_EQ(ReadSetting(service::kAutoReconnect), "no");
    remoteAccess().DropAll();
    clock.Advance(milliseconds(5000));
    EXPECT_EQ(Dials(), 2u) << "redialled with the option off";
}

// A tunnel the dialer cannot tell about (its list fails) is not redialled: the
// redial would hang up a tunnel that may well be up.
TEST_F(ReconnectTest, AutomaticReconnectLeavesATunnelTheDialerCannotTellAbout) {
    OpenMainWindow();
    Click(main().autoReconnectBox.label);
    Connect();
    remoteAccess().SetListResult(603);
    clock.Advance(milliseconds(15000));
    EXPECT_EQ(Dials(), 1u);
    EXPECT_EQ(Status(), vpn::kTunnelUnknownText);
    remoteAccess().SetListResult(0);
    remoteAccess().DropAll();
    clock.Advance(milliseconds(5000));
    EXPECT_EQ(Dials(), 2u) << "the drop seen once the list reads again";
}

TEST_F(ReconnectTest, AnArmedKillSwitchKeepsTheDropFromAutomaticReconnect) {
    WriteSetting(service::kKillSwitch, "yes");
    WriteSetting(service::kKillSwitchAdapter, "以太网");
    OpenMainWindow();
    Click(main().autoReconnectBox.label);
    Connect();
    remoteAccess().DropAll();
    Q_EMIT main().时钟_掉线自动重连->tick();
    EXPECT_EQ(Dials(), 1u);
    EXPECT_EQ(Status(), "连接成功") << "the drop was announced as redialled";
    // The drop is the kill-switch's.
    Q_EMIT main().时钟_异常掉线禁用网卡->tick();
    ASSERT_TRUE(WaitUntil([this] { return !main().CuttingAfterDrop(); }));
    EXPECT_EQ(Status(), "检测到异常掉线，已禁止网卡：以太网 请恢复网卡后再连接");
    EXPECT_EQ(Dials(), 1u);
}

// A dialer that cannot be asked is no drop: no redial, the window keeps the
// tunnel, and only once it has lasted does the status say so; the tunnel seen
// up again brings "连接成功" back.
TEST_F(ReconnectTest, ADialerThatStopsAnsweringIsNoDropAndIsToldOnceItLasts) {
    WriteSetting(service::kAutoReconnect, "yes");
    OpenMainWindow();
    Connect();
    remoteAccess().SetListResult(1);
    clock.Advance(milliseconds(5000));
    EXPECT_EQ(main().Connection().Tunnel().Phase(), vpn::TunnelPhase::Unknown);
    EXPECT_EQ(Status(), "连接成功") << "told before it lasted";
    clock.Advance(milliseconds(10000));
    EXPECT_EQ(Status(), vpn::kTunnelUnknownText);
    EXPECT_EQ(main().超级按钮_连接->Tag(), "断开");
    EXPECT_EQ(Dials(), 1u) << "redialled a tunnel nobody could see";

    remoteAccess().SetListResult(0);
    clock.Advance(milliseconds(5000));
    EXPECT_EQ(main().Connection().Tunnel().Phase(), vpn::TunnelPhase::Up);
    EXPECT_EQ(Status(), "连接成功");
    EXPECT_EQ(Dials(), 1u);
}

// A redial that fails is tried again after 2, then 4 seconds, saying so in the
// status, until one connects; the moved clock is all that fires the retries.
TEST_F(ReconnectTest, AFailedAutomaticRedialIsTriedAgainWithGrowingPauses) {
    using Step = platform::SimulatedRemoteAccess::Step;
    const std::vector<Step> refused = {{0, 0}, {0, platform::SimulatedRemoteAccess::kErrorNoVpn}};
    WriteSetting(service::kAutoReconnect, "yes");
    OpenMainWindow();
    Connect();
    remoteAccess().SetScript(refused);
    remoteAccess().DropAll();
    ASSERT_TRUE(WaitUntil([&] { return Status() == "自动重连第1次失败，2秒后重试..."; }));
    EXPECT_EQ(Dials(), 2u);
    clock.Advance(milliseconds(1999));
    EXPECT_EQ(Dials(), 2u);
    clock.Advance(milliseconds(1));
    EXPECT_EQ(Dials(), 3u);
    EXPECT_EQ(Status(), "自动重连第2次失败，4秒后重试...");

    remoteAccess().SetScript({{0, 0}, {platform::SimulatedRemoteAccess::kConnected, 0}});
    clock.Advance(milliseconds(4000));
    EXPECT_EQ(Dials(), 4u);
    EXPECT_EQ(Status(), "连接成功");
    EXPECT_EQ(main().超级按钮_连接->Tag(), "断开");
    clock.Advance(milliseconds(60000));
    EXPECT_EQ(Dials(), 4u) << "retried after it connected";
}

// A refusal of the account ends the retries with its text; so does the user's
// own click while a retry waits.
TEST_F(ReconnectTest, TheRetriesEndAtALoginRefusalOrTheUsersClick) {
    WriteSetting(service::kAutoReconnect, "yes");
    OpenMainWindow();
    Connect();
    remoteAccess().SetScript({{0, 0}, {0, platform::SimulatedRemoteAccess::kErrorAuthentication}});
    remoteAccess().DropAll();
    ASSERT_TRUE(WaitUntil([&] { return Dials() == 2u && !main().Connection().Busy(); }));
    EXPECT_EQ(Status(), "错误代码:691 由于用户名或密码无效，访问被拒绝。");
    clock.Advance(milliseconds(120000));
    EXPECT_EQ(Dials(), 2u);

    remoteAccess().SetScript({{0, 0}, {0, platform::SimulatedRemoteAccess::kErrorNoVpn}});
    Click(main().超级按钮_连接);  // the refused attempt is still listed: this hangs it up
    Click(main().超级按钮_连接);
    ASSERT_EQ(Dials(), 3u);
    remoteAccess().SetScript({{0, 0}, {platform::SimulatedRemoteAccess::kConnected, 0}});
    Click(main().超级按钮_连接);
    Click(main().超级按钮_连接);
    ASSERT_EQ(Status(), "连接成功");
    remoteAccess().SetScript({{0, 0}, {0, platform::SimulatedRemoteAccess::kErrorNoVpn}});
    remoteAccess().DropAll();
    ASSERT_TRUE(WaitUntil([&] { return Status() == "自动重连第1次失败，2秒后重试..."; }));
    const size_t dials = Dials();
    Click(main().超级按钮_连接);  // the user's disconnect of the listed failed attempt
    clock.Advance(milliseconds(120000));
    EXPECT_EQ(Dials(), dials) << "retried after the user's click";
}

TEST_F(ReconnectTest, AUsersDisconnectIsNeverADrop) {
    OpenMainWindow();
    Click(main().autoReconnectBox.label);
    Connect();
    Click(main().超级按钮_连接);
    ASSERT_EQ(Status(), "已断开");
    Q_EMIT main().时钟_掉线自动重连->tick();
    clock.Advance(milliseconds(5000));
    EXPECT_EQ(Dials(), 1u);
    EXPECT_EQ(Status(), "已断开");
    EXPECT_TRUE(remoteAccess().Connections().empty());
}

TEST_F(ReconnectTest, ScheduledReconnectRedialsOnlyWhileATunnelIsListed) {
    OpenMainWindow();
    main().编辑框_定时重连秒数->SetText("15");
    Click(main().scheduledReconnectBox.label);
    clock.Advance(milliseconds(15000));
    EXPECT_EQ(Dials(), 0u) << "a scheduled tick dialled with nothing connected";

    Connect();
    const size_t hangUps = remoteAccess().HangUps().size();
    clock.Advance(milliseconds(15000));
    EXPECT_EQ(Dials(), 2u);
    EXPECT_GT(remoteAccess().HangUps().size(), hangUps) << "the old tunnel was not hung up";
    EXPECT_EQ(Status(), "连接成功");
    EXPECT_EQ(remoteAccess().Connections().size(), 1u);
}

// The redial's waits let other ticks in. Right after its hang-up the window still
// shows the tunnel up, so a drop watcher looking then would start a second redial
// inside the first, and the first would end by hanging that one up.
TEST_F(ReconnectTest, ADropTickInsideAScheduledRedialLeavesTheTunnelToIt) {
    OpenMainWindow();
    Click(main().autoReconnectBox.label);
    main().编辑框_定时重连秒数->SetText("15");
    Click(main().scheduledReconnectBox.label);
    Connect();
    QMetaObject::invokeMethod(
        main().时钟_掉线自动重连, [this] { Q_EMIT main().时钟_掉线自动重连->tick(); },
        Qt::QueuedConnection);
    clock.Advance(milliseconds(15000));
    EXPECT_EQ(Dials(), 2u);
    EXPECT_EQ(Status(), "连接成功");
    EXPECT_EQ(main().超级按钮_连接->Tag(), "断开");
    EXPECT_EQ(remoteAccess().Connections().size(), 1u);
}

TEST_F(ReconnectTest, MinimiseAfterConnectHidesTheWindowAfterEveryConnect) {
    OpenMainWindow();
    Click(main().minimiseAfterConnectBox.label);
    EXPECT_EQ(main().minimiseAfterConnectBox.Tag(), "yes");
    EXPECT_EQ(ReadSetting(service::kMinimiseAfterConnect), "yes");
    main().编辑框_定时重连秒数->SetText("15");
    Click(main().scheduledReconnectBox.label);

    Connect();
    // Off the screen: hidden to the tray, or minimised where there is no tray.
    EXPECT_TRUE(!main().IsVisible() || main().IsMinimised());

    // The user brings it back; the next scheduled reconnect takes it away again.
    main().SetVisible(true);
    main().SetMinimised(false);
    ASSERT_TRUE(main().IsVisible() && !main().IsMinimised());
    clock.Advance(milliseconds(15000));
    EXPECT_EQ(Dials(), 2u);
    EXPECT_TRUE(!main().IsVisible() || main().IsMinimised());

    main().SetVisible(true);
    main().SetMinimised(false);
    Click(main().minimiseAfterConnectBox.label);
    EXPECT_EQ(ReadSetting(service::kMinimiseAfterConnect), "no");
    clock.Advance(milliseconds(15000));
    EXPECT_EQ(Dials(), 3u);
    EXPECT_TRUE(main().IsVisible() && !main().IsMinimised());
}

}  // namespace
}  // namespace tamsor::app
