// The kill-switch end to end on the real back ends: a tunnel dialled through
// NetworkManager drops while the kill-switch is armed, and the watcher's tick
// disconnects the chosen adapter, which NetworkManager then leaves down.
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "platform/adapters/networkmanager_adapters.h"
#include "platform/blocking/networkmanager_network_block.h"
#include "platform/internet/curl_internet.h"
#include "platform/system/ini_profile_file.h"
#include "platform/system/simulated_system.h"
#include "platform/toolkit/workers.h"
#include "supervision/kill_switch.h"
#include "tests/integration/networkmanager_fixture.h"
#include "vpn/connection_panel.h"
#include "vpn/connection_values.h"
#include "vpn/dialer_state.h"

namespace tamsor::nmtest {
namespace {

class NetworkManagerKillSwitchTest : public NetworkManagerDialerTest {
protected:
    struct CtlRun {
        int exitCode = -1;
        std::string out;
    };
    // tamsorctl killswitch as a script runs it, on the sandbox's system bus.
    CtlRun Ctl(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QString::fromStdString(sandbox_->BusAddress()));
        QProcess ctl;
        ctl.setProcessEnvironment(environment);
        ctl.start(QStringLiteral(TAMSORCTL_PATH),
                  QStringList{QStringLiteral("killswitch")} << arguments);
        EXPECT_TRUE(WaitUntil([&] { return ctl.state() == QProcess::NotRunning; },
                              std::chrono::seconds(60)));
        return {ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1,
                ctl.readAllStandardOutput().toStdString()};
    }

    uint Veth0State() {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"),
            QStringLiteral("/org/freedesktop/NetworkManager"),
            QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("GetDeviceByIpIface"));
        call << QStringLiteral("veth0");
        const QDBusReply<QDBusObjectPath> device = sandbox_->Bus().call(call);
        return ManagerProperty(device.value().path(), kDeviceInterface, QStringLiteral("State"))
            .toUInt();
    }
};

// The main window's kill-switch controls and the connect button's handlers on
// the real dialer, adapters and block; nothing here dials through them, so the
// service is never asked.
struct KillSwitchWindow {
    KillSwitchWindow(NetworkManagerRemoteAccess& dialer, const std::string& busAddress)
        : adapters(busAddress),
          block(busAddress),
          settingsPath(settingsDir.filePath(QStringLiteral("Tamsor.INI")).toStdString()),
          connection({&connectButton, &status, &currentIp, &location},
                     {dialer,
                      internet,
                      service::ServiceClient(internet, osVersion, config),
                      workers,
                      dialerState,
                      windowValues,
                      [] { return vpn::Credentials{}; },
                      {},
                      {}}),
          killSwitch({&box, &toggle, &restore, &watcher, &status, &currentIp, &location},
                     {values, dialer, adapters, block, dialerState, connection,
                      [this] { return service::Settings(profileFile, settingsPath); },
                      [this](bool ticked) { box.SetTag(ticked ? "yes" : "no"); }, [] {}}) {}

    // One watcher tick, to the end of a drop's cut when it finds one.
    void Tick() {
        killSwitch.Tick();
        EXPECT_TRUE(WaitUntil([&] { return !killSwitch.Cutting(); }));
    }

    // Connected as the main window shows it after a dial: the tunnel is listed.
    void ShowConnected() {
        connection.RefreshConnectButton();
        status.SetText("连接成功");
    }

