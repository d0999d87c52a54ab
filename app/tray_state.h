#pragma once
// What the tray icon shows of the tunnel, taken from what the main window
// shows: a dial waiting, the connect button's tag, the status and address
// labels, and the kill-switch's cut adapter.
#include <string>

namespace tamsor::app {

enum class TrayState { Disconnected, Connecting, Connected, CutOff };

struct ShownTunnel {
    bool dialing = false;
    std::string connectTag;   // 超级按钮_连接's tag
    std::string status;       // 透明标签_连接状态
    bool adapterCut = false;  // the kill-switch disabled the adapter
    // The automatic reconnect waits to try again after a failed redial.
    bool retryWaiting = false;
};

TrayState TrayStateOf(const ShownTunnel& shown);
// "Tamsor - <state>", with the address when connected and the address label
// (透明标签_当前IP) holds one.
std::string TrayTipOf(TrayState state, const std::string& addressLabel);
// The picture of the icon in that state.
std::string TrayPictureOf(TrayState state);

}  // namespace tamsor::app
