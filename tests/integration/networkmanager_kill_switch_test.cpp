// The kill-switch end to end on the real back ends: a tunnel dialled through
// NetworkManager drops while the kill-switch is armed, and the watcher's tick
// disconnects the chosen adapter, which NetworkManager then leaves down.
#include <QTemporaryDir>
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

TEST_F(NetworkManagerKillSwitchTest, ADropWhileArmedLeavesTheChosenAdapterDisconnected) {
    platform::NetworkManagerAdapters adapters(sandbox_->BusAddress());
    platform::NetworkManagerNetworkBlock block(sandbox_->BusAddress());
    QTemporaryDir settingsDir;
    platform::IniProfileFile profileFile;
    const std::string settingsPath =
        settingsDir.filePath(QStringLiteral("Tamsor.INI")).toStdString();

    QWidget window;
    toolkit::PictureBox box(&window, "图片框_异常掉线禁止网卡", {30, 346, 15, 15});
    toolkit::TransparentLabel toggle(&window, "透明标签_异常掉线禁止网卡", {50, 346, 100, 15});
    toolkit::TransparentLabel restore(&window, "透明标签_恢复网卡", {160, 346, 60, 15});
    toolkit::Timer watcher(&window, "时钟_异常掉线禁用网卡");
    toolkit::TransparentLabel status(&window, "透明标签_连接状态", {0, 0, 300, 15});
    toolkit::TransparentLabel currentIp(&window, "透明标签_当前IP", {0, 20, 300, 15});
    toolkit::TransparentLabel location(&window, "透明标签_归属地", {0, 40, 300, 15});
    toolkit::ImageButton connectButton(&window, "超级按钮_连接", {0, 60, 100, 30});

    supervision::KillSwitchValues values;
    values.adapter = "veth0";
    vpn::DialerState dialerState;
    // The connect button's handlers on the real dialer: the drop test and the
    // refresh. Nothing here dials through them, so the service is never asked.
    const platform::Configuration config = platform::Configuration::Defaults();
    platform::CurlInternet internet(config);
    platform::SimulatedOsVersion osVersion;
    toolkit::Workers workers;
    vpn::ConnectionValues windowValues;
    vpn::ConnectionPanel connection({&connectButton, &status, &currentIp, &location},
                                    {*dialer_,
                                     internet,
                                     service::ServiceClient(internet, osVersion, config),
                                     workers,
                                     dialerState,
                                     windowValues,
                                     [] { return vpn::Credentials{}; },
                                     {},
                                     {}});
    supervision::KillSwitch killSwitch(
        {&box, &toggle, &restore, &watcher, &status, &currentIp, &location},
        {values, *dialer_, adapters, block, dialerState, connection,
         [&] { return service::Settings(profileFile, settingsPath); },
         [&](bool ticked) { box.SetTag(ticked ? "yes" : "no"); }, [] {}});
    killSwitch.Arm();

    // Connected as the main window shows it after a dial.
    Progress progress;
    const ConnectionHandle handle = DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress);
    ASSERT_NE(handle, 0u);
    connectButton.SetTag("断开");
    status.SetText("连接成功");

    // While the tunnel is up a tick does nothing.
    killSwitch.Tick();
    EXPECT_EQ(values.disabled, "");
    EXPECT_EQ(Veth0State(), 100u);

    // Another client takes the tunnel down: an abnormal drop.
    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);
    Deactivate(tunnels.front());
    // The dialer has heard of it (its list follows the daemon's signals).
    ASSERT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));

    killSwitch.Tick();
    EXPECT_EQ(values.disabled, "yes");
    EXPECT_EQ(status.Text(), supervision::FiredStatusText("veth0"));
    EXPECT_EQ(Veth0State(), kDisconnected);
    // A re-activation that must not happen: a bounded wait expected to run out.
    EXPECT_FALSE(WaitUntil([&] { return Veth0State() != kDisconnected; }, std::chrono::seconds(3)));

    // The restore label brings the adapter back.
    killSwitch.RestoreClicked();
    EXPECT_EQ(status.Text(), supervision::RestoreStatusText("veth0", {true, ""}));
    EXPECT_TRUE(WaitUntil([&] { return Veth0State() == 100u; }));
}

}  // namespace
}  // namespace tamsor::nmtest
