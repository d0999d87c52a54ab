#include "app/script_control.h"

#include <QMetaObject>
#include <QPointer>

#include "app/windows.h"
#include "vpn/connect_button.h"
#include "vpn/connections.h"

namespace tamsor::app {

namespace {
using platform::ClientAction;
using platform::ClientRefusal;
}  // namespace

ScriptControl::ScriptControl(Process& process, Windows& windows)
    : process_(process), windows_(windows), service_(*this) {}

ScriptControl::~ScriptControl() = default;

bool ScriptControl::Offer(const std::string& busAddress, std::string* error) {
    if (!listening_) {
        listening_ = true;
        // The panel outlives this object: its calls check that this is still here.
        const QPointer<QObject> alive(&queue_);
        windows_.AddPanelListener(
            {[this, alive] {
                 if (alive) {
                     service_.AnnounceChanges();
                 }
             },
             [this, alive](const std::string& ip, const std::string& location) {
                 if (!alive) {
                     return;
                 }
                 publicIp_ = ip;
                 location_ = location;
                 service_.PublicIpShown(ip, location);
             }});
        windows_.AddSessionListener([this, alive] {
            if (alive) {
                OnSessionChanged();
            }
        });
    }
    return service_.Start(busAddress, error);
}

bool ScriptControl::SignedIn() const {
    return windows_.SignedIn() && windows_.MainBuilt();
}

bool ScriptControl::ShownConnected() const {
    return windows_.Main().超级按钮_连接->Tag() == vpn::kDisconnectTag;
}

bool ScriptControl::TunnelUp() const {
    return ShownConnected() && vpn::IsVpnConnected(*process_.platform.remoteAccess);
}

void ScriptControl::OnSessionChanged() {
    service_.AnnounceChanges();
}

std::optional<ClientRefusal> ScriptControl::RefusalOf(ClientAction action) const {
    if (!SignedIn()) {
        return ClientRefusal::NotSignedIn;
    }
    if (actionPending_ || windows_.Main().Connection().Dialing()) {
        return ClientRefusal::Busy;
    }
    const bool up = TunnelUp();
    if (action == ClientAction::Connect && up) {
        return ClientRefusal::AlreadyConnected;
    }
    if (action == ClientAction::Disconnect && !up) {
        return ClientRefusal::NotConnected;
    }
    return std::nullopt;
}

std::optional<ClientRefusal> ScriptControl::Start(ClientAction action) {
    if (const std::optional<ClientRefusal> refusal = RefusalOf(action)) {
        return refusal;
    }
    if (action != ClientAction::Disconnect && process_.windowValues.chosenServer.empty()) {
        return ClientRefusal::NoLine;
    }
    Queue(action);
    return std::nullopt;
}

void ScriptControl::Queue(ClientAction action) {
    actionPending_ = true;
    service_.AnnounceChanges();
    // Queued, so that the reply leaves before the dial's wait begins.
    QMetaObject::invokeMethod(
        &queue_, [this, action] { Run(action); }, Qt::QueuedConnection);
}

void ScriptControl::Run(ClientAction action) {
    MainWindow& main = windows_.Main();
    if (action == ClientAction::Connect && SignedIn() && ShownConnected() && !TunnelUp()) {
        // The tunnel fell while nothing watched it and the button still offers
        // the hang-up: put it right first, as a redial does, so that the click dials.
        main.Connection().RefreshConnectButton();
    }
    // The window may have moved on meanwhile (a click of the user's): the
    // connect button's click would then do the opposite of what was asked.
    const bool stillFits =
        action == ClientAction::SwitchIp || (action == ClientAction::Connect) != ShownConnected();
    if (stillFits && SignedIn()) {
        if (action == ClientAction::SwitchIp) {
            main.超级按钮_切换IP->click();
        } else {
            main.超级按钮_连接->click();
        }
    }
    actionPending_ = false;
    service_.AnnounceChanges();
}

platform::ClientStatus ScriptControl::Status() {
    platform::ClientStatus status;
    if (!SignedIn()) {
        status.state = "signed-out";
        return status;
    }
    if (actionPending_ || windows_.Main().Connection().Dialing()) {
        status.state = "connecting";
    } else {
        // The window goes on showing a tunnel that fell until a watcher notices
        // it, if one watches at all: scripts are told what is.
        status.state = TunnelUp() ? "connected" : "disconnected";
    }
    if (status.state != "connected") {
        // An address ends with its tunnel; the next one comes from the report.
        publicIp_.clear();
        location_.clear();
    }
    status.publicIp = publicIp_;
    status.location = location_;
    // A tunnel that is up was dialled to its own line with its own protocol; the
    // window's choice may have moved on and serves the next dial.
    const vpn::ShownAddress& dialled = windows_.Main().Connection().Dialled();
    const bool live = status.state == "connected" && !dialled.host.empty();
    status.line = live ? dialled.host : process_.windowValues.chosenServer;
    status.protocol = live ? dialled.protocol : process_.windowValues.protocol;
    return status;
}

}  // namespace tamsor::app
