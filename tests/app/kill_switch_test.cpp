// The kill-switch from the main window: arming through the adapter picker with
// real clicks, the watcher's ticks fired directly (no 5-second waits), restore
// and disarm, and drops that are not drops.
#include <gtest/gtest.h>

#include <functional>

#include <QTest>

#include "platform/adapters/simulated_adapters.h"
#include "platform/blocking/simulated_network_block.h"
#include "platform/toolkit/pictures.h"
#include "supervision/kill_switch_state.h"
#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

using Command = std::pair<std::string, bool>;

class KillSwitchTest : public AppFixture {
protected:
    void OpenMainWindow() {
        windows->Start();
        SignIn("test", "test123");
        ASSERT_TRUE(windows->Main().IsLoaded());
    }
    void OpenArmed(const std::string& adapter) {
        WriteSetting(service::kKillSwitch, "yes");
        WriteSetting(service::kKillSwitchAdapter, adapter);
        OpenMainWindow();
    }
    MainWindow& main() { return windows->Main(); }
    supervision::AdapterWindow& picker() { return windows->AdapterPicker(); }
    platform::SimulatedAdapters& adapters() {
        return dynamic_cast<platform::SimulatedAdapters&>(*process->platform.adapters);
    }

    static void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    void ClickRow(const std::string& text) {
        toolkit::ReportList* list = picker().超级列表框_网卡列表;
        for (int row = 0; row < list->RowCount(); ++row) {
            if (list->ReadCell(row, 0) == text) {
                const QRect cell = list->visualRect(list->model()->index(row, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
        }
        ADD_FAILURE() << "no row " << text;
    }
    // What a successful dial leaves on the window.
    void TunnelUp() {
        remoteAccess().AddConnection({0, "Tamsor", "vpn", ""});
        main().Connection().RefreshConnectButton();
        main().透明标签_连接状态->SetText("连接成功");
    }
    platform::SimulatedNetworkBlock& block() {
        return dynamic_cast<platform::SimulatedNetworkBlock&>(*process->platform.networkBlock);
    }
    void OpenArmedBlocking() {
        WriteSetting(service::kKillSwitchBlockAll, "yes");
        OpenArmed("");
    }
    // A drop's cut follows its hang-up once the hang-up has had its 10 ms, with
    // the window running meanwhile.
    void Tick() {
        Q_EMIT main().时钟_异常掉线禁用网卡->tick();
        ASSERT_TRUE(WaitUntil([this] { return !main().CuttingAfterDrop(); }));
    }
    qint64 Ticked() { return toolkit::LoadPicture("checkbox_checked", {15, 15}).cacheKey(); }
};

TEST_F(KillSwitchTest, ArmingTakesOkWithAChosenAdapter) {
    OpenMainWindow();
    Click(main().killSwitchBox.label);
    ASSERT_TRUE(picker().IsVisible());
    EXPECT_EQ(picker().Caption(), "选择异常掉线要禁用的网卡");
    EXPECT_EQ(main().killSwitchBox.Tag(), "no");

    Click(picker().超级按钮_确定);
    EXPECT_EQ(picker().透明标签_确定结果->Text(), "未选择网卡");
    EXPECT_TRUE(picker().IsVisible());
    EXPECT_EQ(main().killSwitchBox.Tag(), "no");
    EXPECT_EQ(main().时钟_异常掉线禁用网卡->Period(), 0);
    EXPECT_EQ(ReadSetting(service::kKillSwitch), "");

    Click(picker().透明标签_下拉框);
    ASSERT_TRUE(picker().超级列表框_网卡列表->IsVisible());
    ClickRow("WLAN");
    EXPECT_EQ(picker().透明标签_已选网卡名称->Text(), "WLAN");
    EXPECT_FALSE(picker().超级列表框_网卡列表->IsVisible());
    EXPECT_EQ(picker().透明标签_确定结果->Text(), "");
    EXPECT_EQ(ReadSetting(service::kKillSwitchAdapter), "") << "saved before OK";

    Click(picker().超级按钮_确定);
    EXPECT_FALSE(picker().IsVisible());
    EXPECT_EQ(main().killSwitchBox.Tag(), "yes");
    EXPECT_EQ(main().killSwitchBox.box->PictureKey(), Ticked());
    EXPECT_EQ(main().时钟_异常掉线禁用网卡->Period(), 5000);
    EXPECT_EQ(process->killSwitch.armed, "yes");
    EXPECT_EQ(ReadSetting(service::kKillSwitch), "yes");
    EXPECT_EQ(ReadSetting(service::kKillSwitchAdapter), "WLAN");
}

TEST_F(KillSwitchTest, OkWithTheRestoredAdapterArmsWithoutChoosingARow) {
    WriteSetting(service::kKillSwitchAdapter, "以太网");
    OpenMainWindow();
    Click(main().killSwitchBox.label);
    EXPECT_EQ(picker().透明标签_已选网卡名称->Text(), "以太网");
    Click(picker().超级按钮_确定);
    EXPECT_FALSE(picker().IsVisible());
    EXPECT_EQ(main().killSwitchBox.Tag(), "yes");
    EXPECT_EQ(ReadSetting(service::kKillSwitch), "yes");
    EXPECT_EQ(ReadSetting(service::kKillSwitchAdapter), "以太网");
}

TEST_F(KillSwitchTest, ADropDisablesTheAdapterOnceAndRestoreEnablesIt) {
    OpenArmed("以太网");
    TunnelUp();
    Tick();
    EXPECT_TRUE(adapters().Commands().empty()) << "fired while the tunnel was up";

    remoteAccess().DropAll();
    // A second tick queued now comes between the first one's hang-up and its cut.
    QMetaObject::invokeMethod(
        main().时钟_异常掉线禁用网卡, [this] { Tick(); }, Qt::QueuedConnection);
    Tick();
    Tick();
    EXPECT_EQ(adapters().Commands(), (std::vector<Command>{{"以太网", false}}));
    EXPECT_EQ(main().透明标签_连接状态->Text(),
              "检测到异常掉线，已禁止网卡：以太网 请恢复网卡后再连接");
    EXPECT_EQ(main().透明标签_当前IP->Text(), "异常掉线已经禁用网卡");
    EXPECT_EQ(main().透明标签_归属地->Text(), "异常掉线已经禁用网卡");
    EXPECT_EQ(main().超级按钮_连接->Tag(), "连接");
    EXPECT_EQ(supervision::StateOf(process->killSwitch), supervision::KillSwitchState::Fired);

    Click(main().透明标签_恢复网卡);
    EXPECT_TRUE(adapters().IsEnabled("以太网"));
    EXPECT_EQ(supervision::StateOf(process->killSwitch), supervision::KillSwitchState::Armed);
    Tick();
    EXPECT_EQ(adapters().Commands().size(), 2u) << "fired again without a new tunnel";

    TunnelUp();
    remoteAccess().DropAll();
    Tick();
    EXPECT_EQ(adapters().Commands().back(), (Command{"以太网", false}));
}

TEST_F(KillSwitchTest, DisarmingLeavesTheAdapterDownAndRestoreStillEnablesIt) {
    OpenArmed("WLAN");
    TunnelUp();
    remoteAccess().DropAll();
    Tick();
    ASSERT_FALSE(adapters().IsEnabled("WLAN"));

    Click(main().killSwitchBox.label);
    EXPECT_FALSE(picker().IsLoaded()) << "disarming opened the picker";
    EXPECT_EQ(main().killSwitchBox.Tag(), "no");
    EXPECT_EQ(main().时钟_异常掉线禁用网卡->Period(), 0);
    EXPECT_EQ(ReadSetting(service::kKillSwitch), "no");
    EXPECT_EQ(process->killSwitch.disabled, "no");
    EXPECT_FALSE(adapters().IsEnabled("WLAN"));

    // Off: a drop does nothing, even with a tick.
    TunnelUp();
    remoteAccess().DropAll();
    Tick();
    EXPECT_EQ(adapters().Commands().size(), 1u);

    Click(main().透明标签_恢复网卡);
    EXPECT_TRUE(adapters().IsEnabled("WLAN"));
}

// A dialer that cannot be asked (slow, restarting, stopped) says nothing of the
// tunnel: the armed switch leaves the adapter alone until the list reads again,
// and cuts only once the list shows the tunnel gone.
TEST_F(KillSwitchTest, ADialerThatCannotBeAskedIsNoDrop) {
    OpenArmed("以太网");
    TunnelUp();
    for (const uint32_t failure : {603u, 1u}) {
        remoteAccess().SetListResult(failure);
        Tick();
        EXPECT_TRUE(adapters().Commands().empty()) << "cut on list failure " << failure;
        EXPECT_EQ(main().透明标签_连接状态->Text(), "连接成功");
    }
    remoteAccess().SetListResult(0);
    remoteAccess().DropAll();
    Tick();
    EXPECT_EQ(adapters().Commands(), (std::vector<Command>{{"以太网", false}}));
}

// Only "断开" on the button or "连接成功" in the status label, with no tunnel
// listed, is a drop; what a user's disconnect or a redial leaves is not.
TEST_F(KillSwitchTest, OnlyATunnelThatCameUpAndIsNoLongerListedCountsAsADrop) {
    OpenArmed("以太网");
    struct Step {
        const char* what;
        std::function<void()> stage;
        bool drop;
    };
    const std::vector<Step> steps = {
        {"labels written by hand, nothing dialled",
         [&] {
             main().超级按钮_连接->SetTag("断开");
             main().透明标签_连接状态->SetText("连接成功");
         },
         false},
        {"up, then gone from the list",
         [&] {
             TunnelUp();
             remoteAccess().DropAll();
         },
         true},
        {"the same drop once handled", [] {}, false},
        {"up, then the dialer cannot be asked",
         [&] {
             TunnelUp();
             remoteAccess().SetListResult(1);
             remoteAccess().DropAll();
         },
         false},
        {"the dialer answers again, the tunnel gone", [&] { remoteAccess().SetListResult(0); },
         true},
        {"up, then hung up by the user",
         [&] {
             TunnelUp();
             Click(main().超级按钮_连接);
             ASSERT_EQ(main().透明标签_连接状态->Text(), "已断开");
         },
         false},
    };
    for (const Step& step : steps) {
        process->killSwitch.disabled = "no";
        const size_t before = adapters().Commands().size();
        step.stage();
        Tick();
        EXPECT_EQ(adapters().Commands().size() - before, step.drop ? 1u : 0u) << step.what;
    }
}

// A cut that did not take is said to be so, naming the adapter and why; the
// fired texts stay for a cut that took, and the switch stays armed.
struct CutCase {
    const char* what;
    std::function<void(platform::SimulatedAdapters&)> stage;
    const char* status;
};

class KillSwitchCutTest : public KillSwitchTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(KillSwitchCutTest, ACutThatDoesNotTakeSaysSoAndStaysArmed) {
    const CutCase& c = GetParam();
    OpenArmed("以太网");
    TunnelUp();
    main().透明标签_当前IP->SetText("203.0.113.7");
    main().Connection().StartPublicIpReport();
    ASSERT_TRUE(main().Connection().PublicIpReportRunning());
    c.stage(adapters());
    remoteAccess().DropAll();
    Tick();
    EXPECT_EQ(adapters().Commands(), (std::vector<Command>{{"以太网", false}}));
    EXPECT_EQ(main().透明标签_连接状态->Text(), c.status);
    // The report of the fallen tunnel's address ends without writing: it would
    // show the address outside the tunnel.
    ASSERT_TRUE(WaitUntil([&] { return !main().Connection().PublicIpReportRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(main().透明标签_当前IP->Text(), "- -");
    EXPECT_EQ(main().透明标签_归属地->Text(), "- -");
    EXPECT_EQ(main().超级按钮_连接->Tag(), "连接");
    EXPECT_EQ(supervision::StateOf(process->killSwitch), supervision::KillSwitchState::Armed);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, KillSwitchCutTest,
    ::testing::Values(CutCase{"gone",
                              [](platform::SimulatedAdapters& a) {
                                  a.SetAdapters({{"wlan0", "WLAN"}});
                              },
                              "检测到异常掉线，但无法禁止网卡：以太网（网卡不存在）"},
                      CutCase{"refused",
                              [](platform::SimulatedAdapters& a) { a.SetRefused("以太网"); },
                              "检测到异常掉线，但无法禁止网卡：以太网（系统拒绝）"},
                      CutCase{"no answer",
                              [](platform::SimulatedAdapters& a) { a.SetReachable(false); },
                              "检测到异常掉线，但无法禁止网卡：以太网（无法读取网卡状态）"}));

// The restore label says what it did: the adapter back, or why not.
TEST_F(KillSwitchTest, RestoreSaysWhetherTheAdapterIsBack) {
    OpenArmed("以太网");
    TunnelUp();
    remoteAccess().DropAll();
    Tick();
    ASSERT_FALSE(adapters().IsEnabled("以太网"));

    adapters().SetRefused("以太网");
    Click(main().透明标签_恢复网卡);
    EXPECT_EQ(main().透明标签_连接状态->Text(), "无法恢复网卡：以太网（系统拒绝）");
    EXPECT_FALSE(adapters().IsEnabled("以太网"));

    adapters().SetAdapters({{"wlan0", "WLAN"}});
    Click(main().透明标签_恢复网卡);
    EXPECT_EQ(main().透明标签_连接状态->Text(), "无法恢复网卡：以太网（网卡不存在）");
}

TEST_F(KillSwitchTest, ARestoredAdapterIsSaidToBeBack) {
    OpenArmed("以太网");
    TunnelUp();
    remoteAccess().DropAll();
    Tick();
    ASSERT_EQ(main().透明标签_连接状态->Text(),
              "检测到异常掉线，已禁止网卡：以太网 请恢复网卡后再连接");
    Click(main().透明标签_恢复网卡);
    EXPECT_TRUE(adapters().IsEnabled("以太网"));
    EXPECT_EQ(main().透明标签_连接状态->Text(), "已恢复网卡：以太网");

    // Over a tunnel that is up, the status keeps saying so.
    TunnelUp();
    Click(main().透明标签_恢复网卡);
    EXPECT_EQ(main().透明标签_连接状态->Text(), "连接成功");
}

// The blocking mode: chosen as the picker's first row, held while a tunnel is
// up, found in place by the drop, lifted by the restore label.
TEST_F(KillSwitchTest, TheBlockingModeHoldsAroundTheTunnelSoADropFindsItInPlace) {
    OpenMainWindow();
    Click(main().killSwitchBox.label);
    Click(picker().透明标签_下拉框);
    ClickRow("全部网络（推荐）");
    Click(picker().超级按钮_确定);
    EXPECT_EQ(ReadSetting(service::kKillSwitch), "yes");
    EXPECT_EQ(ReadSetting(service::kKillSwitchBlockAll), "yes");
    EXPECT_EQ(ReadSetting(service::kKillSwitchAdapter), "") << "the adapter key stays as it was";

    EXPECT_EQ(block().State(), platform::BlockState::Lifted) << "held without a tunnel";
    block().SetTunnelUp(true);
    TunnelUp();
    Tick();
    EXPECT_EQ(block().State(), platform::BlockState::Held);

    block().SetTunnelUp(false);
    remoteAccess().DropAll();
    Tick();
    EXPECT_EQ(main().透明标签_连接状态->Text(),
              "检测到异常掉线，已阻断隧道外的全部网络 可重新连接或恢复网卡");
    EXPECT_EQ(main().透明标签_当前IP->Text(), "异常掉线已经阻断网络");
    EXPECT_EQ(main().超级按钮_连接->Tag(), "连接");
    EXPECT_TRUE(adapters().Commands().empty()) << "the blocking mode disables no adapter";
    EXPECT_EQ(supervision::StateOf(process->killSwitch), supervision::KillSwitchState::Fired);
    EXPECT_EQ(block().State(), platform::BlockState::Held);

    Click(main().透明标签_恢复网卡);
    EXPECT_EQ(block().State(), platform::BlockState::Lifted);
    EXPECT_EQ(main().透明标签_连接状态->Text(), "已解除网络阻断");
    EXPECT_EQ(supervision::StateOf(process->killSwitch), supervision::KillSwitchState::Armed);
    EXPECT_TRUE(adapters().Commands().empty());

    // A hang-up the user asks for takes the block along with the tunnel.
    block().SetTunnelUp(true);
    TunnelUp();
    Tick();
    ASSERT_EQ(block().State(), platform::BlockState::Held);
    Click(main().超级按钮_连接);
    EXPECT_EQ(main().透明标签_连接状态->Text(), "已断开");
    EXPECT_EQ(block().State(), platform::BlockState::Lifted);
}

// A block that could not be placed is no block: the drop says so and the switch
// stays armed; a restore that cannot lift it says why.
TEST_F(KillSwitchTest, ABlockThatIsNotInPlaceIsSaidToBeSo) {
    OpenArmedBlocking();
    block().SetTunnelUp(true);
    block().SetFailure("系统拒绝");
    TunnelUp();
    Tick();
    remoteAccess().DropAll();
    Tick();
    EXPECT_EQ(main().透明标签_连接状态->Text(), "检测到异常掉线，但无法阻断网络：阻断未生效");
    EXPECT_EQ(supervision::StateOf(process->killSwitch), supervision::KillSwitchState::Armed);

    block().SetFailure({});
    block().SetHeld(true);
    block().SetFailure("系统拒绝");
    Click(main().透明标签_恢复网卡);
    EXPECT_EQ(main().透明标签_连接状态->Text(), "无法解除网络阻断：系统拒绝");
    EXPECT_EQ(block().State(), platform::BlockState::Held);
}

// A program that died with the block up finds it at the next start and offers
// the restore; disarming lifts it too.
TEST_F(KillSwitchTest, ABlockLeftByAnEarlierRunIsShownAtStartAndLiftedByRestoreOrDisarm) {
    block().SetHeld(true);
    OpenArmedBlocking();
    EXPECT_EQ(main().透明标签_连接状态->Text(), "隧道外的网络仍被阻断 请点击恢复网卡解除");
    EXPECT_EQ(supervision::StateOf(process->killSwitch), supervision::KillSwitchState::Fired);
    Click(main().透明标签_恢复网卡);
    EXPECT_EQ(block().State(), platform::BlockState::Lifted);
    EXPECT_EQ(main().透明标签_连接状态->Text(), "已解除网络阻断");

    block().SetHeld(true);
    Click(main().killSwitchBox.label);
    EXPECT_EQ(main().killSwitchBox.Tag(), "no");
    EXPECT_EQ(block().State(), platform::BlockState::Lifted);
}

// Another program lifts the block (`tamsorctl killswitch off`): a window that
// shows the block takes it back at once, one that shows a tunnel keeps it.
struct OutsideLiftCase {
    const char* name;
    bool leftByEarlierRun;
    bool tunnelUpAgain;
    const char* status;
};

class KillSwitchOutsideLiftTest : public KillSwitchTest,
                                  public ::testing::WithParamInterface<OutsideLiftCase> {};

TEST_P(KillSwitchOutsideLiftTest, ABlockLiftedByAnotherProgramIsNoLongerShown) {
    const OutsideLiftCase& c = GetParam();
    block().SetHeld(c.leftByEarlierRun);
    OpenArmedBlocking();
    if (!c.leftByEarlierRun) {
        block().SetTunnelUp(true);
        TunnelUp();
        Tick();
        remoteAccess().DropAll();
        Tick();
        ASSERT_EQ(supervision::StateOf(process->killSwitch), supervision::KillSwitchState::Fired);
    }
    if (c.tunnelUpAgain) {
        Click(main().透明标签_恢复网卡);
        TunnelUp();
        Tick();
    }
    ASSERT_EQ(block().State(), platform::BlockState::Held);
    block().LiftFromOutside();
    EXPECT_EQ(main().透明标签_连接状态->Text(), c.status);
    EXPECT_EQ(supervision::StateOf(process->killSwitch), supervision::KillSwitchState::Armed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KillSwitchOutsideLiftTest,
    ::testing::Values(OutsideLiftCase{"FiredInThisRun", false, false, "已解除网络阻断"},
                      OutsideLiftCase{"LeftByAnEarlierRun", true, false, "已解除网络阻断"},
                      OutsideLiftCase{"HeldAroundATunnel", false, true, "连接成功"}),
    [](const ::testing::TestParamInfo<OutsideLiftCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace tamsor::app
