#pragma once
// The operating system's remote-access dialer: phonebook entries, dialing with
// progress notifications, the list of connections, hang-up and error texts.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tamsor::platform {

// The properties of a phonebook entry, named after the dialer's own record.
struct VpnEntry {
    uint32_t options = 0;
    uint32_t options2 = 0;
    std::string serverAddress;  // "host" or "host:port"
    uint32_t netProtocols = 0;
    uint32_t framingProtocol = 0;
    std::string deviceType;
    std::string deviceName;
    uint32_t dialMode = 0;
    uint32_t dialExtraPercent = 0;
    uint32_t dialExtraSampleSeconds = 0;
    uint32_t hangUpExtraPercent = 0;
    uint32_t hangUpExtraSampleSeconds = 0;
    uint32_t idleDisconnectSeconds = 0;
    uint32_t type = 0;
    uint32_t encryptionType = 0;
    uint32_t vpnStrategy = 0;
    uint32_t redialCount = 0;
    uint32_t redialPause = 0;
    // While the tunnel is up, no IPv6 packet may leave beside it: our tunnels
    // carry IPv4 only, so the back end makes every IPv6 destination outside the
    // local networks unreachable for as long as the connection lasts.
    bool blockIpv6Leak = false;
};

struct DialParams {
    std::string entryName;
    std::string phoneNumber;  // empty: the entry's own server address
    std::string userName;
    std::string password;
    std::string domain;
};

using ConnectionHandle = uint64_t;  // 0 is no connection

struct ConnectionInfo {
    ConnectionHandle handle = 0;
    std::string entryName;
    std::string deviceType;
    std::string deviceName;
};

// Called on a thread of the dialer: message number, connection state, error code.
using DialProgressCallback = std::function<void(uint32_t message, uint32_t state, uint32_t error)>;

class RemoteAccess {
public:
    virtual ~RemoteAccess() = default;

    // The folder that holds the user's phonebook files, ending in a separator.
    virtual std::string PhonebookFolder() = 0;
    // Removes a phonebook file; the result is not acted on.
    virtual void DeletePhonebook(const std::string& path) = 0;
    // 0: the entry now exists with these properties; otherwise an error code.
    virtual uint32_t WriteEntry(const std::string& phonebook, const std::string& entryName,
                                const VpnEntry& entry) = 0;
    // 0: dialing started and progress follows through `progress`; otherwise an error code.
    virtual uint32_t Dial(const std::string& phonebook, const DialParams& params,
                          DialProgressCallback progress, ConnectionHandle& handle) = 0;
    // 0 and the connections, at most `room` of them; non-zero on failure (also
    // when there are more than `room`).
    virtual uint32_t ListConnections(std::vector<ConnectionInfo>& connections, size_t room) = 0;
    virtual void HangUp(ConnectionHandle handle) = 0;
    virtual std::string ErrorText(uint32_t code) = 0;

    // `changed` is called, on any thread, whenever the connections may have
    // changed: a tunnel came up, fell or was hung up, or the dialer's service
    // went away. Only a hint to look again; the list stays the truth. Once this
    // returns, the previous function is no longer called. A dialer that cannot
    // tell never calls it.
    virtual void SetConnectionsChanged(std::function<void()> changed) { (void)changed; }
};

}  // namespace tamsor::platform
