#pragma once
// The kernel's own network interfaces, listed and switched up or down through
// rtnetlink: no shell and no command line, so an interface name is only ever
// passed as data. Switching needs CAP_NET_ADMIN; without it the kernel refuses
// and SetEnabled returns false.
#include <map>
#include <mutex>

#include "platform/adapters/adapters.h"

namespace tamsor::platform {

class KernelAdapters : public Adapters {
public:
    // The interfaces in the order the kernel reports them, the loopback and the
    // links of tunnels (PPP, TUN) left out;
    // the interface name is both the system's name and the name the user sees.
    // Empty when the kernel cannot be asked.
    std::vector<AdapterInfo> List() override;

    // Sets or clears the interface's administrative "up" flag. Switching off
    // remembers the routes through it that the kernel then drops; switching on
    // adds them again. False when the name names no interface that List offers
    // (or cannot be one), the kernel refuses the change, or a remembered route
    // could not be added again.
    bool SetEnabled(const std::string& friendlyName, bool enabled) override;

    // Down when the administrative "up" flag is clear.
    AdapterLink LinkOf(const std::string& friendlyName) override;

private:
    std::mutex mutex_;
    // Per interface name: requests that add the routes its cut removed.
    std::map<std::string, std::vector<std::vector<char>>> removedRoutes_;
};

}  // namespace tamsor::platform
