#include "vpn/protocol_profile.h"

namespace tamsor::vpn {

namespace {

// Entry options: remote default gateway, software compression, secure local
// files, PAP, SPAP, preview user and password, dialing progress, CHAP, MS-CHAP
// and MS-CHAP v2.
constexpr uint32_t kEntryOptions = 0x3D0D0210;
// Secure file and print, secure client for MS networks, no multilink, no stored
// dialer credentials, Internet, no NetBIOS over IP; the pre-shared-key flag is off.
constexpr uint32_t kEntryOptions2 = 0x6F;
constexpr uint32_t kNetProtocolIp = 4;
constexpr uint32_t kFramingPpp = 1;
constexpr uint32_t kDialAll = 1;
constexpr uint32_t kEntryTypeVpn = 2;
constexpr uint32_t kEncryptionOptional = 3;

}  // namespace

ProtocolProfile ProfileFor(const std::string& protocol, const std::string& host) {
    if (protocol == "PPTP") {
        return {host, kStrategyPptpOnly};
    }
    if (protocol == "L2TP") {
        return {host, kStrategyL2tpOnly};
    }
    if (protocol == "SSTP") {
        return {host + kSstpPortSuffix, kStrategySstpOnly};
    }
    return {};
}

std::string DeviceNameFor(uint32_t vpnStrategy) {
    switch (vpnStrategy) {
        case kStrategyPptpOnly:
            return "WAN Miniport (PPTP)";
        case kStrategyL2tpOnly:
            return "WAN Miniport (L2TP)";
        case kStrategySstpOnly:
            return "WAN Miniport (SSTP)";
        default:
            return {};
    }
}

platform::VpnEntry MakeVpnEntry(const std::string& serverAddress, uint32_t vpnStrategy) {
    platform::VpnEntry entry;
    entry.options = kEntryOptions;
    entry.options2 = kEntryOptions2;
    entry.serverAddress = serverAddress;
    entry.netProtocols = kNetProtocolIp;
    entry.framingProtocol = kFramingPpp;
    entry.deviceType = "vpn";
    entry.deviceName = DeviceNameFor(vpnStrategy);
    entry.dialMode = kDialAll;
    entry.dialExtraPercent = 75;
    entry.dialExtraSampleSeconds = 120;
    entry.hangUpExtraPercent = 10;
    entry.hangUpExtraSampleSeconds = 120;
    entry.idleDisconnectSeconds = 0;
    entry.type = kEntryTypeVpn;
    entry.encryptionType = kEncryptionOptional;
    entry.vpnStrategy = vpnStrategy;
    entry.redialCount = 0;
    entry.redialPause = 1;
    return entry;
}

}  // namespace tamsor::vpn
