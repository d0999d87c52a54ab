// The simulated dialer's outside drop: SIGUSR1 makes the tunnel fall, once per
// signal, in a dialer that asked for it and in no other.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/remote_access/simulated_remote_access.h"

namespace tamsor::platform {
namespace {

size_t Listed(SimulatedRemoteAccess& dialer) {
    std::vector<ConnectionInfo> connections;
    EXPECT_EQ(dialer.ListConnections(connections, 10), 0u);
    return connections.size();
}

TEST(SimulatedDropSignalTest, SigusrOneDropsTheTunnelOfTheDialerThatAskedForIt) {
    SimulatedRemoteAccess watching;
    SimulatedRemoteAccess other;
    watching.DropOnSignal();
    watching.AddConnection({0, "Tamsor", "vpn", ""});
    other.AddConnection({0, "Tamsor", "vpn", ""});
    ASSERT_EQ(Listed(watching), 1u);

    ASSERT_EQ(std::raise(SIGUSR1), 0);
    EXPECT_EQ(Listed(watching), 0u);
    EXPECT_EQ(Listed(other), 1u) << "a dialer that did not ask for it dropped";

    // One signal, one drop: a tunnel dialled after it stays up.
    watching.AddConnection({0, "Tamsor", "vpn", ""});
    EXPECT_EQ(Listed(watching), 1u);
}

}  // namespace
}  // namespace tamsor::platform
