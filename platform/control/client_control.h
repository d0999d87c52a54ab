#pragma once
// What scripts may ask of the running program over the session bus: the three
// actions of the main window's buttons and a look at its state. The program
// implements it; the bus service (client_bus_service.h) serves it.
#include <optional>
#include <string>

namespace tamsor::platform {

// What the window shows, as scripts read it.
struct ClientStatus {
    // "signed-out", "connecting", "connected" or "disconnected".
    std::string state;
    std::string publicIp;  // empty until the report shows an address
    std::string location;
    std::string line;      // the chosen line's server host
    std::string protocol;  // "PPTP", "L2TP" or "SSTP"
};

enum class ClientAction { SwitchIp, Connect, Disconnect };

// Why an action was not started.
enum class ClientRefusal {
    NotSignedIn,       // the main window is not open
    Busy,              // a dial is waiting, or another action has not run yet
    NoLine,            // no line is chosen
    AlreadyConnected,  // Connect while the tunnel is up
    NotConnected,      // Disconnect while nothing is up
};

class ClientControl {
public:
    virtual ~ClientControl() = default;
    // Checks that `action` may start now and, when it may, queues it on the
    // window thread and returns at once: the caller never waits for the dial.
    // Window thread.
    virtual std::optional<ClientRefusal> Start(ClientAction action) = 0;
    // Window thread.
    virtual ClientStatus Status() = 0;
};

}  // namespace tamsor::platform