    platform::NetworkManagerAdapters adapters;
    platform::NetworkManagerNetworkBlock block;
    QTemporaryDir settingsDir;
    platform::IniProfileFile profileFile;
    std::string settingsPath;
    QWidget window;
    toolkit::PictureBox box{&window, "图片框_异常掉线禁止网卡", {30, 346, 15, 15}};
    toolkit::TransparentLabel toggle{&window, "透明标签_异常掉线禁止网卡", {50, 346, 100, 15}};
    toolkit::TransparentLabel restore{&window, "透明标签_恢复网卡", {160, 346, 60, 15}};
    toolkit::Timer watcher{&window, "时钟_异常掉线禁用网卡"};
    toolkit::TransparentLabel status{&window, "透明标签_连接状态", {0, 0, 300, 15}};
    toolkit::TransparentLabel currentIp{&window, "透明标签_当前IP", {0, 20, 300, 15}};
    toolkit::TransparentLabel location{&window, "透明标签_归属地", {0, 40, 300, 15}};
    toolkit::ImageButton connectButton{&window, "超级按钮_连接", {0, 60, 100, 30}};
    supervision::KillSwitchValues values;
    vpn::DialerState dialerState;
    const platform::Configuration config = platform::Configuration::Defaults();
    platform::CurlInternet internet{config};
    platform::SimulatedOsVersion osVersion;
    toolkit::Workers workers;
    vpn::ConnectionValues windowValues;
    vpn::ConnectionPanel connection;
    supervision::KillSwitch killSwitch;
};

TEST_F(NetworkManagerKillSwitchTest, ADropWhileArmedLeavesTheChosenAdapterDisconnected) {
    KillSwitchWindow w(*dialer_, sandbox_->BusAddress());
    w.values.adapter = "veth0";
    w.killSwitch.Arm();

    Progress progress;
    const ConnectionHandle handle = DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress);
    ASSERT_NE(handle, 0u);
    w.ShowConnected();

    // While the tunnel is up a tick does nothing.
    w.Tick();
    EXPECT_EQ(w.values.disabled, "");
    EXPECT_EQ(Veth0State(), 100u);
    EXPECT_EQ(w.block.State(), platform::BlockState::Lifted) << "the adapter mode holds no block";

    // Another client takes the tunnel down: an abnormal drop.
    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);
    Deactivate(tunnels.front());
    // The dialer has heard of it (its list follows the daemon's signals).
    ASSERT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));

    w.Tick();
    EXPECT_EQ(w.values.disabled, "yes");
    EXPECT_EQ(w.status.Text(), supervision::FiredStatusText("veth0"));
    EXPECT_EQ(Veth0State(), kDisconnected);
    // A re-activation that must not happen: a bounded wait expected to run out.
    EXPECT_FALSE(WaitUntil([&] { return Veth0State() != kDisconnected; }, std::chrono::seconds(3)));

    // The restore label brings the adapter back.
    w.killSwitch.RestoreClicked();
    EXPECT_EQ(w.status.Text(), supervision::RestoreStatusText("veth0", {true, ""}));
    EXPECT_TRUE(WaitUntil([&] { return Veth0State() == 100u; }));
}

TEST_F(NetworkManagerKillSwitchTest, InTheBlockingModeADropFindsTheBlockInPlaceAndRestoreLiftsIt) {
    KillSwitchWindow w(*dialer_, sandbox_->BusAddress());
    w.values.blockAll = "yes";
    w.killSwitch.Arm();
    EXPECT_EQ(w.block.State(), platform::BlockState::Lifted) << "held without a tunnel";

    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "198.51.100.9"), "secret", progress), 0u);
    w.ShowConnected();
    w.Tick();
    EXPECT_EQ(w.block.State(), platform::BlockState::Held);

    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);
    Deactivate(tunnels.front());
    ASSERT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));
    w.Tick();
    EXPECT_EQ(w.values.disabled, "yes");
    EXPECT_EQ(w.status.Text(), supervision::kBlockFiredStatus);
    EXPECT_EQ(w.block.State(), platform::BlockState::Held);
    EXPECT_EQ(Veth0State(), 100u) << "the blocking mode leaves the adapter up";

    w.killSwitch.RestoreClicked();
    EXPECT_EQ(w.status.Text(), supervision::kBlockLifted);
    EXPECT_EQ(w.block.State(), platform::BlockState::Lifted);
}

