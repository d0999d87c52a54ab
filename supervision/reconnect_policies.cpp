#include "supervision/reconnect_policies.h"

#include "supervision/reconnect_rules.h"
#include "vpn/connections.h"

namespace tamsor::supervision {

ReconnectPolicies::ReconnectPolicies(Controls controls, Services services)
    : controls_(std::move(controls)),
      services_(std::move(services)),
      retryTimer_(this, "autoReconnectRetry", services_.clock),
      intervalHintTimer_(this, "intervalHint", services_.clock) {
    connect(&retryTimer_, &toolkit::Timer::tick, this, [this] { RetryTick(); });
    connect(&intervalHintTimer_, &toolkit::Timer::tick, this, [this] {
        intervalHintTimer_.SetPeriod(0);
        controls_.intervalHint->SetText(IntervalHint(controls_.interval->Text()));
    });
    connect(controls_.autoReconnect.label, &toolkit::TransparentLabel::pressed, this,
            [this] { AutoReconnectToggled(); });
    connect(controls_.scheduledReconnect.label, &toolkit::TransparentLabel::pressed, this,
            [this] { ScheduledReconnectToggled(); });
    connect(controls_.minimiseAfterConnect.label, &toolkit::TransparentLabel::pressed, this,
            [this] { MinimiseToggled(); });
    // The user's edits only: the opening puts the saved interval in the box,
    // and that must not hold the opening up for a second.
    connect(controls_.interval, &QLineEdit::textEdited, this, [this] { IntervalEdited(); });
    connect(controls_.autoReconnectTimer, &toolkit::Timer::tick, this,
            [this] { AutoReconnectTick(); });
    connect(controls_.scheduledTimer, &toolkit::Timer::tick, this,
            [this] { ScheduledReconnectTick(); });
}

void ReconnectPolicies::AutoReconnectToggled() {
    const std::string tag = controls_.autoReconnect.box->Tag();
    if (tag != "no" && tag != "yes") {
        return;
    }
    const bool on = tag == "no";
    controls_.autoReconnect.setTicked(on);
    services_.settings().Write(service::kAutoReconnect, on ? "yes" : "no");
    controls_.autoReconnectTimer->SetPeriod(on ? kAutoReconnectPeriodMs : 0);
    if (!on) {
        retryTimer_.SetPeriod(0);
        failedRedials_ = 0;
    }
}

void ReconnectPolicies::AutoReconnectTick() {
    // With the kill-switch armed a drop is the kill-switch's alone.
    if (services_.killSwitch.armed == "yes" || redialing_ || services_.connection.Busy() ||
        !services_.connection.IsAbnormalDrop()) {
        return;
    }
    failedRedials_ = 0;
    services_.connection.Alert(kAutoReconnectStatus);
    // The tunnel has fallen: those who follow it hear that before the redial.
    services_.connection.TellChanged();
    AutoRedial();
}

void ReconnectPolicies::AutoRedial() {
    retryTimer_.SetPeriod(0);
    controls_.status->SetText(kAutoReconnectStatus);
    controls_.currentIp->SetText(kAutoReconnectAddress);
    controls_.location->SetText(kAutoReconnectAddress);
    RedialOnce();
    const std::string status = controls_.status->Text();
    const bool refused = IsLoginRefusal(status);
    if (refused) {
        // The retries end here: the user hears why.
        services_.connection.Alert(status);
    }
    if (services_.connection.LastDialResult() == vpn::DialResult::Connected || refused ||
        !AutoReconnectOn()) {
        // Connected; or the account was refused, whose text stays; or the user
        // switched the option off meanwhile.
        failedRedials_ = 0;
        return;
    }
    ++failedRedials_;
    const int pause = RetryPauseSeconds(failedRedials_);
    retryText_ = RetryStatusText(failedRedials_, pause);
    controls_.status->SetText(retryText_);
    services_.connection.Alert(retryText_);
    retryTimer_.SetPeriod(pause * 1000);
    // The tunnel is being brought back, not given up: those who show it hear so.
    services_.connection.TellChanged();
}

void ReconnectPolicies::RetryTick() {
    retryTimer_.SetPeriod(0);
    const bool movedOn = controls_.status->Text() != retryText_ || !AutoReconnectOn() ||
                         services_.killSwitch.armed == "yes";
    if (movedOn || redialing_ || services_.connection.Busy()) {
        failedRedials_ = 0;
        return;
    }
    AutoRedial();
}

void ReconnectPolicies::ScheduledReconnectToggled() {
    const std::string tag = controls_.scheduledReconnect.box->Tag();
    services_.reconnectSeconds = controls_.interval->Text();
    const std::string& seconds = services_.reconnectSeconds;
    if (tag == "no") {
        const std::string hint = IntervalHint(seconds);
        if (!hint.empty()) {
            controls_.intervalHint->SetText(hint);
            return;
        }
        controls_.scheduledReconnect.setTicked(true);
        service::Settings settings = services_.settings();
        settings.Write(service::kScheduledReconnect, "yes");
        settings.Write(service::kScheduledReconnectSeconds, seconds);
        controls_.scheduledTimer->SetPeriod(IntervalPeriodMs(seconds));
    } else if (tag == "yes") {
        controls_.scheduledReconnect.setTicked(false);
        service::Settings settings = services_.settings();
        settings.Write(service::kScheduledReconnect, "no");
        settings.Write(service::kScheduledReconnectSeconds, seconds);
        controls_.scheduledTimer->SetPeriod(0);
    }
}

void ReconnectPolicies::IntervalEdited() {
    // Typing on within the second puts the hint off again, so it is written once,
    // a second after the last keystroke, from the box as it reads then.
    intervalHintTimer_.SetPeriod(kIntervalHintDelayMs);
}

void ReconnectPolicies::ScheduledReconnectTick() {
    if (redialing_ || services_.connection.Busy() || !vpn::IsVpnConnected(services_.remoteAccess)) {
        return;
    }
    controls_.currentIp->SetText(kScheduledReconnectText);
    controls_.location->SetText(kScheduledReconnectText);
    controls_.status->SetText(kScheduledReconnectText);
    RedialOnce();
    // The tunnel the user had is gone and no new one came: the status says why.
    if (services_.connection.LastDialResult() != vpn::DialResult::Connected) {
        services_.connection.Alert(controls_.status->Text());
    }
}

void ReconnectPolicies::MinimiseToggled() {
    const std::string tag = controls_.minimiseAfterConnect.box->Tag();
    if (tag != "no" && tag != "yes") {
        return;
    }
    const bool on = tag == "no";
    controls_.minimiseAfterConnect.setTicked(on);
    services_.settings().Write(service::kMinimiseAfterConnect, on ? "yes" : "no");
}

void ReconnectPolicies::RedialOnce() {
    redialing_ = true;
    services_.connection.Redial();
    redialing_ = false;
}

}  // namespace tamsor::supervision
