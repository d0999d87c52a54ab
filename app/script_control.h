#pragma once
// Scripts on the user's session bus drive the main window as its buttons do:
// switch IP, connect, disconnect; and read what it shows. The service is offered
// from the start of the program; until someone has signed in (and again after a
// logout) the actions are refused as NotSignedIn and State reads "signed-out".
#include <QObject>
#include <string>

#include "app/process.h"
#include "platform/control/client_bus_service.h"
#include "platform/control/client_control.h"

namespace tamsor::app {

class Windows;

class ScriptControl : public platform::ClientControl {
public:
    ScriptControl(Process& process, Windows& windows);
    ~ScriptControl() override;
    ScriptControl(const ScriptControl&) = delete;
    ScriptControl& operator=(const ScriptControl&) = delete;

    // Offers the service on the session bus (empty `busAddress`) or on the bus at
    // that address. False, with the reason, when it cannot be had: the program
    // runs on without it. Window thread.
    bool Offer(const std::string& busAddress, std::string* error);

    std::optional<platform::ClientRefusal> Start(platform::ClientAction action) override;
    platform::ClientStatus Status() override;
    std::variant<std::vector<platform::ClientLine>, platform::ClientRefusal> Lines() override;
    std::variant<platform::ClientLine, platform::ClientRefusal> ConnectFastest(
        const std::string& province) override;

private:
    bool SignedIn() const;
    bool ShownConnected() const;
    // The window shows the tunnel as up and it is.
    bool TunnelUp() const;
    // Announces what changed with the sign-in or sign-out.
    void OnSessionChanged();
    // Why `action` may not start now, if it may not; before the line is looked at.
    std::optional<platform::ClientRefusal> RefusalOf(platform::ClientAction action) const;
    // Queues `action`; the reply leaves before it runs.
    void Queue(platform::ClientAction action);
    // The queued action, run as a click on its button.
    void Run(platform::ClientAction action);

    Process& process_;
    Windows& windows_;
    platform::ClientBusService service_;
    // The context of queued actions: they are dropped if this goes first.
    QObject queue_;
    // An action was queued and has not finished.
    bool actionPending_ = false;
    // The address the report showed for the tunnel now up; empty while none
    // is up.
    std::string publicIp_;
    std::string location_;
    bool listening_ = false;
};

}  // namespace tamsor::app
