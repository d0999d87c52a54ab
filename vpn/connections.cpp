#include "vpn/connections.h"

#include <algorithm>

namespace tamsor::vpn {

void HangUp(platform::RemoteAccess& remoteAccess, const DialerState& state,
            const std::string& entryName) {
    std::string name = entryName.empty() ? state.lastEntryName : entryName;
    if (name.empty()) {
        name = kEntryName;
    }
    std::vector<platform::ConnectionInfo> connections;
    if (remoteAccess.ListConnections(connections, kConnectionRoom) != 0) {
        return;
    }
    for (const platform::ConnectionInfo& connection : connections) {
        if (connection.entryName == name) {
            remoteAccess.HangUp(connection.handle);
            return;
        }
    }
}

bool IsVpnConnected(platform::RemoteAccess& remoteAccess) {
    std::vector<platform::ConnectionInfo> connections;
    if (remoteAccess.ListConnections(connections, kConnectionRoom) != 0) {
        return false;
    }
    return std::any_of(connections.begin(), connections.end(),
                       [](const platform::ConnectionInfo& c) { return c.entryName == kEntryName; });
}

}  // namespace tamsor::vpn
