#pragma once
// What the connection panel tells about the public address it holds, for the IP
// history and the new-IP check. Each runs on the window thread; any may be empty.
#include <functional>
#include <string>

namespace tamsor::vpn {

// An address the public-IP report showed, with the connect it came from.
struct ShownAddress {
    std::string ip;
    std::string location;
    std::string host;      // the server host that connect dialled
    std::string protocol;  // and its protocol
    // The connect was the dial of a redial: switch IP, or a scheduled or
    // automatic reconnect.
    bool byRedial = false;
};

struct AddressEvents {
    // The address held so far has ended: a new dial starts, or the user's
    // disconnect took the tunnel down.
    std::function<void()> ended;
    // Whether the address stands: false when it was rejected (a repeat that the
    // new-IP check redials away from), which nobody else is then told of.
    std::function<bool(const ShownAddress&)> shown;
};

}  // namespace tamsor::vpn
