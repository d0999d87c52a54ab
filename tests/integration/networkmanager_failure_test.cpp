// The NetworkManager dialer against the real daemon: the ways a dial fails, each
// ending in a clear error code and text, never in a wait without end.
#include <QProcess>
#include <atomic>

#include "tests/integration/networkmanager_fixture.h"

namespace tamsor::nmtest {
namespace {

// The plug-in refuses the login: the dial ends in an error notification whose
// code reads as a login failure, and nothing is left connected.
TEST_F(NetworkManagerDialerTest, LoginFailureIsAnErrorNotification) {
    // Like the dialer on a fault, the callback lists the connections and hangs up
    // from inside the notification: no deadlock, and the list call works there.
    std::atomic<uint32_t> listedInside{~0u};
    Progress progress([&](uint32_t, uint32_t error) {
        if (error != 0) {
            std::vector<ConnectionInfo> connections;
            listedInside = dialer_->ListConnections(connections, 10);
            for (const ConnectionInfo& connection : connections) {
                dialer_->HangUp(connection.handle);
            }
        }
    });
    const ConnectionHandle handle = DialToEnd(EntryFor(1, "vpn1.example"), "wrong", progress);
    ASSERT_NE(handle, 0u);
    const auto seen = progress.Seen();
    EXPECT_EQ(seen.front(), (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ(seen.back().second, 691u);
    EXPECT_NE(seen.back().first, kConnected);
    EXPECT_EQ(listedInside, 0u);
    EXPECT_EQ(dialer_->ErrorText(691), "由于用户名或密码无效，访问被拒绝。");
    EXPECT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));
}

// Without NetworkManager every call fails at once with a text that says so; a
// dial is refused at its start, so nothing waits for progress.
TEST_F(NetworkManagerDialerTest, NetworkManagerNotRunningIsAClearError) {
    Progress earlier;
    ASSERT_NE(DialToEnd(EntryFor(1, "vpn1.example"), "secret", earlier), 0u);
    ASSERT_TRUE(sandbox_->StopNetworkManager());

    EXPECT_EQ(dialer_->WriteEntry(kPhonebook, "Tamsor", EntryFor(1, "vpn1.example")), 711u);
    Progress progress;
    ConnectionHandle handle = 0;
    EXPECT_EQ(dialer_->Dial(kPhonebook, ParamsFor("secret"), progress.Callback(), handle), 711u);
    std::vector<ConnectionInfo> connections;
    EXPECT_EQ(dialer_->ListConnections(connections, 10), 711u);
    EXPECT_NE(dialer_->ErrorText(711).find("NetworkManager"), std::string::npos);
    EXPECT_TRUE(progress.Seen().empty());

    // A dialer without any bus answers the same.
    NetworkManagerRemoteAccess nowhere("unix:path=" + sandbox_->RunDir() + "/no-such-bus");
    EXPECT_EQ(nowhere.ListConnections(connections, 10), 711u);
}

// NetworkManager goes away in the middle of a dial: the dial ends with an error
// notification instead of waiting for signals that never come.
TEST_F(NetworkManagerDialerTest, NetworkManagerGoingAwayEndsTheDial) {
    Progress progress;
    ConnectionHandle handle = 0;
    ASSERT_EQ(WriteAndDial(EntryFor(1, "vpn1.example"), "stall", progress, handle), 0u);
    ASSERT_TRUE(WaitUntil([&] { return progress.Seen().size() >= 3; }));  // connecting
    ASSERT_TRUE(sandbox_->StopNetworkManager());
    ASSERT_TRUE(progress.WaitForEnd());
    EXPECT_EQ(progress.Seen().back(), (std::pair<uint32_t, uint32_t>{0x2001, 711}));
}

class NetworkManagerWithoutL2tpTest : public NetworkManagerDialerTest {
protected:
    std::vector<std::string> Protocols() const override { return {"pptp", "sstp"}; }
};

// A protocol whose plug-in is not installed: the dial is refused at its start
// with a text that names the package to install.
TEST_F(NetworkManagerWithoutL2tpTest, MissingPluginRefusesTheDial) {
    Progress progress;
    ConnectionHandle handle = 0;
    const uint32_t result = WriteAndDial(EntryFor(3, "vpn1.example"), "secret", progress, handle);
    EXPECT_EQ(result, 782u);
    EXPECT_NE(dialer_->ErrorText(result).find("network-manager-l2tp"), std::string::npos)
        << result << " " << dialer_->ErrorText(result);
    EXPECT_TRUE(ListedNames().empty());
}

class NetworkManagerRefusingTest : public NetworkManagerDialerTest {
protected:
    void Configure(NetworkManagerSandbox& sandbox) override { sandbox.RefuseNonRootClients(); }
};

// NetworkManager refuses an ordinary user (as polkit does when it does not
// authorise them): writing the entry fails at once with a text that says so.
TEST_F(NetworkManagerRefusingTest, RefusedAuthorisationIsAClearError) {
    QProcess probe;
    probe.start(QStringLiteral(NM_USER_PROBE_PATH),
                {QString::fromStdString(sandbox_->BusAddress()), QStringLiteral("65534")});
    ASSERT_TRUE(probe.waitForFinished(60000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("5"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("拒绝访问。"))) << lines[1].toStdString();
    EXPECT_TRUE(TamsorProfilePath().isEmpty());
}

}  // namespace
}  // namespace tamsor::nmtest
