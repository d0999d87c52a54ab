#pragma once
// The program's control service on the user's session bus: bus name and object
// org.tamsor.Client on /Client, with the methods SwitchIp, Connect and
// Disconnect, the string properties State, PublicIp, Location, Line and
// Protocol, and the signal PublicIpChanged(ip, location).
//
// Every call is checked against the caller's Unix user as the bus reports it:
// only a caller of our own user is served, whatever the bus's own policy lets
// through. Calls are answered on the window thread and never wait for a dial:
// an action is checked and queued, and the reply goes out at once.
#include <memory>
#include <string>

#include "platform/control/client_control.h"

namespace tamsor::platform {

inline constexpr const char* kClientServiceName = "org.tamsor.Client";
inline constexpr const char* kClientObjectPath = "/Client";
inline constexpr const char* kClientInterface = "org.tamsor.Client";

class ClientBusService {
public:
    explicit ClientBusService(ClientControl& control);
    ~ClientBusService();
    ClientBusService(const ClientBusService&) = delete;
    ClientBusService& operator=(const ClientBusService&) = delete;

    // Connects to the session bus (empty `busAddress`) or to the bus at that
    // address, exports the object and takes the name. False, with the reason in
    // `error`, when the bus cannot be reached or the name is taken. Window thread.
    bool Start(const std::string& busAddress, std::string* error);
    // Gives the name and the object up. Window thread.
    void Stop();
    bool Running() const;

    // Emits PublicIpChanged, then PropertiesChanged for what changed with it.
    // Window thread.
    void PublicIpShown(const std::string& ip, const std::string& location);
    // Emits PropertiesChanged for the properties whose values differ from the
    // ones last announced. Window thread.
    void AnnounceChanges();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tamsor::platform
