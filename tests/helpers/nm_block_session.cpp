// The blocking kill-switch's part of the program in a process of its own, for
// the test that ends it with SIGKILL while the block holds (a test cannot kill
// itself, and destroying objects is not dying):
//   nm_block_session <bus address>
// It reads commands on stdin and answers each with one line on stdout:
//   connect SERVER -> "connect RESULT": dialled as the program dials, the block
//                     asked before the dial
//   hold           -> "hold held", or "hold <why not>"
// End of input ends it.
#include <QCoreApplication>
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/blocking/networkmanager_network_block.h"
#include "platform/remote_access/networkmanager_remote_access.h"
#include "vpn/dial.h"
#include "vpn/dial_state_text.h"
#include "vpn/dialer_state.h"

namespace {

namespace platform = tamsor::platform;
namespace vpn = tamsor::vpn;

constexpr uint32_t kPptp = 1;

class Session {
public:
    explicit Session(const std::string& busAddress) : dialer_(busAddress), block_(busAddress) {
        state_.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        dialer_.SetBeforeDial(
            [this](const std::string& gateway) { return block_.BeforeDial(gateway); });
    }

    std::string Connect(const std::string& server) {
        const vpn::DialResult result = vpn::Dial(
            dialer_, state_, {vpn::kEntryName, server, "test", "secret", kPptp, true},
            [this](uint32_t, uint32_t state, uint32_t error) {
                state_.SetDialStatus(vpn::DialStateText(dialer_, state, error));
            },
            state_.pause);
        return result == vpn::DialResult::Connected ? "connected" : "failed";
    }

    std::string Hold() {
        const platform::BlockResult held = block_.Hold();
        return held.done ? "held" : held.why;
    }

private:
    platform::NetworkManagerRemoteAccess dialer_;
    platform::NetworkManagerNetworkBlock block_;
    vpn::DialerState state_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: nm_block_session <bus address>\n";
        return 2;
    }
    QCoreApplication application(argc, argv);
    Session session(argv[1]);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        std::string argument;
        words >> command >> argument;
        std::string answer = "unknown-command";
        if (command == "connect") {
            answer = session.Connect(argument);
        } else if (command == "hold") {
            answer = session.Hold();
        }
        std::cout << command << " " << answer << std::endl;
    }
    return 0;
}
