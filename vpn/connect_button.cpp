#include "vpn/connect_button.h"

#include "vpn/connections.h"

namespace tamsor::vpn {

void RefreshConnectButton(platform::RemoteAccess& remoteAccess, toolkit::ImageButton& button,
                          const ConnectButtonFaces& faces) {
    if (IsVpnConnected(remoteAccess)) {
        button.SetTag(kDisconnectTag);
        button.SetPictures(faces.connected);
    } else {
        button.SetTag(kConnectTag);
        button.SetPictures(faces.notConnected);
    }
}

}  // namespace tamsor::vpn
