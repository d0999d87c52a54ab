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

// At start-up: hangs up a tunnel or a dial of Tamsor's entry that an earlier run
// left behind (a run that was killed, perhaps in the middle of a dial, with the
// password still handed to the dialer) and removes the entry, which takes any
// password the dialer still holds for it along.
void ClearEarlierRun(platform::RemoteAccess& remoteAccess, const DialerState& state);

enum class TunnelState { Up, Down, Unknown };

// Up when a connection of Tamsor's own entry is listed, whatever its state; Down
// when the list holds none; Unknown when the list cannot be had (the dialer slow,
// restarting or stopped), which is no news of a drop.
TunnelState QueryTunnel(platform::RemoteAccess& remoteAccess);

// True when a connection of Tamsor's own entry is listed, whatever its state;
// false when there is none or the list cannot be had.
bool IsVpnConnected(platform::RemoteAccess& remoteAccess);

}  // namespace tamsor::vpn
