// What reaches a user whose window is hidden: a notification for each thing the
// tunnel did unasked, with the text the status shows, none for what the user
// did; the tray icon's picture and tip following the tunnel; and the optional
// notification of each new IP, switched from the tray's menu.
#include <gtest/gtest.h>

#include <QTest>

#include "app/tray_texts.h"
#include "app/tunnel_notices.h"
#include "platform/adapters/simulated_adapters.h"
#include "supervision/kill_switch_state.h"
#include "supervision/reconnect_rules.h"
#include "tests/app/app_fixture.h"
#include "vpn/dialer_texts.h"

namespace tamsor::app {
namespace {

using std::chrono::milliseconds;
using Shown = platform::SimulatedNotifications::Shown;
using Step = platform::SimulatedRemoteAccess::Step;

const std::vector<Step> kRefused = {{0, 0}, {0, platform::SimulatedRemoteAccess::kErrorNoVpn}};

class TunnelNoticesTest : public AppFixture {
protected:
    void Connect() {
        QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
        ASSERT_EQ(Status(), vpn::kConnectedText);
        ASSERT_TRUE(WaitUntil([&] { return Ip().rfind("203.0.113.", 0) == 0; }));
        QCoreApplication::processEvents();
    }
    MainWindow& main() { return windows->Main(); }
    TrayIcon& tray() { return windows->tray; }
    std::string Status() { return main().透明标签_连接状态->Text(); }
    std::string Ip() { return main().透明标签_当前IP->Text(); }
    std::string Tip() { return tray().Tip().toStdString(); }
    static Shown Notice(const std::string& body) { return {notice_texts::kTitle, body}; }
    platform::SimulatedAdapters& adapters() {
        return dynamic_cast<platform::SimulatedAdapters&>(*process->platform.adapters);
    }
};

// Each drop nobody asked for sends one notification, whoever takes the drop,
// with the text the status then shows.
struct DropCase {
    const char* what;
    std::vector<std::pair<service::SettingKey, const char*>> settings;
    std::function<void(platform::SimulatedAdapters&)> stage;
    std::string status;
};

class DropNoticeTest : public TunnelNoticesTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropNoticeTest, OneNotificationWithTheStatusText) {
    const DropCase& c = GetParam();
    for (const auto& [key, value] : c.settings) {
        WriteSetting(key, value);
    }
    StartSignedIn();
    Connect();
    c.stage(adapters());
    remoteAccess().DropAll();
    ASSERT_TRUE(WaitUntil([&] { return Status() == c.status; })) << Status();
    EXPECT_EQ(notifications().All(), std::vector<Shown>{Notice(c.status)});
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DropNoticeTest,
    ::testing::Values(
        DropCase{"shown", {}, [](platform::SimulatedAdapters&) {}, vpn::kDroppedText},
        DropCase{"cut",
                 {{service::kKillSwitch, "yes"}, {service::kKillSwitchAdapter, "以太网"}},
                 [](platform::SimulatedAdapters&) {},
                 supervision::FiredStatusText("以太网")},
        DropCase{"cutRefused",
                 {{service::kKillSwitch, "yes"}, {service::kKillSwitchAdapter, "以太网"}},
                 [](platform::SimulatedAdapters& a) { a.SetRefused("以太网"); },
                 supervision::CutFailedStatusText("以太网", supervision::kAdapterRefused)}),
    [](const ::testing::TestParamInfo<DropCase>& test) { return std::string(test.param.what); });

// The automatic reconnect: the drop it takes, then each failed redial, one
// notification each; a redial that connects sends none.
TEST_F(TunnelNoticesTest, EachFailedAutomaticRedialSendsOneNotification) {
    WriteSetting(service::kAutoReconnect, "yes");
    StartSignedIn();
    Connect();
    remoteAccess().SetScript(kRefused);
    remoteAccess().DropAll();
    const std::string firstRetry = supervision::RetryStatusText(1, 2);
    ASSERT_TRUE(WaitUntil([&] { return Status() == firstRetry; }));
    EXPECT_EQ(notifications().All(),
              (std::vector<Shown>{Notice(supervision::kAutoReconnectStatus), Notice(firstRetry)}));

    // Between the attempts the tray shows the tunnel on its way back.
    EXPECT_EQ(tray().Picture(), "tray_connecting");
    EXPECT_EQ(Tip(), std::string("Tamsor - ") + vpn::kConnecting);

    clock.Advance(milliseconds(2000));
    ASSERT_EQ(Status(), supervision::RetryStatusText(2, 4));
    EXPECT_EQ(tray().Picture(), "tray_connecting");
    remoteAccess().SetScript({{0, 0}, {platform::SimulatedRemoteAccess::kConnected, 0}});
    clock.Advance(milliseconds(4000));
    ASSERT_EQ(Status(), vpn::kConnectedText);
    EXPECT_EQ(tray().Picture(), "tray_connected");
    EXPECT_EQ(notifications().All(),
              (std::vector<Shown>{Notice(supervision::kAutoReconnectStatus), Notice(firstRetry),
                                  Notice(supervision::RetryStatusText(2, 4))}));
}

// A refusal of the account ends the retries: the user hears its text.
TEST_F(TunnelNoticesTest, ALoginRefusalThatEndsTheRetriesIsNotified) {
    WriteSetting(service::kAutoReconnect, "yes");
    StartSignedIn();
    Connect();
    remoteAccess().SetScript({{0, 0}, {0, platform::SimulatedRemoteAccess::kErrorAuthentication}});
    remoteAccess().DropAll();
    ASSERT_TRUE(WaitUntil(
        [&] { return remoteAccess().Dials().size() == 2u && !main().Connection().Busy(); }));
    EXPECT_TRUE(supervision::IsLoginRefusal(Status())) << Status();
    EXPECT_EQ(notifications().All(),
              (std::vector<Shown>{Notice(supervision::kAutoReconnectStatus), Notice(Status())}));
}

// A scheduled reconnect whose redial brings no tunnel leaves the user without
// one: that is said; one that connects is not.
TEST_F(TunnelNoticesTest, AFailedScheduledReconnectIsNotified) {
    StartSignedIn();
    Connect();
    Q_EMIT main().时钟_定时重连->tick();
    ASSERT_EQ(Status(), vpn::kConnectedText);
    EXPECT_TRUE(notifications().All().empty());

    remoteAccess().SetScript(kRefused);
    Q_EMIT main().时钟_定时重连->tick();
    ASSERT_NE(Status(), vpn::kConnectedText);
    EXPECT_EQ(notifications().All(), std::vector<Shown>{Notice(Status())});
}

// What the user does is no news: a connect, a disconnect, a switch, a failed
// connect of their own send nothing.
TEST_F(TunnelNoticesTest, TheUsersOwnClicksSendNone) {
    StartSignedIn();
    Connect();
    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);
    ASSERT_EQ(Status(), vpn::kConnectedText);
    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
    ASSERT_EQ(Status(), vpn::kDisconnected);
    remoteAccess().SetScript(kRefused);
    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
    ASSERT_NE(Status(), vpn::kConnectedText);
    EXPECT_TRUE(notifications().All().empty());
}

