#include "app/script_control.h"

#include <QMetaObject>
#include <QPointer>

#include "app/windows.h"
#include "vpn/connect_button.h"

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
                     OnPanelChanged();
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
    }
    return service_.Start(busAddress, error);
}

bool ScriptControl::SignedIn() const {
    return windows_.MainBuilt() && windows_.Main().IsLoaded() && !windows_.login.IsVisible();
}

bool ScriptControl::ShownConnected() const {
    return windows_.Main().超级按钮_连接->Tag() == vpn::kDisconnectTag;
}

std::optional<ClientRefusal> ScriptControl::Start(ClientAction action) {
    if (!SignedIn()) {
        return ClientRefusal::NotSignedIn;
    }
    if (actionPending_ || windows_.Main().Connection().Dialing()) {
        return ClientRefusal::Busy;
    }
    if (action != ClientAction::Disconnect && process_.windowValues.chosenServer.empty()) {
        return ClientRefusal::NoLine;
    }
    if (action == ClientAction::Connect && ShownConnected()) {
        return ClientRefusal::AlreadyConnected;
    }
    if (action == ClientAction::Disconnect && !ShownConnected()) {
        return ClientRefusal::NotConnected;
    }
    actionPending_ = true;
    if (action != ClientAction::Disconnect) {
        publicIp_.clear();
        location_.clear();
    }
    service_.AnnounceChanges();
    // Queued, so that the reply leaves before the dial's wait begins.
    QMetaObject::invokeMethod(
        &queue_, [this, action] { Run(action); }, Qt::QueuedConnection);
    return std::nullopt;
}

void ScriptControl::Run(ClientAction action) {
    MainWindow& main = windows_.Main();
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
    OnPanelChanged();
}

void ScriptControl::OnPanelChanged() {
    if (windows_.Main().Connection().Dialing() || !ShownConnected()) {
        publicIp_.clear();
        location_.clear();
    }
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
        status.state = ShownConnected() ? "connected" : "disconnected";
    }
    status.publicIp = publicIp_;
    status.location = location_;
    status.line = process_.windowValues.chosenServer;
    status.protocol = process_.windowValues.protocol;
    return status;
}

}  // namespace tamsor::app
