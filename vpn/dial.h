#pragma once
// One dial: write the entry, start dialing, wait for the outcome while the
// window keeps working.
#include <cstdint>
#include <string>

#include "platform/remote_access/remote_access.h"
#include "vpn/dialer_state.h"

namespace tamsor::vpn {

inline constexpr int kDialPolls = 5000;
inline constexpr int kDialPollMs = 20;

struct DialRequest {
    std::string entryName;  // empty: "虚拟专用网络"
    std::string serverAddress;
    std::string userName;
    std::string password;
    uint32_t vpnStrategy = 0;
    bool blockIpv6Leak = true;  // see VpnEntry
};

enum class DialResult { EntryNotWritten, StartRefused, Connected, Failed, TimedOut };

// Hangs up the entry's connection, resets the phonebook at the first dial of the
// entry in this run, writes the entry and dials it with `onProgress` as the
// notification handler. Then polls the dial status up to 5000 times, pausing
// 20 ms between polls with `pause`, until it reads as connected or failed.
// Neither a failure nor a time-out hangs up; a refused start hangs up the attempt.
// Callers read IsVpnConnected afterwards; the result serves tests and logs.
DialResult Dial(platform::RemoteAccess& remoteAccess, DialerState& state,
                const DialRequest& request, platform::DialProgressCallback onProgress,
                const Pause& pause);

}  // namespace tamsor::vpn
