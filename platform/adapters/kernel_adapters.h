#pragma once
// The kernel's own network interfaces, listed and switched up or down through
// rtnetlink: no shell and no command line, so an interface name is only ever
// passed as data. Switching needs CAP_NET_ADMIN; without it the kernel refuses
// and SetEnabled returns false, which the program does not act on.
#include "platform/adapters/adapters.h"

namespace tamsor::platform {

class KernelAdapters : public Adapters {
public:
    // The interfaces in the order the kernel reports them, the loopback left out;
    // the interface name is both the system's name and the name the user sees.
    // Empty when the kernel cannot be asked.
    std::vector<AdapterInfo> List() override;

    // Sets or clears the interface's administrative "up" flag. False when the name
    // names no interface (or cannot be one), or the kernel refuses the change.
    bool SetEnabled(const std::string& friendlyName, bool enabled) override;
};

}  // namespace tamsor::platform
