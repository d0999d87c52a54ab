// The dialer as the program drives it, for the tests that run it as an ordinary
// user against the real NetworkManager and polkitd (the test itself runs as root,
// which NetworkManager never sends to polkit). Started as root where the user
// exists (inside the sandbox's namespaces), it becomes that user itself, so that
// its own file need not be reachable by the user:
//   nm_user_session <bus address> <user name>
// It reads commands on stdin and answers each with one line on stdout:
//   connect SERVER  -> "connect RESULT HANDLE STATUS": the dial's outcome, its
//                      connection handle and the status text the window would show
//   switch          -> "switch RESULT HANDLE STATUS": switch IP (hang up, dial anew)
//   disconnect      -> "disconnect up|down": hang up, then whether the tunnel is listed
//   tunnel          -> "tunnel up|down|unknown"
// End of input ends it.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/remote_access/networkmanager_remote_access.h"
#include "vpn/connections.h"
#include "vpn/dial.h"
#include "vpn/dial_state_text.h"
#include "vpn/dialer_state.h"

namespace {

using tamsor::platform::NetworkManagerRemoteAccess;
namespace vpn = tamsor::vpn;

constexpr uint32_t kPptp = 1;

const char* ResultName(vpn::DialResult result) {
    switch (result) {
        case vpn::DialResult::EntryNotWritten:
            return "not-written";
        case vpn::DialResult::StartRefused:
            return "refused";
        case vpn::DialResult::Connected:
            return "connected";
        case vpn::DialResult::Failed:
            return "failed";
        case vpn::DialResult::TimedOut:
            return "timed-out";
    }
    return "?";
}

const char* TunnelName(vpn::TunnelState state) {
    switch (state) {
        case vpn::TunnelState::Up:
            return "up";
        case vpn::TunnelState::Down:
            return "down";
        case vpn::TunnelState::Unknown:
            return "unknown";
    }
    return "?";
}

// The user's ids and groups, or false when the user is unknown or a change fails.
bool BecomeUser(const char* name) {
    const passwd* user = getpwnam(name);
    return user != nullptr && user->pw_uid != 0 && initgroups(name, user->pw_gid) == 0 &&
           setgid(user->pw_gid) == 0 && setuid(user->pw_uid) == 0 && getuid() == user->pw_uid;
}

class Session {
public:
    explicit Session(const std::string& busAddress) : dialer_(busAddress) {
        // No window here: the progress arrives on the back end's own thread, so a
        // plain sleep between the dial's polls loses nothing.
        state_.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    }

    std::string Connect(const std::string& server) {
        server_ = server;
        return Dial();
    }

    // As the switch-IP button does: the tunnel is hung up and the line dialled anew.
    std::string Switch() {
        vpn::HangUp(dialer_, state_, "");
        state_.pause(10);
        return Dial();
    }

    std::string Disconnect() {
        vpn::HangUp(dialer_, state_, "");
        return vpn::IsVpnConnected(dialer_) ? "up" : "down";
    }

    std::string Tunnel() { return TunnelName(vpn::QueryTunnel(dialer_)); }

private:
    // The progress handler writes the status text the dial waits on, as the
    // connection panel's does.
    std::string Dial() {
        const vpn::DialResult result = vpn::Dial(
            dialer_, state_, {vpn::kEntryName, server_, "test", "secret", kPptp, true},
            [this](uint32_t, uint32_t state, uint32_t error) {
                state_.SetDialStatus(vpn::DialStateText(dialer_, state, error));
            },
            state_.pause);
        return std::string(ResultName(result)) + " " + std::to_string(state_.dialHandle) + " " +
               state_.DialStatus();
    }

    NetworkManagerRemoteAccess dialer_;
    vpn::DialerState state_;
    std::string server_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: nm_user_session <bus address> <user name>\n";
        return 2;
    }
    if (!BecomeUser(argv[2])) {
        std::cerr << "nm_user_session: cannot become " << argv[2] << "\n";
        return 3;
    }
    QCoreApplication application(argc, argv);
    // Runs only while a call to the dialer waits with the events flowing (this
    // thread reads commands otherwise): its count shows whether a wait blocked.
    long long ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(16);
    Session session(argv[1]);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        std::string argument;
        words >> command >> argument;
        std::string answer;
        if (command == "connect") {
            answer = session.Connect(argument);
        } else if (command == "switch") {
            answer = session.Switch();
        } else if (command == "disconnect") {
            answer = session.Disconnect();
        } else if (command == "tunnel") {
            answer = session.Tunnel();
        } else if (command == "ticks") {
            answer = std::to_string(ticks);
        } else {
            answer = "unknown-command";
        }
        std::cout << command << " " << answer << std::endl;
    }
    return 0;
}
