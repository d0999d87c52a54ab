/*
 * Applies the shared abnormal-drop test. The window's own texts are checked first, and because of
 * the short-circuit the connection listing is asked for only when they claim a tunnel.
 */
#include "supervision/abnormal_drop.h"

#include "platform/toolkit/image_button.h"
#include "platform/toolkit/transparent_label.h"
#include "vpn/connect_button.h"
#include "vpn/connections.h"

namespace tamsor::supervision {

bool WindowShowsTunnelUp(const std::string& connectButtonTag, const std::string& statusText) {
    // Either sign is enough. For example, a tag of "断开" with any status text still counts as up.
    return connectButtonTag == vpn::kDisconnectTag || statusText == kConnectedStatus;
}

bool IsAbnormalDrop(platform::RemoteAccess& remoteAccess, const toolkit::ImageButton& connectButton,
                    const toolkit::TransparentLabel& statusLabel) {
    return WindowShowsTunnelUp(connectButton.Tag(), statusLabel.Text()) &&
           !vpn::IsVpnConnected(remoteAccess);
}

}  // namespace tamsor::supervision
