#pragma once
// Turns one VPN activation's state signals into the dialer's progress
// notifications: NetworkManager's VPN states become the dial states of the
// remote-access interface, and an end before ACTIVATED becomes an error
// notification whose code comes from the reason. After the connected (or failed)
// notification the dial is over and nothing more is reported: a later drop shows
// only as the connection leaving the list.
#include <cstdint>
#include <optional>

namespace tamsor::platform::nm {

// Dial states of the remote-access interface that a VPN activation passes.
inline constexpr uint32_t kDialOpenPort = 0;
inline constexpr uint32_t kDialConnectDevice = 2;
inline constexpr uint32_t kDialAuthenticate = 5;
// Getting the tunnel's addresses comes after the authentication: the dial state
// whose text says the account passed (the state named after the projection phase
// has no text the window may show).
inline constexpr uint32_t kDialAuthenticated = 12;
inline constexpr uint32_t kDialConnected = 0x2000;
inline constexpr uint32_t kDialDisconnected = 0x2001;

// NMVpnConnectionState and NMActiveConnectionState values used here.
inline constexpr uint32_t kVpnStatePrepare = 1;
inline constexpr uint32_t kVpnStateNeedAuth = 2;
inline constexpr uint32_t kVpnStateConnect = 3;
inline constexpr uint32_t kVpnStateIpConfigGet = 4;
inline constexpr uint32_t kVpnStateActivated = 5;
inline constexpr uint32_t kVpnStateFailed = 6;
inline constexpr uint32_t kVpnStateDisconnected = 7;
inline constexpr uint32_t kActiveDeactivated = 4;

struct DialNotification {
    uint32_t state = 0;
    uint32_t error = 0;
    bool operator==(const DialNotification&) const = default;
};

class DialProgress {
public:
    // The activation was accepted: the VPN is in PREPARE, which NetworkManager
    // does not signal.
    DialNotification Start();
    std::optional<DialNotification> OnVpnState(uint32_t state, uint32_t reason);
    std::optional<DialNotification> OnActiveState(uint32_t state, uint32_t reason);
    // NetworkManager left the bus while the dial was under way.
    std::optional<DialNotification> OnServiceLost();
    bool Finished() const { return finished_; }

private:
    std::optional<DialNotification> Report(uint32_t dialState);
    std::optional<DialNotification> Fail(uint32_t code);

    bool finished_ = false;
    std::optional<uint32_t> lastState_;
};

}  // namespace tamsor::platform::nm
