#pragma once
// What scripts may ask of the running program over the session bus: the three
// actions of the main window's buttons and a look at its state. The program
// implements it; the bus service (client_bus_service.h) serves it.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

// A line of the current catalogue with the latency measured for its host.
struct ClientLine {
    std::string province;
    std::string city;
    std::string isp;
    std::string status;  // the status word the list shows
    std::string host;
    std::uint16_t port = 0;  // the port the figure was measured on; 0: not measured
    bool measured = false;   // a probe of the host has ended
    bool answered = false;   // ... and the host answered in latencyMicroseconds
    std::int64_t latencyMicroseconds = 0;
};

enum class ClientAction { SwitchIp, Connect, Disconnect };

// Why an action was not started.
enum class ClientRefusal {
    NotSignedIn,       // the main window is not open
    Busy,              // a dial is waiting, or another action has not run yet
    NoLine,            // no line is chosen
    AlreadyConnected,  // Connect while the tunnel is up
    NotConnected,      // Disconnect while nothing is up
    NotMeasured,       // this run measures no latency
    NoAnswer,          // no line (of the province asked for) has answered a probe yet
    BindRefused,       // the service refused to bind the static line chosen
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
    // The current catalogue's lines in catalogue order. Window thread.
    virtual std::variant<std::vector<ClientLine>, ClientRefusal> Lines() = 0;
    // Chooses the fastest line that answered (of those the province filter
    // `province` lists, when not empty) as a click on its row does, then starts a
    // Connect as Start does; returns the line chosen. Window thread.
    virtual std::variant<ClientLine, ClientRefusal> ConnectFastest(const std::string& province) = 0;
};

}  // namespace tamsor::platform
