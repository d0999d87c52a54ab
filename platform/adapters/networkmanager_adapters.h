#pragma once
// The network adapters as NetworkManager knows them, over the system D-Bus.
//
// Switching an adapter off is NetworkManager's own device disconnect, which also
// keeps NetworkManager from bringing the device back by itself; switching it on
// activates the device again with its best connection. Under NetworkManager's
// default policy an ordinary desktop user may do both, so no root is needed.
//
// Every call is synchronous on the calling thread and bounded by a timeout; a
// daemon that is gone or refuses gives an empty list or false, quietly.
#include <QString>
#include <string>

#include "platform/adapters/adapters.h"

namespace tamsor::platform {

class NetworkManagerAdapters : public Adapters {
public:
    // An empty address is the system bus; tests pass the address of their own bus.
    explicit NetworkManagerAdapters(const std::string& busAddress = {});
    ~NetworkManagerAdapters() override;
    NetworkManagerAdapters(const NetworkManagerAdapters&) = delete;
    NetworkManagerAdapters& operator=(const NetworkManagerAdapters&) = delete;

    // NetworkManager's managed devices in its own order, the interface name as
    // both names; the loopback and tunnels (the program's own VPN link among
    // them) left out.
    std::vector<AdapterInfo> List() override;

    // Disconnects or activates the device of that interface name. False when no
    // listed device has the name, or NetworkManager refuses or does not answer
    // (for example disconnecting a device that is not connected). A disconnect
    // returns once the device is down, or after a bound.
    bool SetEnabled(const std::string& friendlyName, bool enabled) override;

    // Down when the device is disconnected or has no carrier; Absent when the
    // daemon knows no device of that name; Unknown when it does not answer.
    AdapterLink LinkOf(const std::string& friendlyName) override;

    // Whether NetworkManager runs on the system bus (bounded), to choose a back end.
    static bool Running();

private:
    QString DevicePathOf(const std::string& name);

    QString busName_;
};

}  // namespace tamsor::platform
