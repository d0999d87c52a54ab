/*
 * Shows a delayed status notice while the tunnel phase stays Unknown. Entering Unknown arms the
 * timer for kTunnelUnknownNoticeMs, and any other phase disarms it. The tick writes the notice
 * only if the phase is still Unknown.
 */
#include "vpn/unknown_tunnel_notice.h"

#include "vpn/dialer_texts.h"

namespace tamsor::vpn {

UnknownTunnelNotice::UnknownTunnelNotice(Connection& tunnel, toolkit::TransparentLabel* status,
                                         platform::Clock& clock)
    : tunnel_(tunnel), status_(status), lasting_(this, "tunnelUnknownNotice", clock) {
    connect(&lasting_, &toolkit::Timer::tick, this, [this] {
        // Period 0 is how OnPhase disarms the timer; doing it here makes each armed wait give one
        // notice.
        lasting_.SetPeriod(0);
        if (tunnel_.Phase() == TunnelPhase::Unknown) {
            status_->SetText(kTunnelUnknownText);
        }
    });
    tunnel.AddListener([this](TunnelPhase before, TunnelPhase now) { OnPhase(before, now); });
}

void UnknownTunnelNotice::OnPhase(TunnelPhase before, TunnelPhase now) {
    if (now == TunnelPhase::Unknown) {
        lasting_.SetPeriod(kTunnelUnknownNoticeMs);
        return;
    }
    // Any phase other than Unknown cancels a notice still pending.
    lasting_.SetPeriod(0);
    // Only the notice's own text is taken back: anything written since is newer.
    if (before == TunnelPhase::Unknown && now == TunnelPhase::Up &&
        status_->Text() == kTunnelUnknownText) {
        status_->SetText(kConnectedText);
    }
}

}  // namespace tamsor::vpn
