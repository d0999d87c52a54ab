// The kill-switch end to end on the real back ends: a tunnel dialled through
// NetworkManager drops while the kill-switch is armed, and the watcher's tick
// disconnects the chosen adapter, which NetworkManager then leaves down.
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "platform/adapters/networkmanager_adapters.h"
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

// The kill-switch armed for veth0 on the real back ends, with the labels and the
// connect button it works with.
struct ArmedKillSwitch {
    ArmedKillSwitch(const std::string& busAddress, platform::RemoteAccess& dialer)
        : adapters(busAddress),
          settingsPath(settingsDir.filePath(QStringLiteral("Tamsor.INI")).toStdString()),
          // The connect button's handlers on the real dialer: the drop test and
          // the refresh. Nothing here dials through them, so the service is
          // never asked.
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
                     {values, dialer, adapters, dialerState, connection,
                      [this] { return service::Settings(profileFile, settingsPath); },
                      [this](bool ticked) { box.SetTag(ticked ? "yes" : "no"); }, [] {}}) {
        values.adapter = "veth0";
        killSwitch.Arm();
    }

    platform::NetworkManagerAdapters adapters;
    QTemporaryDir settingsDir;
    platform::IniProfileFile profileFile;
    const std::string settingsPath;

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
    ArmedKillSwitch armed(sandbox_->BusAddress(), *dialer_);

    // Connected as the main window shows it after a dial.
    Progress progress;
    const ConnectionHandle handle = DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress);
    ASSERT_NE(handle, 0u);
    armed.connectButton.SetTag("断开");
    armed.status.SetText("连接成功");

    // While the tunnel is up a tick does nothing.
    armed.killSwitch.Tick();
    EXPECT_EQ(armed.values.disabled, "");
    EXPECT_EQ(Veth0State(), 100u);

    // Another client takes the tunnel down: an abnormal drop.
    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);
    Deactivate(tunnels.front());
    // The dialer has heard of it (its list follows the daemon's signals).
    ASSERT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));

    armed.killSwitch.Tick();
    EXPECT_EQ(armed.values.disabled, "yes");
    EXPECT_EQ(armed.status.Text(), supervision::FiredStatusText("veth0"));
    EXPECT_EQ(Veth0State(), kDisconnected);
    // A re-activation that must not happen: a bounded wait expected to run out.
    EXPECT_FALSE(WaitUntil([&] { return Veth0State() != kDisconnected; }, std::chrono::seconds(3)));

    // The restore label brings the adapter back.
    armed.killSwitch.RestoreClicked();
    EXPECT_EQ(armed.status.Text(), supervision::RestoreStatusText("veth0", {true, ""}));
    EXPECT_TRUE(WaitUntil([&] { return Veth0State() == 100u; }));
}

// A daemon stopped where it stands (SIGSTOP) while the tunnel is up and the
// kill-switch armed says nothing of the tunnel: the watcher's ticks keep coming
// and cut nothing, the window's events keep flowing, and once the daemon runs
// again the tunnel and the adapter are as they were.
TEST_F(NetworkManagerKillSwitchTest, AHangingDaemonIsNoDropAndTheWindowKeepsRunning) {
    ArmedKillSwitch armed(sandbox_->BusAddress(), *dialer_);

    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress), 0u);
    armed.connectButton.SetTag("断开");
    armed.status.SetText("连接成功");

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(16);
    int watcherTicks = 0;
    QObject::connect(&armed.watcher, &toolkit::Timer::tick, [&] { ++watcherTicks; });

    ASSERT_TRUE(sandbox_->PauseNetworkManager());
    // Two of the watcher's own ticks, and one asked for directly, while the
    // daemon hangs.
    const bool ticked = WaitUntil([&] { return watcherTicks >= 2; }, std::chrono::seconds(30));
    armed.killSwitch.Tick();
    const bool dropSeen = armed.connection.IsAbnormalDrop();
    const int ticksWhilePaused = ticks;
    ASSERT_TRUE(sandbox_->ResumeNetworkManager());
    ASSERT_TRUE(ticked);
    EXPECT_FALSE(dropSeen);
    EXPECT_EQ(armed.values.disabled, "");
    EXPECT_EQ(armed.status.Text(), "连接成功");
    EXPECT_GT(ticksWhilePaused, 100);

    EXPECT_EQ(Veth0State(), 100u);
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"Tamsor"});
    EXPECT_FALSE(armed.connection.IsAbnormalDrop());
}

}  // namespace
}  // namespace tamsor::nmtest
