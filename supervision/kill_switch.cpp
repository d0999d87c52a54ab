#include "supervision/kill_switch.h"

#include "platform/toolkit/pumping_wait.h"
#include "vpn/connections.h"
#include "vpn/dialer_texts.h"

namespace tamsor::supervision {

KillSwitch::KillSwitch(Controls controls, Services services)
    : controls_(controls), services_(std::move(services)) {
    connect(controls_.toggleLabel, &toolkit::TransparentLabel::pressed, this,
            [this] { Toggled(); });
    connect(controls_.restoreLabel, &toolkit::TransparentLabel::pressed, this,
            [this] { RestoreClicked(); });
    connect(controls_.watcher, &toolkit::Timer::tick, this, [this] { Tick(); });
}

void KillSwitch::Toggled() {
    const std::string tag = controls_.box->Tag();
    if (tag == "no") {
        services_.openAdapterWindow();
    } else if (tag == "yes") {
        // Disarming leaves a disabled adapter disabled: only the restore label
        // enables it.
        services_.values.armed = "no";
        services_.setBoxTicked(false);
        controls_.watcher->SetPeriod(0);
        services_.values.disabled = "no";
        services_.settings().Write(service::kKillSwitch, "no");
    }
}

void KillSwitch::Tick() {
    KillSwitchValues& values = services_.values;
    // A click or a redial under way hangs up on purpose, and its waits let this
    // tick in: what is left once it ends, the next hint or tick sees.
    if (ticking_ || services_.connection.Busy() || !ShouldWatch(values) ||
        !services_.connection.IsAbnormalDrop()) {
        return;
    }
    ticking_ = true;
    vpn::HangUp(services_.remoteAccess, services_.dialer, "");
    toolkit::PumpingWait(10);
    // The fired texts only for a cut that took: an adapter still up is said to be
    // up, and the switch stays armed for the next tunnel.
    const AdapterAdminResult cut = SetAdapterAdmin(services_.adapters, values.adapter, false);
    const std::string status =
        cut.done ? FiredStatusText(values.adapter) : CutFailedStatusText(values.adapter, cut.why);
    controls_.status->SetText(status);
    if (cut.done) {
        controls_.currentIp->SetText(kFiredAddressText);
        controls_.location->SetText(kFiredAddressText);
        values.disabled = "yes";
    } else {
        // As a drop no watcher takes: the fallen tunnel's address is gone, and a
        // report now would show the address outside it.
        services_.connection.StopPublicIpReport();
        controls_.currentIp->SetText(vpn::kNoAddress);
        controls_.location->SetText(vpn::kNoAddress);
    }
    services_.connection.RefreshConnectButton();
    services_.connection.Alert(status);
    services_.connection.DropHandled();
    ticking_ = false;
}

void KillSwitch::RestoreClicked() {
    const std::string& adapter = services_.values.adapter;
    const AdapterAdminResult restored = SetAdapterAdmin(services_.adapters, adapter, true);
    services_.values.disabled = "no";
    // The status of a tunnel that is up, or of a dial under way, stays theirs.
    if (!adapter.empty() && !services_.connection.Busy() && !services_.connection.ShowsTunnelUp()) {
        controls_.status->SetText(RestoreStatusText(adapter, restored));
    }
    // The network is no longer cut off: those who show it (the tray) hear of it.
    services_.connection.TellChanged();
}

void KillSwitch::Arm() {
    services_.setBoxTicked(true);
    services_.values.armed = "yes";
    service::Settings settings = services_.settings();
    settings.Write(service::kKillSwitch, "yes");
    settings.Write(service::kKillSwitchAdapter, services_.values.adapter);
    controls_.watcher->SetPeriod(kWatchPeriodMs);
}

void KillSwitch::RestoreArmed() {
    services_.values.armed = "yes";
    services_.setBoxTicked(true);
    controls_.watcher->SetPeriod(kWatchPeriodMs);
}

}  // namespace tamsor::supervision
