// The dialer's list of connections follows NetworkManager's signals: a daemon
// that hangs is no drop, a daemon that restarts is read anew, and a change is
// told as it happens.
#include <atomic>

#include "tests/integration/networkmanager_fixture.h"

namespace tamsor::nmtest {
namespace {

// A daemon stopped where it stands keeps its name on the bus and answers
// nothing: the tunnel it had up is still listed, and the look at it answers at
// once instead of waiting out the call's time-out as "cannot tell".
TEST_F(NetworkManagerDialerTest, HangingDaemonLeavesTheTunnelListed) {
    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress), 0u);
    ASSERT_TRUE(WaitUntil([&] { return ListedNames() == std::vector<std::string>{"Tamsor"}; }));

    ASSERT_TRUE(sandbox_->PauseNetworkManager());
    std::vector<ConnectionInfo> connections;
    EXPECT_EQ(dialer_->ListConnections(connections, 10), 0u);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections.front().entryName, "Tamsor");
    ASSERT_TRUE(sandbox_->ResumeNetworkManager());

    // Running again, its signals still reach the list.
    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);
    Deactivate(tunnels.front());
    EXPECT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));
}

// The daemon ends while the tunnel is up and a new one starts: while none runs
// the list cannot be had (no news of a drop); the new daemon has no tunnel of
// ours, and each step is told to whoever listens.
TEST_F(NetworkManagerDialerTest, RestartedDaemonIsReadAnew) {
    std::atomic<int> told{0};
    dialer_->SetConnectionsChanged([&] { ++told; });
    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress), 0u);
    ASSERT_TRUE(WaitUntil([&] { return ListedNames() == std::vector<std::string>{"Tamsor"}; }));

    int before = told;
    ASSERT_TRUE(sandbox_->StopNetworkManager());
    ASSERT_TRUE(WaitUntil([&] { return told > before; }));
    std::vector<ConnectionInfo> connections;
    EXPECT_NE(dialer_->ListConnections(connections, 10), 0u);

    before = told;
    ASSERT_TRUE(sandbox_->StartNetworkManager());
    EXPECT_TRUE(WaitUntil([&] { return told > before; }));
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<ConnectionInfo> now;
        return dialer_->ListConnections(now, 10) == 0 && now.empty();
    }));
    dialer_->SetConnectionsChanged({});
}

// Another client's VPN that comes and goes is listed and unlisted from the
// daemon's signals alone.
TEST_F(NetworkManagerDialerTest, ForeignActivationIsListedFromSignals) {
    ASSERT_TRUE(WaitUntil([&] {
        std::vector<ConnectionInfo> now;
        return dialer_->ListConnections(now, 10) == 0;
    }));
    const QString foreignProfile = ActivateForeignVpn(QStringLiteral("Other VPN"), 0x2);
    const std::string foreign = ForeignListedName(foreignProfile);
    EXPECT_TRUE(WaitUntil([&] { return ListedNames() == std::vector<std::string>{foreign}; }));
    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);
    Deactivate(tunnels.front());
    EXPECT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));
}

}  // namespace
}  // namespace tamsor::nmtest
