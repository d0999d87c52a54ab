#include "platform/remote_access/networkmanager/nm_dial_progress.h"

#include "platform/remote_access/networkmanager/nm_errors.h"

namespace tamsor::platform::nm {

DialNotification DialProgress::Start() {
    lastState_ = kDialOpenPort;
    return {kDialOpenPort, 0};
}

std::optional<DialNotification> DialProgress::OnVpnState(uint32_t state, uint32_t reason) {
    if (finished_) {
        return std::nullopt;
    }
    switch (state) {
        case kVpnStatePrepare:
            return Report(kDialOpenPort);
        case kVpnStateNeedAuth:
            return Report(kDialAuthenticate);
        case kVpnStateConnect:
            return Report(kDialConnectDevice);
        case kVpnStateIpConfigGet:
            return Report(kDialAuthenticated);
        case kVpnStateActivated:
            finished_ = true;
            return DialNotification{kDialConnected, 0};
        case kVpnStateFailed:
        case kVpnStateDisconnected:
            // Which of the two ends a failure depends on timing; before ACTIVATED
            // both are a failed dial.
            return Fail(CodeForReason(reason));
        default:
            return std::nullopt;
    }
}

std::optional<DialNotification> DialProgress::OnActiveState(uint32_t state, uint32_t reason) {
    // The VPN's own signal follows with the same or a sharper reason; this one
    // decides only when it names a reason of its own.
    if (finished_ || state != kActiveDeactivated || reason <= 1) {
        return std::nullopt;
    }
    return Fail(CodeForReason(reason));
}

std::optional<DialNotification> DialProgress::OnServiceLost() {
    if (finished_) {
        return std::nullopt;
    }
    return Fail(kNetworkManagerUnreachable);
}

std::optional<DialNotification> DialProgress::Report(uint32_t dialState) {
    if (lastState_ == dialState) {
        return std::nullopt;
    }
    lastState_ = dialState;
    return DialNotification{dialState, 0};
}

std::optional<DialNotification> DialProgress::Fail(uint32_t code) {
    finished_ = true;
    return DialNotification{kDialDisconnected, code};
}

}  // namespace tamsor::platform::nm
