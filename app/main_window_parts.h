/*
 * Declares the modules behind the main window's controls and the static builders that bundle each
 * module's controls and services. Construction follows member order: connection needs connectFaces
 * above it, and killSwitch, reconnect and newIp each take connection.
 */
#pragma once
// The modules that serve the main window's controls, wired to them.
#include "app/login_settings.h"
#include "app/main_window.h"
#include "lines/line_list_view.h"
#include "platform/toolkit/pictures.h"
#include "supervision/drop_watch.h"
#include "supervision/kill_switch.h"
#include "supervision/new_ip_check.h"
#include "supervision/reconnect_policies.h"
#include "vpn/connect_button.h"
#include "vpn/connection_panel.h"
#include "vpn/protocol_choice.h"
#include "vpn/unknown_tunnel_notice.h"

namespace tamsor::app {

// Owned by MainWindow through a unique pointer, so these headers stay out of main_window.h.
struct MainWindow::Parts {
    Parts(MainWindow& window, Process& process);

    // The builders are static because they run inside the constructor's initialiser list, before
    // the members exist.
    static supervision::KillSwitch::Controls KillSwitchControls(MainWindow& window);
    static supervision::KillSwitch::Services KillSwitchServices(MainWindow& window,
                                                                Process& process,
                                                                vpn::ConnectionPanel& connection);
    static supervision::ReconnectPolicies::Controls ReconnectControls(MainWindow& window);
    static supervision::ReconnectPolicies::Services ReconnectServices(
        Process& process, vpn::ConnectionPanel& connection);
    static supervision::NewIpCheck::Controls NewIpControls(MainWindow& window);
    static supervision::NewIpCheck::Services NewIpServices(Process& process,
                                                           vpn::ConnectionPanel& connection);

    vpn::ProtocolChoice protocol;
    vpn::ConnectButtonFaces connectFaces;
    vpn::ConnectionPanel connection;
    vpn::UnknownTunnelNotice unknownTunnel;
    lines::LineListView lineView;
    supervision::KillSwitch killSwitch;
    supervision::ReconnectPolicies reconnect;
    supervision::NewIpCheck newIp;
    // Last: it hands drops to the two above.
    supervision::DropWatch dropWatch;
};

}  // namespace tamsor::app
