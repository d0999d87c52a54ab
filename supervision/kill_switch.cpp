#include "supervision/kill_switch.h"

#include "platform/toolkit/pumping_wait.h"
#include "vpn/connections.h"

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
    if (ticking_ || !ShouldWatch(values) || !services_.connection.IsAbnormalDrop()) {
        return;
    }
    ticking_ = true;
    controls_.status->SetText(FiredStatusText(values.adapter));
    controls_.currentIp->SetText(kFiredAddressText);
    controls_.location->SetText(kFiredAddressText);
    vpn::HangUp(services_.remoteAccess, services_.dialer, "");
    toolkit::PumpingWait(10);
    SetAdapterAdmin(services_.adapters, values.adapter, false);
    values.disabled = "yes";
    services_.connection.RefreshConnectButton();
    services_.connection.DropHandled();
    ticking_ = false;
}

void KillSwitch::RestoreClicked() {
    SetAdapterAdmin(services_.adapters, services_.values.adapter, true);
    services_.values.disabled = "no";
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
