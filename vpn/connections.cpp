/*
 * Each function reads the dialer's connection list and matches connections by entry name. HangUp
 * resolves which name to look for and hangs up the first match. QueryTunnel turns the list into
 * Up, Down or Unknown, and IsVpnConnected treats Unknown as false.
 */
#include "vpn/connections.h"

#include <algorithm>

namespace tamsor::vpn {

void HangUp(platform::RemoteAccess& remoteAccess, const DialerState& state,
            const std::string& entryName) {
    // An explicit name wins, then the last dial's entry, then kEntryName when both are empty.
    std::string name = entryName.empty() ? state.lastEntryName : entryName;
    if (name.empty()) {
        name = kEntryName;
    }
    std::vector<platform::ConnectionInfo> connections;
    // A list that cannot be had leaves everything up and tells no one.
    if (remoteAccess.ListConnections(connections, kConnectionRoom) != 0) {
        return;
    }
    for (const platform::ConnectionInfo& connection : connections) {
        if (connection.entryName == name) {
            // Returning here leaves any later connection with the same name up.
            remoteAccess.HangUp(connection.handle);
            return;
        }
    }
}

void ClearEarlierRun(platform::RemoteAccess& remoteAccess, const DialerState& state) {
    HangUp(remoteAccess, state, "");
    remoteAccess.DeletePhonebook(remoteAccess.PhonebookFolder() + kEntryName + ".pbk");
}

TunnelState QueryTunnel(platform::RemoteAccess& remoteAccess) {
    std::vector<platform::ConnectionInfo> connections;
    if (remoteAccess.ListConnections(connections, kConnectionRoom) != 0) {
        return TunnelState::Unknown;
    }
    // Only kEntryName is checked, not state.lastEntryName, so a dial made under another entry name
    // reads as Down.
    const bool listed =
        std::any_of(connections.begin(), connections.end(),
                    [](const platform::ConnectionInfo& c) { return c.entryName == kEntryName; });
    return listed ? TunnelState::Up : TunnelState::Down;
}

bool IsVpnConnected(platform::RemoteAccess& remoteAccess) {
    return QueryTunnel(remoteAccess) == TunnelState::Up;
}

}  // namespace tamsor::vpn
