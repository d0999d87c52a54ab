#include "app/tray_state.h"

#include "app/tray_texts.h"
#include "platform/internet/ip_address.h"
#include "vpn/connect_button.h"
#include "vpn/dial_state_text.h"

namespace tamsor::app {

TrayState TrayStateOf(const ShownTunnel& shown) {
    if (shown.dialing) {
        return TrayState::Connecting;
    }
    // A failed attempt may stay listed (the button offers its hang-up): the
    // status tells it from a tunnel.
    if (shown.connectTag == vpn::kDisconnectTag &&
        vpn::VerdictOf(shown.status) != vpn::DialVerdict::Failed) {
        return TrayState::Connected;
    }
    // Between two attempts of the automatic reconnect the tunnel is on its way
    // back, as during a dial.
    if (shown.retryWaiting && !shown.adapterCut) {
        return TrayState::Connecting;
    }
    // Cut off until the user restores the adapter, whatever was tried meanwhile.
    return shown.adapterCut ? TrayState::CutOff : TrayState::Disconnected;
}

std::string TrayTipOf(TrayState state, const std::string& addressLabel) {
    std::string tip = std::string(tray_texts::kTipHead) + " - ";
    switch (state) {
        case TrayState::Connecting:
            return tip + tray_texts::kConnectingTip;
        case TrayState::Connected:
            tip += tray_texts::kConnectedTip;
            // The label reads a query under way or failed until an address shows.
            return platform::IsIpAddress(addressLabel) ? tip + " " + addressLabel : tip;
        case TrayState::CutOff:
            return tip + tray_texts::kCutOffTip;
        case TrayState::Disconnected:
            break;
    }
    return tip + tray_texts::kDisconnectedTip;
}

std::string TrayPictureOf(TrayState state) {
    switch (state) {
        case TrayState::Connecting:
            return "tray_connecting";
        case TrayState::Connected:
            return "tray_connected";
        case TrayState::CutOff:
            return "tray_cut_off";
        case TrayState::Disconnected:
            break;
    }
    return "tray_disconnected";
}

}  // namespace tamsor::app
