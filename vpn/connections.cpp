#include "vpn/connections.h"

#include "platform/system/ascii_case.h"

namespace tamsor::vpn {

namespace {
bool IsVpnDevice(const std::string& deviceType) {
    return platform::EqualIgnoringAsciiCase(deviceType, "vpn");
}
}  // namespace

void HangUp(platform::RemoteAccess& remoteAccess, const DialerState& state,
            const std::string& entryName) {
    const std::string name = entryName.empty() ? state.lastEntryName : entryName;
    std::vector<platform::ConnectionInfo> connections;
    if (remoteAccess.ListConnections(connections, kConnectionRoom) != 0) {
        return;
    }
    for (const platform::ConnectionInfo& connection : connections) {
        if (connection.entryName == name || IsVpnDevice(connection.deviceType)) {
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
                       [](const platform::ConnectionInfo& c) { return IsVpnDevice(c.deviceType); });
}

}  // namespace tamsor::vpn
