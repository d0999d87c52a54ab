#pragma once
// The user's command run after each new public IP (settings section "Hook", off
// while its command is empty): "--", the address and the location are its last
// three arguments, and the address and the location its TAMSOR_IP and
// TAMSOR_LOCATION. It runs only for an address that is an IPv4 or IPv6 one. It runs on a worker,
// never on the window thread, and is killed with its process group at the time-out; what it does
// (fail, hang, be killed) only goes to the log, never to the tunnel or the window.
#include <string>

#include "app/process.h"
#include "vpn/connection_panel.h"

namespace tamsor::app {

class AddressHook {
public:
    explicit AddressHook(Process& process);

    // Reads the settings and, when a command is set, starts it. Window thread.
    void Run(const std::string& ip, const std::string& location);
    // Runs the command each time the panel's report shows an address.
    vpn::ConnectionListener Listener();

private:
    Process& process_;
};

}  // namespace tamsor::app
