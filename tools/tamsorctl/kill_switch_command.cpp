/*
 * Handles the killswitch command by talking to the NetworkManager block directly, with no running
 * program needed. It first checks the arguments, then checks that the block can be reached. It
 * then either prints the block state or lifts the block and reports whether that worked.
 */
#include "tools/tamsorctl/kill_switch_command.h"

#include <cstdio>

#include "platform/blocking/networkmanager_network_block.h"

namespace tamsorctl {

int KillSwitchCommand(const QStringList& arguments) {
    // The arguments must be exactly one word, status or off; anything else, extra words included,
    // is a usage error with status 2.
    const bool status = arguments == QStringList{QStringLiteral("status")};
    if (!status && arguments != QStringList{QStringLiteral("off")}) {
        std::fputs("tamsorctl: killswitch takes status or off\n", stderr);
        return 2;
    }
    tamsor::platform::NetworkManagerNetworkBlock block;
    if (!block.Available()) {
        std::fputs("tamsorctl: the network block is unavailable: NetworkManager is not running\n",
                   stderr);
        return 1;
    }
    if (status) {
        switch (block.State()) {
            case tamsor::platform::BlockState::Held:
                std::puts("blocked");
                return 0;
            case tamsor::platform::BlockState::Lifted:
                std::puts("not blocked");
                return 0;
            // Any other state means the query got no answer, and it is reported as a failure with
            // status 1.
            default:
                std::fputs("tamsorctl: NetworkManager did not answer\n", stderr);
                return 1;
        }
    }
    const tamsor::platform::BlockResult lifted = block.Lift();
    if (!lifted.done) {
        std::fprintf(stderr, "tamsorctl: the block was not lifted: %s\n", lifted.why.c_str());
        return 1;
    }
    std::puts("not blocked");
    return 0;
}

}  // namespace tamsorctl
