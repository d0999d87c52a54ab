#pragma once
// The NetworkManager VPN profile that stands for a phonebook entry: which plug-in,
// which of its data keys, and the settings that keep it private to one user and
// make the tunnel the default route. Plain data, so that the mapping is tested
// without a bus.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/remote_access/remote_access.h"

namespace tamsor::platform::nm {

inline constexpr uint32_t kStrategyPptp = 1;
inline constexpr uint32_t kStrategyL2tp = 3;
inline constexpr uint32_t kStrategySstp = 5;
inline constexpr uint32_t kOptionRemoteDefaultGateway = 0x10;
// The tunnel's DNS servers answer every name while it is up: with a negative
// priority NetworkManager leaves out the servers of every connection whose
// priority is greater (all others; their defaults are 50 and 100), so no name
// query goes out beside the tunnel.
inline constexpr int32_t kTunnelDnsPriority = -50;

// A route of the profile that sends nothing anywhere: the destination prefix and
// the route type NetworkManager knows it by.
struct HeldRoute {
    std::string_view destination;
    uint32_t prefix;
    std::string_view type;
};

// IPv6 held inside the tunnel, which carries IPv4 only. The two halves of the
// address space are more specific than any default route, whatever its metric or
// device, while every route the local networks need (an on-link prefix,
// link-local, multicast) is more specific still and keeps working. "unreachable"
// rather than "blackhole": a program trying IPv6 fails at once with "no route to
// host" (a blackhole gives EINVAL) and falls back to IPv4, which the tunnel
// carries. They are routes of the VPN profile, so NetworkManager adds them with
// the tunnel and removes them with it, however the tunnel ends; it applies them
// although the profile's IPv6 method is "ignore".
inline constexpr std::array<HeldRoute, 2> kIpv6HeldRoutes{
    {{"::", 1, "unreachable"}, {"8000::", 1, "unreachable"}}};

struct Profile {
    std::string id;
    std::string uuid;
    std::string permission;  // "user:<name>:", the one user who may see and use it
    std::string serviceType;
    std::map<std::string, std::string> data;
    std::map<std::string, std::string> secrets;
    bool neverDefault = false;
    bool holdIpv6 = false;  // carries kIpv6HeldRoutes
};

// The profile of `entry` for the local user `userName`, or nullopt when the entry
// names no protocol of ours or a server address the protocol cannot take. With
// `dial`, the account goes into the data and the password into the secrets
// (flag "0": NetworkManager holds it; a profile kept in memory keeps it in memory).
std::optional<Profile> MakeProfile(const std::string& entryName, const VpnEntry& entry,
                                   const std::string& userName, const DialParams* dial = nullptr);

// The fixed identity of the profile of `entryName` for `userName`: the same in
// every run, so a later run finds (and may delete) exactly its own profile.
std::string ProfileUuid(const std::string& entryName, const std::string& userName);

// The entry name a phonebook path holds: its file name without ".pbk".
std::string EntryNameOfPhonebook(const std::string& phonebookPath);

}  // namespace tamsor::platform::nm
