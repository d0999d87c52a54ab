#pragma once
// The abnormal-drop test that the kill-switch watcher shares with the automatic
// reconnect: the window still shows the tunnel as up, yet no VPN connection is
// listed any more. A user's disconnect sets the button to "连接" and the status
// to "已断开" first, so it never counts.
#include <string>

#include "platform/remote_access/remote_access.h"

namespace tamsor::toolkit {
class ImageButton;
class TransparentLabel;
}  // namespace tamsor::toolkit

namespace tamsor::supervision {

inline constexpr const char* kConnectedStatus = "连接成功";

// The window believes the tunnel is up: the connect button's tag reads "断开" or
// the status label reads "连接成功", exactly.
bool WindowShowsTunnelUp(const std::string& connectButtonTag, const std::string& statusText);

bool IsAbnormalDrop(platform::RemoteAccess& remoteAccess, const toolkit::ImageButton& connectButton,
                    const toolkit::TransparentLabel& statusLabel);

}  // namespace tamsor::supervision
