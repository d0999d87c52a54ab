#pragma once
// What a protocol choice means to the dialer: the server address to dial, the VPN
// strategy and the device, and the phonebook entry built from them.
#include <cstdint>
#include <string>

#include "platform/remote_access/remote_access.h"

namespace tamsor::vpn {

inline constexpr uint32_t kStrategyDefault = 0;
inline constexpr uint32_t kStrategyPptpOnly = 1;
inline constexpr uint32_t kStrategyL2tpOnly = 3;
inline constexpr uint32_t kStrategySstpOnly = 5;

// The service's SSTP servers listen on 4433, not on the protocol's usual 443.
inline constexpr const char* kSstpPortSuffix = ":4433";

struct ProtocolProfile {
    std::string serverAddress;
    uint32_t vpnStrategy = kStrategyDefault;
};

// "PPTP" and "L2TP" dial the bare host, "SSTP" the host with ":4433"; any other
// text gives an empty address and the default strategy.
ProtocolProfile ProfileFor(const std::string& protocol, const std::string& host);

// The dialer's device of a strategy: "WAN Miniport (PPTP)", "(L2TP)", "(SSTP)";
// empty for the default strategy.
std::string DeviceNameFor(uint32_t vpnStrategy);

// The phonebook entry of a VPN dial: the tunnel takes the default route, no fixed
// addresses, the user's own account as credentials (no pre-shared key).
platform::VpnEntry MakeVpnEntry(const std::string& serverAddress, uint32_t vpnStrategy);

}  // namespace tamsor::vpn
