#pragma once
// The error codes of the NetworkManager dialer and their texts, written like the
// system's own dialer messages. NetworkManager tells only a reason number when a
// VPN fails (the plug-in's message stays in its log), and a D-Bus error name when
// it refuses a call; both become one of these codes.
#include <cstdint>
#include <string>
#include <string_view>

namespace tamsor::platform::nm {

enum ErrorCode : uint32_t {
    kAccessDenied = 5,                 // polkit or the bus refused the call
    kConnectionBusy = 602,             // the profile is already being activated
    kBufferTooSmall = 603,             // more connections than the caller has room for
    kEntryNotFound = 623,              // no profile of this entry (or it was removed)
    kDeviceDisconnected = 628,         // the base connection went down
    kServiceStopped = 629,             // the plug-in stopped (pppd ended)
    kUserDisconnected = 631,           // hung up by a user or a program
    kDeviceRealizeFailed = 633,        // the tunnel device could not be created
    kNoAnswer = 638,                   // NetworkManager did not answer in time
    kNoBaseConnection = 668,           // nothing is connected for the VPN to start from
    kDependencyFailed = 669,           // a connection the VPN depends on failed
    kDeviceRemoved = 670,              // the tunnel device disappeared
    kLoginFailed = 691,                // user name or password refused
    kNetworkManagerUnreachable = 711,  // NetworkManager (or the system bus) not running
    kConnectTimeout = 718,             // the VPN server did not answer in time
    kIpConfigInvalid = 720,            // the server's IP configuration was unusable
    kPptpPluginMissing = 781,
    kL2tpPluginMissing = 782,
    kSstpPluginMissing = 783,
    kPluginStartTimeout = 784,
    kPluginStartFailed = 785,
    kNoSecrets = 786,     // no password reached the plug-in
    kEntryInvalid = 787,  // the entry has no protocol or a malformed server
    kEntryRefused = 788,  // NetworkManager refused the profile
    kVpnFailed = 800,     // failed without a reason
};

// NMVpnConnectionStateReason / NMActiveConnectionStateReason (0-14 shared) to a code.
uint32_t CodeForReason(uint32_t reason);

// A D-Bus error name of a refused call to a code. `serviceType` is the VPN
// service the call was about, so a missing plug-in names its own package.
uint32_t CodeForDbusError(std::string_view errorName, std::string_view serviceType = {});

// The text of a code; a code of no table gets a generic text with its number.
std::string TextForCode(uint32_t code);

}  // namespace tamsor::platform::nm
