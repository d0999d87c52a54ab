#include "vpn/connection_panel.h"

#include <mutex>

#include "platform/toolkit/window_thread.h"
#include "vpn/connections.h"
#include "vpn/dial_state_text.h"
#include "vpn/dialer_texts.h"
#include "vpn/pause.h"
#include "vpn/protocol_profile.h"

namespace tamsor::vpn {

// Carries dial notifications from the dialer's threads, and from the window
// thread itself, to the window thread, all in the order they came. They travel
// through the toolkit's window-thread queue, a hand-over under a standard mutex
// (a queued Qt call would hide it from ThreadSanitizer). The dialer may call after
// the panel is gone (a notifier still running while the program ends), so the
// relay outlives the panel; once detached it drops what comes and what waits.
class ProgressRelay : public std::enable_shared_from_this<ProgressRelay> {
public:
    explicit ProgressRelay(QObject* target) : target_(target) {}

    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        if (target_ == nullptr) {
            return;
        }
        toolkit::PostToWindowThread(target_, [relay = weak_from_this(), work = std::move(work)] {
            if (const auto alive = relay.lock(); alive && alive->Attached()) {
                work();
            }
        });
    }
    void Detach() {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

private:
    bool Attached() {
        std::lock_guard lock(mutex_);
        return target_ != nullptr;
    }

    std::mutex mutex_;
    QObject* target_;
};

ConnectionPanel::ConnectionPanel(ConnectionControls controls, ConnectionServices services)
    : controls_(controls),
      services_(std::move(services)),
      report_({controls.currentIp, controls.location},
              {services_.internet, services_.client, services_.workers, services_.state}),
      relay_(std::make_shared<ProgressRelay>(controls.status)) {
    report_.SetShownHandler([this](const std::string& ip, const std::string& location) {
        // The new-IP check (and the history with it) decides first: an address it
        // rejects, starting another switch from here, is told to nobody else.
        if (!OnPublicIpShown(ip, location)) {
            return;
        }
        for (const ConnectionListener& listener : listeners_) {
            if (listener.publicIpShown) {
                listener.publicIpShown(ip, location);
            }
        }
    });
}

ConnectionPanel::~ConnectionPanel() {
    relay_->Detach();
}

void ConnectionPanel::TellChanged() {
    for (const ConnectionListener& listener : listeners_) {
        if (listener.changed) {
            listener.changed();
        }
    }
}

void ConnectionPanel::Alert(const std::string& status) {
    if (services_.alert) {
        services_.alert(status);
    }
}

bool ConnectionPanel::BlockIpv6Leak() const {
    return !services_.settings ||
           service::IsNotNo(services_.settings().Read(service::kBlockIpv6Leak));
}

void ConnectionPanel::RefreshConnectButton() {
    const TunnelState listed = vpn::RefreshConnectButton(services_.remoteAccess,
                                                         *controls_.connectButton, services_.faces);
    tunnel_.Heard(listed == TunnelState::Up, listed != TunnelState::Unknown);
}

void ConnectionPanel::ConnectButtonClicked() {
    // A click that reaches here through the waits of the one being handled (a
    // script's call, a queued click) is dropped: the first decides what happens.
    if (clicking_ > 0) {
        return;
    }
    const BusyMark clicking(clicking_);
    const BusyMark busy(busy_);
    const std::string tag = controls_.connectButton->Tag();
    if (tag == kConnectTag) {
        if (services_.state.dialing) {
            return;
        }
        const ProtocolProfile profile =
            ProfileFor(services_.values.protocol, services_.values.chosenServer);
        const ShownAddress dialled{
            {}, {}, services_.values.chosenServer, services_.values.protocol, redialing_};
        tunnel_.MoveTo(TunnelPhase::Dialing);
        if (services_.addressEvents.ended) {
            services_.addressEvents.ended();
        }
        controls_.currentIp->SetText(kConnecting);
        controls_.location->SetText(kConnecting);
        const Credentials credentials = services_.credentials();
        std::weak_ptr<ProgressRelay> relay = relay_;
        lastDial_ = Dial(
            services_.remoteAccess, services_.state,
            {kEntryName, profile.serverAddress, credentials.account, credentials.password,
             profile.vpnStrategy, BlockIpv6Leak()},
            [this, relay](uint32_t message, uint32_t state, uint32_t error) {
                (void)message;
                if (const auto alive = relay.lock()) {
                    alive->Post([this, state, error] { ApplyDialProgress(state, error); });
                }
            },
            [this](int ms) { PauseFor(services_.state, ms); });
        if (lastDial_ == DialResult::EntryNotWritten || lastDial_ == DialResult::StartRefused) {
            // A dial that never started sends no progress: say why here.
            controls_.status->SetText(services_.state.DialStatus());
        }
        const bool up = IsVpnConnected(services_.remoteAccess);
        tunnel_.MoveTo(up ? TunnelPhase::Up : TunnelPhase::Idle);
        if (up) {
            reported_ = dialled;
            report_.Start();
            if (services_.afterConnect) {
                services_.afterConnect();
            }
        }
        RefreshConnectButton();
        TellChanged();
    } else if (tag == kDisconnectTag) {
        tunnel_.MoveTo(TunnelPhase::HangingUp);
        HangUp(services_.remoteAccess, services_.state, "");
        const bool stillUp = IsVpnConnected(services_.remoteAccess);
        tunnel_.MoveTo(stillUp ? TunnelPhase::Up : TunnelPhase::Idle);
        controls_.status->SetText(stillUp ? kStillConnected : kDisconnected);
        if (!stillUp) {
            controls_.currentIp->SetText(kNoAddress);
            controls_.location->SetText(kNoAddress);
            if (services_.addressEvents.ended) {
                services_.addressEvents.ended();
            }
        }
        RefreshConnectButton();
        TellChanged();
    }
}

bool ConnectionPanel::OnPublicIpShown(const std::string& ip, const std::string& location) {
    if (!services_.addressEvents.shown) {
        return true;
    }
    ShownAddress shown = reported_;
    shown.ip = ip;
    shown.location = location;
    return services_.addressEvents.shown(shown);
}

void ConnectionPanel::OnDialProgress(uint32_t message, uint32_t state, uint32_t error) {
    (void)message;
    relay_->Post([this, state, error] { ApplyDialProgress(state, error); });
}

void ConnectionPanel::ApplyDialProgress(uint32_t state, uint32_t error) {
    const std::string text = DialStateText(services_.remoteAccess, state, error);
    services_.state.SetDialStatus(text);
    controls_.status->SetText(text);
    if (!IsFaultText(controls_.status->Text())) {
        TellChanged();
        return;
    }
    controls_.status->SetText(kFaultPrefix + DialStateText(services_.remoteAccess, state, error));
    HangUp(services_.remoteAccess, services_.state, "");
    RefreshConnectButton();
    // A fault of a tunnel that was up ends it; during a dial the dial's end decides.
    if (tunnel_.ShownUp() && !IsVpnConnected(services_.remoteAccess)) {
        tunnel_.MoveTo(TunnelPhase::Dropped);
    }
    TellChanged();
}

}  // namespace tamsor::vpn
