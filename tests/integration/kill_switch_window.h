#pragma once
// The main window's kill-switch controls and the connect button's handlers on
// the real dialer, adapters and block, for the tests against the real
// NetworkManager.
#include <QTemporaryDir>
#include <QWidget>

#include "platform/adapters/networkmanager_adapters.h"
#include "platform/blocking/networkmanager_network_block.h"
#include "platform/internet/curl_internet.h"
#include "platform/remote_access/networkmanager_remote_access.h"
#include "platform/system/ini_profile_file.h"
#include "platform/system/simulated_system.h"
#include "platform/toolkit/workers.h"
#include "supervision/kill_switch.h"
#include "tests/support/wait.h"
#include "vpn/connection_panel.h"
#include "vpn/connection_values.h"
#include "vpn/dialer_state.h"

namespace tamsor::nmtest {

// Nothing here dials through them, so the service is never asked.
struct KillSwitchWindow {
    KillSwitchWindow(platform::NetworkManagerRemoteAccess& dialer, const std::string& busAddress)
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
        EXPECT_TRUE(testing::WaitUntil([&] { return !killSwitch.Cutting(); }));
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

}  // namespace tamsor::nmtest
