#include "supervision/kill_switch.h"

#include "vpn/connections.h"
#include "vpn/dialer_texts.h"

namespace tamsor::supervision {

KillSwitch::KillSwitch(Controls controls, Services services)
    : controls_(controls), services_(std::move(services)), settleTimer_(this, "killSwitchSettle") {
    connect(&settleTimer_, &toolkit::Timer::tick, this, [this] { CutAfterHangUp(); });
    connect(controls_.toggleLabel, &toolkit::TransparentLabel::pressed, this,
            [this] { Toggled(); });
    connect(controls_.restoreLabel, &toolkit::TransparentLabel::pressed, this,
            [this] { RestoreClicked(); });
    connect(controls_.watcher, &toolkit::Timer::tick, this, [this] { Tick(); });
    // A dial that brought a tunnel up is when the block goes in place (a drop
    // must find it there already), and a hang-up asked for is when it goes.
    services_.connection.AddListener({[this] { FollowTunnel(); }, {}});
    services_.block.SetChanged([this] { BlockChangedOutside(); });
}

KillSwitch::~KillSwitch() {
    services_.block.SetChanged({});
}

void KillSwitch::FollowTunnel() {
    const KillSwitchValues& values = services_.values;
    if (cutting_ || following_ || StateOf(values) != KillSwitchState::Armed ||
        values.blockAll != "yes") {
        return;
    }
    // The block's calls let events in while they wait: a change they bring is
    // seen by the next one, not inside this one.
    following_ = true;
    FollowBlock();
    following_ = false;
}

void KillSwitch::FollowBlock() {
    if (services_.connection.ShowsTunnelUp()) {
        // Holding again around the same tunnel changes nothing; a failure here
        // is told by the drop, which reads the block back.
        services_.block.Hold();
        return;
    }
    // A hang-up the user asked for ends the block with the tunnel. A drop does
    // not come here: the window shows the tunnel up until the drop is handled,
    // and a handled drop has fired. A dial under way keeps it.
    if (!services_.connection.Dialing() && controls_.status->Text() == vpn::kDisconnected &&
        services_.block.State() == platform::BlockState::Held) {
        services_.block.Lift();
    }
}

AdapterAdminResult KillSwitch::Cut() {
    const KillSwitchValues& values = services_.values;
    if (values.blockAll != "yes") {
        return SetAdapterAdmin(services_.adapters, values.adapter, false);
    }
    switch (services_.block.State()) {
        case platform::BlockState::Held:
            return {true, {}};
        case platform::BlockState::Unknown:
            return {false, platform::kBlockNoService};
        default:
            return {false, platform::kBlockNotInEffect};
    }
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
        if (services_.block.State() != platform::BlockState::Lifted) {
            services_.block.Lift();
        }
    }
}

void KillSwitch::Tick() {
    KillSwitchValues& values = services_.values;
    // A click or a redial under way hangs up on purpose, and its waits let this
    // tick in: what is left once it ends, the next hint or tick sees.
    if (cutting_ || services_.connection.Busy() || !ShouldWatch(values)) {
        return;
    }
    if (!services_.connection.IsAbnormalDrop()) {
        // The backstop of the hold the dial's end placed.
        FollowTunnel();
        return;
    }
    cutting_ = true;
    vpn::HangUp(services_.remoteAccess, services_.dialer, "");
    settleTimer_.SetPeriod(kHangUpSettleMs);
}

void KillSwitch::CutAfterHangUp() {
    settleTimer_.SetPeriod(0);
    KillSwitchValues& values = services_.values;
    // The fired texts only for a cut that took: an adapter still up is said to be
    // up, and the switch stays armed for the next tunnel.
    const bool blockAll = values.blockAll == "yes";
    const AdapterAdminResult cut = Cut();
    const std::string status = blockAll   ? BlockStatusText(cut.done, cut.why)
                               : cut.done ? FiredStatusText(values.adapter)
                                          : CutFailedStatusText(values.adapter, cut.why);
    controls_.status->SetText(status);
    if (cut.done) {
        const char* address = blockAll ? kBlockFiredAddressText : kFiredAddressText;
        controls_.currentIp->SetText(address);
        controls_.location->SetText(address);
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
    cutting_ = false;
}

void KillSwitch::RestoreClicked() {
    const std::string& adapter = services_.values.adapter;
    const bool blockAll = services_.values.blockAll == "yes";
    // A block is lifted in either mode: one an earlier run left holds too.
    const bool blocked = blockAll || services_.block.State() != platform::BlockState::Lifted;
    const platform::BlockResult lifted = blocked ? services_.block.Lift() : platform::BlockResult{};
    // The blocking mode disables no adapter, and enabling one that is up would
    // start it over, tunnel and all.
    const bool adapterMode = !blockAll && !adapter.empty();
    const AdapterAdminResult restored =
        adapterMode ? SetAdapterAdmin(services_.adapters, adapter, true) : AdapterAdminResult{};
    services_.values.disabled = "no";
    // The status of a tunnel that is up, or of a dial under way, stays theirs.
    if (!services_.connection.Busy() && !services_.connection.ShowsTunnelUp()) {
        if (adapterMode) {
            controls_.status->SetText(RestoreStatusText(adapter, restored));
        } else if (blocked) {
            controls_.status->SetText(LiftStatusText(lifted));
        }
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
    settings.Write(service::kKillSwitchBlockAll, services_.values.blockAll == "yes" ? "yes" : "no");
    controls_.watcher->SetPeriod(kWatchPeriodMs);
    FollowTunnel();
}

void KillSwitch::RestoreArmed() {
    services_.values.armed = "yes";
    services_.setBoxTicked(true);
    controls_.watcher->SetPeriod(kWatchPeriodMs);
}

bool KillSwitch::ShowsBlock() const {
    const KillSwitchValues& values = services_.values;
    return (values.blockAll == "yes" && values.disabled == "yes") ||
           controls_.status->Text() == kBlockLeftStatus;
}

void KillSwitch::BlockChangedOutside() {
    // A tick or a follow under way reads the block itself; a window that shows
    // no block has nothing to take back.
    if (cutting_ || following_ || !ShowsBlock() ||
        services_.block.State() != platform::BlockState::Lifted) {
        return;
    }
    // As after the restore label: the watcher watches for the next tunnel.
    services_.values.disabled = "no";
    if (!services_.connection.Busy() && !services_.connection.ShowsTunnelUp()) {
        controls_.status->SetText(kBlockLifted);
    }
    services_.connection.TellChanged();
}

void KillSwitch::ShowLeftBlock() {
    if (services_.block.State() != platform::BlockState::Held ||
        services_.connection.ShowsTunnelUp()) {
        return;
    }
    controls_.status->SetText(kBlockLeftStatus);
    // Fired: the watcher waits for the restore, as after a drop in this run.
    if (services_.values.armed == "yes") {
        services_.values.disabled = "yes";
    }
    services_.connection.TellChanged();
}

}  // namespace tamsor::supervision
