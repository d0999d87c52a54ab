#pragma once
// Hanging up and telling whether Tamsor's tunnel is up. Both look only at
// connections of Tamsor's own entry: a VPN that another program dialled is never
// counted as ours and never hung up.
#include <string>

#include "platform/remote_access/remote_access.h"
#include "vpn/dialer_state.h"

namespace tamsor::vpn {

// Hangs up at most one connection: the first listed one that bears `entryName`.
// An empty name stands for the entry of the last dial, and before any dial of
// this run for Tamsor's own entry (a tunnel left from an earlier run). Nothing is
// reported.
void HangUp(platform::RemoteAccess& remoteAccess, const DialerState& state,
            const std::string& entryName);

// True when a connection of Tamsor's own entry is listed, whatever its state;
// false when there is none or the list cannot be had.
bool IsVpnConnected(platform::RemoteAccess& remoteAccess);

}  // namespace tamsor::vpn
