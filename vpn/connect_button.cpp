/*
 * Sets the connect button from QueryTunnel's answer: kDisconnectTag and the connected pictures
 * only when the tunnel is Up, and kConnectTag with the other pictures otherwise. It then returns
 * that state.
 */
#include "vpn/connect_button.h"

namespace tamsor::vpn {

TunnelState RefreshConnectButton(platform::RemoteAccess& remoteAccess, toolkit::ImageButton& button,
                                 const ConnectButtonFaces& faces) {
    const TunnelState tunnel = QueryTunnel(remoteAccess);
    if (tunnel == TunnelState::Up) {
        button.SetTag(kDisconnectTag);
        button.SetPictures(faces.connected);
    } else {
        button.SetTag(kConnectTag);
        button.SetPictures(faces.notConnected);
    }
    return tunnel;
}

}  // namespace tamsor::vpn
