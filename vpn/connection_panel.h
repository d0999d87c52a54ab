#pragma once
// The main window's connection controls: the connect button, switch IP, the
// status, address and location labels; and the handlers that serve them. The
// reconnect policies and the kill-switch call the same handlers.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/remote_access/remote_access.h"
#include "platform/toolkit/image_button.h"
#include "platform/toolkit/transparent_label.h"
#include "service/settings.h"
#include "vpn/address_events.h"
#include "vpn/connect_button.h"
#include "vpn/connection.h"
#include "vpn/connection_values.h"
#include "vpn/dial.h"
#include "vpn/dialer_state.h"
#include "vpn/public_ip_report.h"

namespace tamsor::vpn {

class ProgressRelay;

// Counts a click or redial as under way for its whole length.
class BusyMark {
public:
    explicit BusyMark(int& count) : count_(count) { ++count_; }
    ~BusyMark() { --count_; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    int& count_;
};

struct ConnectionControls {
    toolkit::ImageButton* connectButton;   // 超级按钮_连接
    toolkit::TransparentLabel* status;     // 透明标签_连接状态
    toolkit::TransparentLabel* currentIp;  // 透明标签_当前IP
    toolkit::TransparentLabel* location;   // 透明标签_归属地
};

struct Credentials {
    std::string account;
    std::string password;
};

struct ConnectionServices {
    platform::RemoteAccess& remoteAccess;
    platform::Internet& internet;
    service::ServiceClient client;
    toolkit::Workers& workers;
    DialerState& state;
    const ConnectionValues& values;  // protocol and chosenServer
    // The account and password as typed at sign-in: the tunnel's credentials.
    std::function<Credentials()> credentials;
    // Runs after a connect that brought the tunnel up, once the report started
    // (the window hides itself there when the user asked for it).
    std::function<void()> afterConnect;
    ConnectButtonFaces faces;
    AddressEvents addressEvents = {};
    // Tells the user, wherever the window is, of what the tunnel did unasked: a
    // drop, a failed redial, the kill-switch's cut. The text is the status the
    // window shows with it.
    std::function<void(const std::string& status)> alert = {};
    // The settings file, read at each dial for the IPv6 option; without it the
    // option holds its default, on.
    std::function<service::Settings()> settings = {};
};

// What the panel tells watchers outside the window (the control service on the
// session bus, the command run after a switch). Window thread.
struct ConnectionListener {
    // A dial made progress or ended, or the tunnel was hung up.
    std::function<void()> changed;
    // The public-IP report showed an address and its location.
    std::function<void(const std::string& ip, const std::string& location)> publicIpShown;
};

class ConnectionPanel {
public:
    ConnectionPanel(ConnectionControls controls, ConnectionServices services);
    ~ConnectionPanel();
    ConnectionPanel(const ConnectionPanel&) = delete;
    ConnectionPanel& operator=(const ConnectionPanel&) = delete;

    // The connect button's click, by its tag: "连接" dials the chosen line with
    // the current protocol, "断开" hangs up, any other tag does nothing. A dial
    // asked for while another dial waits is held back. Window thread.
    void ConnectButtonClicked();
    // Tag and pictures from the dialer's list; a tunnel found listed is up for
    // the tunnel's state too, outside a dial or hang-up. Window thread.
    void RefreshConnectButton();
    // The dial's notification handler; any thread. The status label, the dial
    // status and a fault's hang-up are handled on the window thread, in the order
    // the notifications came.
    void OnDialProgress(uint32_t message, uint32_t state, uint32_t error);

    // The window shows the tunnel as up ("断开" on the button, "连接成功" in the
    // status): the tunnel's state says so. Window thread.
    bool ShowsTunnelUp() const { return tunnel_.ShownUp(); }
    // The window shows the tunnel as up but the dialer's list holds no
    // connection of Tamsor's entry; a list that cannot be had is no drop (the
    // tunnel's state reads unknown meanwhile). Window thread.
    bool IsAbnormalDrop();
    // Hang up, let the window settle, refresh the button and click it again: a
    // new dial, or a disconnect when the hang-up has not taken effect. Held back
    // while a dial waits. Window thread.
    void Redial();
    // The switch-IP button's click: "切换中..." in the three labels, then Redial.
    void SwitchIpClicked();
    // A watcher (the kill-switch) hung up a tunnel that had fallen and refreshed
    // the button: the address held has ended, and the listeners hear of it.
    // Window thread.
    void DropHandled();
    // A drop that no watcher took: the status tells of it, the address labels
    // read "- -", the report of the fallen tunnel's address stops (it would show
    // the address outside the tunnel), the button reads "连接" again, and the
    // listeners hear of it. Window thread.
    void ShowDrop();
    // A click, a redial or a dial is under way: their waits let events in, and
    // what they show meanwhile is theirs, not a drop. Window thread.
    bool Busy() const { return services_.state.dialing || busy_ > 0; }

    void StartPublicIpReport() { report_.Start(); }
    void StopPublicIpReport() { report_.Stop(); }
    bool PublicIpReportRunning() const { return report_.Running(); }

    void AddListener(ConnectionListener listener) { listeners_.push_back(std::move(listener)); }
    // The listeners hear that what the window shows of the tunnel changed; the
    // panel's own changes tell them by themselves. Window thread.
    void TellChanged();
    // Tells the user of `status`, just shown, wherever the window is (the
    // services' alert). Window thread.
    void Alert(const std::string& status);
    // Whether a dial waits for its outcome.
    bool Dialing() const { return services_.state.dialing; }

    // The truth about the tunnel that the texts above are drawn from; listeners
    // hear each change of phase.
    const Connection& Tunnel() const { return tunnel_; }
    Connection& Tunnel() { return tunnel_; }

    // The line and protocol that the connect of the tunnel now up dialled (of
    // the last one when none is up); the window's choice may have moved on since.
    const ShownAddress& Dialled() const { return reported_; }

    // How the most recent dial of this panel ended.
    DialResult LastDialResult() const { return lastDial_; }

private:
    void ApplyDialProgress(uint32_t state, uint32_t error);
    // The IPv6 option as the settings file holds it now.
    bool BlockIpv6Leak() const;
    bool OnPublicIpShown(const std::string& ip, const std::string& location);

    ConnectionControls controls_;
    ConnectionServices services_;
    Connection tunnel_;
    PublicIpReport report_;
    std::shared_ptr<ProgressRelay> relay_;
    DialResult lastDial_ = DialResult::TimedOut;
    std::vector<ConnectionListener> listeners_;
    // Set while Redial's own connect runs.
    bool redialing_ = false;
    // Clicks and redials under way, nested ones counted.
    int busy_ = 0;
    // The connect button's handler is running: its waits let bus calls and
    // timers in, and a second click through them would nest a dial in a dial.
    int clicking_ = 0;
    // The connect whose report runs: what it dialled, and whether a redial did.
    ShownAddress reported_;
};

}  // namespace tamsor::vpn
