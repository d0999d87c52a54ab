// The connection monitor's side of the panel: the abnormal-drop test, the redial
// sequence, the switch-IP button and a drop a watcher has handled.
#include "vpn/connection_panel.h"
#include "vpn/connections.h"
#include "vpn/dialer_texts.h"
#include "vpn/pause.h"

namespace tamsor::vpn {

bool ConnectionPanel::IsAbnormalDrop() {
    const bool shownUp = ShowsTunnelUp();
    const TunnelState listed = QueryTunnel(services_.remoteAccess);
    // A dialer that cannot be asked says nothing of the tunnel: acting on it
    // would cut the user's adapter or redial a tunnel that may well be up.
    tunnel_.Heard(listed == TunnelState::Up, listed != TunnelState::Unknown);
    return shownUp && listed == TunnelState::Down;
}

void ConnectionPanel::Redial() {
    // A redial in the middle of a waiting dial, a click or another redial would
    // hang up what they do and nest a second dial inside the first.
    if (Busy()) {
        return;
    }
    const BusyMark busy(busy_);
    tunnel_.MoveTo(TunnelPhase::HangingUp);
    HangUp(services_.remoteAccess, services_.state, "");
    PauseFor(services_.state, 10);
    RefreshConnectButton();
    PauseFor(services_.state, 10);
    redialing_ = true;
    ConnectButtonClicked();
    redialing_ = false;
    // A button that offered neither action leaves the hang-up's outcome to the list.
    if (tunnel_.Phase() == TunnelPhase::HangingUp) {
        tunnel_.MoveTo(IsVpnConnected(services_.remoteAccess) ? TunnelPhase::Up
                                                              : TunnelPhase::Idle);
    }
}

void ConnectionPanel::SwitchIpClicked() {
    if (services_.state.dialing) {
        return;
    }
    controls_.currentIp->SetText(kSwitching);
    controls_.location->SetText(kSwitching);
    controls_.status->SetText(kSwitching);
    Redial();
}

void ConnectionPanel::ShowDrop() {
    report_.Stop();
    controls_.status->SetText(kDroppedText);
    controls_.currentIp->SetText(kNoAddress);
    controls_.location->SetText(kNoAddress);
    RefreshConnectButton();
    Alert(kDroppedText);
    DropHandled();
}

void ConnectionPanel::DropHandled() {
    tunnel_.MoveTo(TunnelPhase::Dropped);
    if (services_.addressEvents.ended) {
        services_.addressEvents.ended();
    }
    TellChanged();
}

}  // namespace tamsor::vpn
