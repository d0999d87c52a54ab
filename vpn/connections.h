#pragma once
// Hanging up and telling whether a VPN connection is up.
#include <string>

#include "platform/remote_access/remote_access.h"
#include "vpn/dialer_state.h"

namespace tamsor::vpn {

// Hangs up at most one connection: the first listed one that bears `entryName`
// or whose device type is "vpn". An empty name stands for the entry of the last
// dial. Nothing is reported.
void HangUp(platform::RemoteAccess& remoteAccess, const DialerState& state,
            const std::string& entryName);

// True when any listed connection has the device type "vpn", whatever its name
// or state; false when there is none or the list cannot be had.
bool IsVpnConnected(platform::RemoteAccess& remoteAccess);

}  // namespace tamsor::vpn
