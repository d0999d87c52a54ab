#pragma once
// The face of the connect button follows the live connection state.
#include "platform/remote_access/remote_access.h"
#include "platform/toolkit/image_button.h"
#include "vpn/connections.h"

namespace tamsor::vpn {

inline constexpr const char* kConnectTag = "连接";
inline constexpr const char* kDisconnectTag = "断开";

struct ConnectButtonFaces {
    toolkit::ImageButton::Pictures connected;     // the tunnel is up: a click hangs up
    toolkit::ImageButton::Pictures notConnected;  // nothing is up: a click dials
};

// Sets the button's tag and pictures from the dialer's list: the hang-up's face
// only for a tunnel listed. Returns what the list said.
TunnelState RefreshConnectButton(platform::RemoteAccess& remoteAccess, toolkit::ImageButton& button,
                                 const ConnectButtonFaces& faces);

}  // namespace tamsor::vpn
