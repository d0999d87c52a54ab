// Hanging up and the tunnel check over the dialer's connection list: only
// connections of Tamsor's own entry, or of the entry named, are ever ours; a VPN
// that another program dialled is never counted nor hung up, whatever its type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/remote_access/simulated_remote_access.h"
#include "vpn/connections.h"

namespace tamsor::vpn {
namespace {

using platform::ConnectionHandle;
using platform::ConnectionInfo;

struct ListedCase {
    const char* name;
    std::vector<ConnectionInfo> listed;
    std::string lastEntryName;  // of the last dial of this run; empty before any
    std::string entryName;      // given to HangUp
    std::vector<ConnectionHandle> hungUp;
    bool connected;  // what IsVpnConnected says of the same list
};

class ConnectionsTest : public ::testing::TestWithParam<ListedCase> {};

TEST_P(ConnectionsTest, HangsUpTheFirstConnectionOfTheNameAndCountsOnlyOurs) {
    const ListedCase& c = GetParam();
    platform::SimulatedRemoteAccess remote;
    for (const ConnectionInfo& connection : c.listed) {
        remote.AddConnection(connection);
    }
    EXPECT_EQ(IsVpnConnected(remote), c.connected);

    DialerState state;
    state.lastEntryName = c.lastEntryName;
    HangUp(remote, state, c.entryName);
    EXPECT_EQ(remote.HangUps(), c.hungUp);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ConnectionsTest,
    ::testing::Values(
        ListedCase{"NothingListed", {}, "", "", {}, false},
        ListedCase{"LeftFromAnEarlierRun", {{7, "Tamsor", "vpn", "ppp0"}}, "", "", {7}, true},
        ListedCase{
            "AnotherProgramsVpnIsNotOurs", {{5, "office", "vpn", "ppp0"}}, "", "", {}, false},
        ListedCase{"OursBehindAnotherProgramsVpn",
                   {{5, "office", "vpn", "ppp0"}, {6, "Tamsor", "vpn", "ppp1"}},
                   "",
                   "",
                   {6},
                   true},
        ListedCase{"OnlyTheFirstOfTwo",
                   {{1, "Tamsor", "vpn", "ppp0"}, {2, "Tamsor", "vpn", "ppp1"}},
                   "",
                   "",
                   {1},
                   true},
        ListedCase{
            "TheNameMatchesWhateverTheType", {{3, "Tamsor", "pppoe", ""}}, "", "", {3}, true},
        ListedCase{"TheNameMatchesExactly", {{4, "tamsor", "vpn", "ppp0"}}, "", "", {}, false},
        ListedCase{"EmptyNameStandsForTheLastDial",
                   {{1, "Tamsor", "vpn", "ppp0"}, {2, "dialled", "vpn", "ppp1"}},
                   "dialled",
                   "",
                   {2},
                   true},
        ListedCase{"AGivenNameWinsOverTheLastDial",
                   {{2, "dialled", "vpn", "ppp0"}, {3, "given", "vpn", "ppp1"}},
                   "dialled",
                   "given",
                   {3},
                   false}),
    [](const auto& test) { return std::string(test.param.name); });

// However much of ours is listed, a list that cannot be had means no tunnel and
// nothing to hang up.
TEST(ConnectionsListFailureTest, MeansNoTunnelAndNoHangUp) {
    struct Case {
        const char* name;
        uint32_t listResult;
        size_t othersListed;
    };
    const Case cases[] = {
        {"refused", 603, 0},
        {"anotherError", 1, 0},
        // One more than the room the list is read with: the dialer refuses it.
        {"moreThanTheRoom", 0, kConnectionRoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SimulatedRemoteAccess remote;
        remote.AddConnection({1, kEntryName, "vpn", "ppp0"});
        for (size_t i = 0; i < c.othersListed; ++i) {
            remote.AddConnection({0, "other-" + std::to_string(i), "vpn", ""});
        }
        remote.SetListResult(c.listResult);
        EXPECT_FALSE(IsVpnConnected(remote));
        HangUp(remote, DialerState{}, "");
        EXPECT_TRUE(remote.HangUps().empty());
        EXPECT_EQ(remote.Connections().size(), 1 + c.othersListed);
    }
}

TEST(ConnectionsListFailureTest, AFullRoomIsStillRead) {
    platform::SimulatedRemoteAccess remote;
    for (size_t i = 1; i < kConnectionRoom; ++i) {
        remote.AddConnection({0, "other-" + std::to_string(i), "vpn", ""});
    }
    remote.AddConnection({99, kEntryName, "vpn", "ppp0"});
    EXPECT_TRUE(IsVpnConnected(remote));
    HangUp(remote, DialerState{}, "");
    EXPECT_EQ(remote.HangUps(), std::vector<ConnectionHandle>{99});
}

}  // namespace
}  // namespace tamsor::vpn
