#include "vpn/connection.h"

namespace tamsor::vpn {

const char* PhaseName(TunnelPhase phase) {
    switch (phase) {
        case TunnelPhase::Idle:
            return "idle";
        case TunnelPhase::Dialing:
            return "dialing";
        case TunnelPhase::Up:
            return "up";
        case TunnelPhase::Dropped:
            return "dropped";
        case TunnelPhase::HangingUp:
            return "hanging-up";
        case TunnelPhase::Unknown:
            return "unknown";
    }
    return "unknown";
}

void Connection::MoveTo(TunnelPhase next) {
    if (next == phase_) {
        return;
    }
    const TunnelPhase before = phase_;
    phase_ = next;
    // A listener may add another (a window made on the change): index, not iterate.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        listeners_[i](before, next);
    }
}

void Connection::Heard(bool listed, bool known) {
    if (phase_ == TunnelPhase::Dialing || phase_ == TunnelPhase::HangingUp) {
        return;
    }
    if (!known) {
        if (phase_ == TunnelPhase::Up) {
            MoveTo(TunnelPhase::Unknown);
        }
        return;
    }
    if (listed) {
        MoveTo(TunnelPhase::Up);
    } else if (phase_ == TunnelPhase::Unknown) {
        // Back from not knowing, with the tunnel gone: it is shown up until a
        // watcher handles the drop, as it was before the dialer went quiet.
        MoveTo(TunnelPhase::Up);
    }
}

}  // namespace tamsor::vpn