// The icon and its tip: disconnected at the opening, connecting during the
// dial, connected with the address once the report shows it, and the drop.
TEST_F(TunnelNoticesTest, TheTrayIconFollowsTheTunnel) {
    StartSignedIn();
    ASSERT_TRUE(tray().IsShown());
    EXPECT_EQ(tray().Picture(), "tray_disconnected");
    EXPECT_EQ(Tip(), "Tamsor - 已断开");

    // What the tray showed each time the panel told of a change, in order.
    std::vector<std::string> seen;
    main().Connection().AddListener({[&] { seen.push_back(tray().Picture()); }, {}});
    Connect();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), "tray_connecting");
    EXPECT_EQ(seen.back(), "tray_connected");
    EXPECT_EQ(tray().Picture(), "tray_connected");
    EXPECT_EQ(Tip(), "Tamsor - 已连接 " + Ip());

    remoteAccess().DropAll();
    ASSERT_TRUE(WaitUntil([&] { return Status() == vpn::kDroppedText; }));
    EXPECT_EQ(tray().Picture(), "tray_disconnected");
    EXPECT_EQ(Tip(), "Tamsor - 已断开");
}

// The kill-switch's cut shows until the adapter is restored, a failed dial in
// between included.
TEST_F(TunnelNoticesTest, TheTrayShowsTheCutUntilTheRestore) {
    WriteSetting(service::kKillSwitch, "yes");
    WriteSetting(service::kKillSwitchAdapter, "以太网");
    StartSignedIn();
    Connect();
    remoteAccess().DropAll();
    ASSERT_TRUE(WaitUntil([&] { return !adapters().Commands().empty(); }));
    EXPECT_EQ(tray().Picture(), "tray_cut_off");
    EXPECT_EQ(Tip(), std::string("Tamsor - ") + tray_texts::kCutOffTip);

    remoteAccess().SetScript(kRefused);
    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
    EXPECT_EQ(tray().Picture(), "tray_cut_off");

    QTest::mouseClick(main().透明标签_恢复网卡, Qt::LeftButton);
    EXPECT_EQ(tray().Picture(), "tray_disconnected");
    EXPECT_EQ(Tip(), "Tamsor - 已断开");
}

// Off by default; the tray menu's item writes its key at once and from then
// on each new address is notified.
TEST_F(TunnelNoticesTest, NewIpNoticesAreOffUntilTheTrayMenuTurnsThemOn) {
    StartSignedIn();
    QAction* item = tray().NewIpNotice();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    Connect();
    EXPECT_TRUE(notifications().All().empty());
    EXPECT_EQ(ReadSetting(kNotifyNewIp), "");

    item->trigger();
    EXPECT_EQ(ReadSetting(kNotifyNewIp), "yes");
    standin.SetPublicIpSequence({{"203.0.113.77", "广东省深圳市 电信"}});
    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !notifications().All().empty(); }));
    EXPECT_EQ(notifications().All(),
              std::vector<Shown>{Notice("新IP：203.0.113.77 广东省深圳市 电信")});

    item->trigger();
    EXPECT_EQ(ReadSetting(kNotifyNewIp), "no");
    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Ip().rfind("203.0.113.", 0) == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(notifications().All().size(), 1u);
}

TEST_F(TunnelNoticesTest, TheSavedChoiceTicksTheItemAtTheOpening) {
    WriteSetting(kNotifyNewIp, "yes");
    StartSignedIn();
    ASSERT_NE(tray().NewIpNotice(), nullptr);
    EXPECT_TRUE(tray().NewIpNotice()->isChecked());
}

}  // namespace
}  // namespace tamsor::app
