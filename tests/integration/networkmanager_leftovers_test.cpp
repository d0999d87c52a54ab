// What the dialer leaves in NetworkManager and what it takes for its own: a
// password handed over for a dial that never ended, another program's VPN that
// bears the entry's name, and a system bus that went away and came back.
#include <QDirIterator>
#include <atomic>

#include "tests/integration/networkmanager_fixture.h"
#include "vpn/connections.h"
#include "vpn/dialer_state.h"

namespace tamsor::nmtest {
namespace {

// Every file under `dir` (recursively) whose text holds `needle`.
std::vector<std::string> FilesHolding(const std::string& dir, const QByteArray& needle) {
    std::vector<std::string> holding;
    QDirIterator files(QString::fromStdString(dir), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
            holding.push_back(file.fileName().toStdString());
        }
    }
    return holding;
}

// A run that ends in the middle of a dial (killed: nothing of it hangs up or
// clears anything) leaves its password with NetworkManager and the dial going on.
// The next start hangs that dial up and takes the password away with the entry.
TEST_F(NetworkManagerDialerTest, TheNextStartTakesAwayThePasswordOfADialThatNeverEnded) {
    Progress progress;
    ConnectionHandle handle = 0;
    // "stall": the plug-in never completes the connect.
    ASSERT_EQ(WriteAndDial(EntryFor(1, "vpn1.example"), "stall", progress, handle), 0u);
    ASSERT_TRUE(WaitUntil([&] { return !FilesHolding(sandbox_->RunDir(), "stall").empty(); }))
        << "the password should be with NetworkManager while the dial goes on";
    dialer_.reset();  // the run is gone without a word to the daemon

    dialer_ = std::make_unique<NetworkManagerRemoteAccess>(sandbox_->BusAddress());
    vpn::DialerState state;
    vpn::ClearEarlierRun(*dialer_, state);

    EXPECT_TRUE(WaitUntil([&] { return ActiveVpnPaths().empty(); }));
    EXPECT_TRUE(TamsorProfilePath().isEmpty());
    EXPECT_EQ(FilesHolding(sandbox_->RunDir(), "stall"), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(sandbox_->EtcDir(), "stall"), std::vector<std::string>{});
}

// Another program's VPN named like our entry is not ours: connecting (which
// hangs up our entry's tunnel first), disconnecting and the start-up clean-up
// leave it up, and it never reads as our tunnel.
TEST_F(NetworkManagerDialerTest, ANamesakeOfAnotherProgramIsNeverTakenForOurs) {
    const QString namesake = ActivateForeignVpn(QStringLiteral("Tamsor"), 0x2);
    ASSERT_FALSE(namesake.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return ActiveVpnPaths().size() == 1; }));
    const QString namesakeActive = ActiveVpnPaths().front();
    vpn::DialerState state;
    EXPECT_FALSE(vpn::IsVpnConnected(*dialer_));

    vpn::ClearEarlierRun(*dialer_, state);
    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress), 0u);
    EXPECT_TRUE(vpn::IsVpnConnected(*dialer_));
    vpn::HangUp(*dialer_, state, "");
    EXPECT_TRUE(WaitUntil([&] { return !vpn::IsVpnConnected(*dialer_); }));

    EXPECT_EQ(ActiveVpnPaths(), std::vector<QString>{namesakeActive});
    EXPECT_FALSE(ProfileSettings(namesake).isEmpty());
}

// The system bus restarts (NetworkManager comes back on the new one): the next
// dial works without a new back end, and its progress is heard again.
TEST_F(NetworkManagerDialerTest, TheDialerWorksAgainAfterTheSystemBusRestarted) {
    Progress before;
    const ConnectionHandle first = DialToEnd(EntryFor(1, "vpn1.example"), "secret", before);
    ASSERT_NE(first, 0u);
    dialer_->HangUp(first);
    ASSERT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));

    ASSERT_TRUE(sandbox_->RestartBus());

    Progress after;
    const ConnectionHandle second = DialToEnd(EntryFor(1, "vpn1.example"), "secret", after);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(after.Seen().back(), (std::pair<uint32_t, uint32_t>{kConnected, 0}));
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"Tamsor"});
    dialer_->HangUp(second);
    EXPECT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));
}

// A tunnel that falls after it was up (no dial watches it any more) is told at
// once as a change of the connections, and so is the end of the daemon.
TEST_F(NetworkManagerDialerTest, ADropIsToldAsAChangeOfTheConnections) {
    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress), 0u);
    std::atomic<int> told{0};
    dialer_->SetConnectionsChanged([&told] { ++told; });
    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);

    Deactivate(tunnels.front());
    EXPECT_TRUE(WaitUntil([&] { return told > 0; }));
    EXPECT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));

    told = 0;
    ASSERT_TRUE(sandbox_->StopNetworkManager());
    EXPECT_TRUE(WaitUntil([&] { return told > 0; }));
    dialer_->SetConnectionsChanged({});
}

}  // namespace
}  // namespace tamsor::nmtest