// Where NetworkManager is gone the block is not claimed: unavailable, its state
// unknown, and holding or lifting says why.
TEST_F(NetworkManagerKillSwitchTest, WithoutNetworkManagerTheBlockIsUnavailableAndSaysWhy) {
    platform::NetworkManagerNetworkBlock block(sandbox_->BusAddress());
    EXPECT_TRUE(block.Available());
    ASSERT_TRUE(sandbox_->StopNetworkManager());
    EXPECT_FALSE(block.Available());
    EXPECT_EQ(block.State(), platform::BlockState::Unknown);
    for (const platform::BlockResult& result : {block.Hold(), block.Lift()}) {
        EXPECT_FALSE(result.done);
        EXPECT_EQ(result.why, platform::kBlockNoService);
    }
}

// A block left by a program that is gone is read and lifted from a script.
TEST_F(NetworkManagerKillSwitchTest, TamsorctlReadsAndLiftsABlockLeftBehind) {
    {
        platform::NetworkManagerNetworkBlock block(sandbox_->BusAddress());
        Progress progress;
        ASSERT_NE(DialToEnd(EntryFor(1, "198.51.100.9"), "secret", progress), 0u);
        ASSERT_TRUE(block.Hold().done);
    }
    struct Step {
        const char* argument;
        int exitCode;
        const char* out;
    };
    for (const Step& step : {Step{"status", 0, "blocked\n"}, Step{"off", 0, "not blocked\n"},
                             Step{"status", 0, "not blocked\n"}, Step{"on", 2, ""}}) {
        const CtlRun run = Ctl({QString::fromUtf8(step.argument)});
        EXPECT_EQ(run.exitCode, step.exitCode) << step.argument;
        EXPECT_EQ(run.out, step.out) << step.argument;
    }
    EXPECT_EQ(platform::NetworkManagerNetworkBlock(sandbox_->BusAddress()).State(),
              platform::BlockState::Lifted);
    ASSERT_TRUE(sandbox_->StopNetworkManager());
    EXPECT_EQ(Ctl({QStringLiteral("status")}).exitCode, 1) << "unavailable, never pretended";
}

// A daemon stopped where it stands (SIGSTOP) while the tunnel is up and the
// kill-switch armed says nothing of the tunnel: the watcher's ticks keep coming
// and cut nothing, the window's events keep flowing, and once the daemon runs
// again the tunnel and the adapter are as they were.
TEST_F(NetworkManagerKillSwitchTest, AHangingDaemonIsNoDropAndTheWindowKeepsRunning) {
    KillSwitchWindow w(*dialer_, sandbox_->BusAddress());
    w.values.adapter = "veth0";
    w.killSwitch.Arm();

    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress), 0u);
    w.ShowConnected();

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(16);
    int watcherTicks = 0;
    QObject::connect(&w.watcher, &toolkit::Timer::tick, [&] { ++watcherTicks; });

    ASSERT_TRUE(sandbox_->PauseNetworkManager());
    // Two of the watcher's own ticks, and one asked for directly, while the
    // daemon hangs.
    const bool ticked = WaitUntil([&] { return watcherTicks >= 2; }, std::chrono::seconds(30));
    w.Tick();
    const bool dropSeen = w.connection.IsAbnormalDrop();
    const int ticksWhilePaused = ticks;
    ASSERT_TRUE(sandbox_->ResumeNetworkManager());
    ASSERT_TRUE(ticked);
    EXPECT_FALSE(dropSeen);
    EXPECT_EQ(w.values.disabled, "");
    EXPECT_EQ(w.status.Text(), "连接成功");
    EXPECT_GT(ticksWhilePaused, 100);

    EXPECT_EQ(Veth0State(), 100u);
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"Tamsor"});
    EXPECT_FALSE(w.connection.IsAbnormalDrop());
}

}  // namespace
}  // namespace tamsor::nmtest
