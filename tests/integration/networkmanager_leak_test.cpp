// What leaves the machine beside the tunnel, counted where it would arrive: the
// base connection's far end sits in a namespace of its own ("the internet"), a
// capture there counts every frame, and a generator on the machine sends UDP over
// IPv4 and IPv6 to addresses only the default routes reach, and makes name
// look-ups through the system's resolver. The test plug-in's tunnel carries IPv4
// only, as ours do, while the base connection brings an IPv6 default route.
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "platform/blocking/networkmanager_network_block.h"
#include "tests/integration/networkmanager_fixture.h"

namespace tamsor::nmtest {
namespace {

// Packets of each kind per probe: enough that a leak cannot hide, few enough for
// a small machine.
constexpr int kPackets = 200;
const std::string kProbe = TAMSOR_SOURCE_DIR "/tests/support/networkmanager/leak_probe.py";

// What one probe saw arrive outside the tunnel, and how many IPv6 sends the
// machine itself refused.
struct Arrived {
    int ipv4 = -1;
    int ipv6 = -1;
    int lan6 = -1;    // to the LAN's own IPv6 address, which must keep working
    int server = -1;  // to the tunnel's server, which a redial must reach
    int dns = -1;
    int ipv6Refused = -1;
    std::string text;
};

class NetworkManagerLeakTest : public NetworkManagerDialerTest {
protected:
    std::vector<std::string> Protocols() const override { return {"pptp"}; }
    void Configure(NetworkManagerSandbox& sandbox) override {
        sandbox.WriteResolvConf();
        sandbox.SeparateInternet();
    }

    Arrived Probe() {
        std::string output;
        const int status = sandbox_->RunInside(
            "/usr/bin/python3 " + kProbe + " " + std::to_string(kPackets), &output);
        Arrived arrived;
        arrived.text = "probe status " + std::to_string(status) + ": " + output;
        const QJsonObject counts =
            QJsonDocument::fromJson(QByteArray::fromStdString(output)).object();
        if (status != 0 || counts.isEmpty()) {
            return arrived;
        }
        arrived.ipv4 = counts.value(QStringLiteral("ipv4")).toInt(-1);
        arrived.ipv6 = counts.value(QStringLiteral("ipv6")).toInt(-1);
        arrived.lan6 = counts.value(QStringLiteral("lan6")).toInt(-1);
        arrived.server = counts.value(QStringLiteral("server")).toInt(-1);
        arrived.dns = counts.value(QStringLiteral("dns")).toInt(-1);
        arrived.ipv6Refused = counts.value(QStringLiteral("refused"))
                                  .toObject()
                                  .value(QStringLiteral("ipv6"))
                                  .toInt(-1);
        return arrived;
    }

    // The name servers of the resolv.conf that NetworkManager writes.
    QStringList NameServers() {
        QFile file(QString::fromStdString(sandbox_->ResolvConfPath()));
        QStringList servers;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
                const QStringList words = line.simplified().split(QLatin1Char(' '));
                if (words.size() == 2 && words[0] == QStringLiteral("nameserver")) {
                    servers << words[1];
                }
            }
        }
        return servers;
    }

    // Without a tunnel everything goes out through the base connection: the
    // capture sees it all, or a zero later would show nothing. The first probes
    // may come while the base connection's IPv6 address is still tentative.
    void ExpectEverythingLeavesWithoutATunnel(const char* when) {
        Arrived arrived;
        EXPECT_TRUE(WaitUntil(
            [&] {
                arrived = Probe();
                return arrived.ipv4 == kPackets && arrived.ipv6 == kPackets &&
                       arrived.lan6 == kPackets && arrived.dns > 0;
            },
            std::chrono::seconds(60)))
            << when << ": " << arrived.text;
    }

    // Dials Tamsor's entry with the IPv6 option as given, and waits until
    // NetworkManager has put the tunnel's name server alone into resolv.conf,
    // which it does once the tunnel's configuration is in place.
    ConnectionHandle Connect(bool blockIpv6Leak, Progress& progress,
                             const std::string& server = "vpn1.example") {
        VpnEntry entry = EntryFor(1, server);
        entry.blockIpv6Leak = blockIpv6Leak;
        const ConnectionHandle handle = DialToEnd(entry, "secret", progress);
        EXPECT_NE(handle, 0u);
        EXPECT_TRUE(WaitUntil([&] {
            return NameServers() == QStringList{QStringLiteral("10.200.0.1")};
        })) << NameServers().join(QLatin1Char(' ')).toStdString();
        return handle;
    }

    // The kernel's route to `address` on the machine, as `ip route get` tells it.
    std::string RouteTo(const std::string& address) {
        std::string output;
        sandbox_->RunInside("ip -o route get " + address + " 2>&1", &output);
        return output;
    }

    void HangUpAndWait(ConnectionHandle handle) {
        dialer_->HangUp(handle);
        EXPECT_TRUE(WaitUntil([&] { return ActiveVpnPaths().empty(); }));
    }
};

TEST_F(NetworkManagerLeakTest, WhileConnectedNothingLeavesBesideTheTunnelAndTheLanStillAnswers) {
    ExpectEverythingLeavesWithoutATunnel("before the dial");

    Progress progress;
    const ConnectionHandle handle = Connect(true, progress);
    ASSERT_NE(handle, 0u);
    const Arrived connected = Probe();
    EXPECT_EQ(connected.ipv4, 0) << connected.text;
    EXPECT_EQ(connected.ipv6, 0) << connected.text;
    EXPECT_EQ(connected.dns, 0) << connected.text;
    EXPECT_EQ(connected.lan6, kPackets) << "the LAN's IPv6 must keep working\n" << connected.text;
    // Refused on the machine, so programs fall back to IPv4 at once.
    EXPECT_EQ(connected.ipv6Refused, kPackets) << connected.text;

    // The hold lives exactly as long as the tunnel.
    HangUpAndWait(handle);
    ExpectEverythingLeavesWithoutATunnel("after the hang-up");
}

TEST_F(NetworkManagerLeakTest, WithTheOptionOffIpv6LeavesBesideTheTunnel) {
    ExpectEverythingLeavesWithoutATunnel("before the dial");

    Progress progress;
    const ConnectionHandle handle = Connect(false, progress);
    ASSERT_NE(handle, 0u);
    const Arrived connected = Probe();
    EXPECT_EQ(connected.ipv4, 0) << connected.text;
    EXPECT_EQ(connected.ipv6, kPackets) << connected.text;
    EXPECT_EQ(connected.dns, 0) << connected.text;
    HangUpAndWait(handle);
}

// The blocking kill-switch's block, held around a tunnel to a server only the
// default route reaches (the address the probe sends to as "server").
TEST_F(NetworkManagerLeakTest, ABlockHeldAroundTheTunnelLetsNothingOutAfterADropButTheRedial) {
    const std::string server = "198.51.100.9";
    ExpectEverythingLeavesWithoutATunnel("before the dial");
    auto block = std::make_unique<platform::NetworkManagerNetworkBlock>(sandbox_->BusAddress());
    ASSERT_TRUE(block->Available());
    EXPECT_EQ(block->State(), platform::BlockState::Lifted);
    EXPECT_FALSE(block->Hold().done) << "no tunnel, no block";

    Progress progress;
    ASSERT_NE(Connect(true, progress, server), 0u);
    const platform::BlockResult held = block->Hold();
    ASSERT_TRUE(held.done) << held.why;
    EXPECT_EQ(block->State(), platform::BlockState::Held);
    EXPECT_TRUE(block->Hold().done) << "holding again changes nothing";
    // Never on disk: a reboot clears it.
    EXPECT_TRUE(FileNames(sandbox_->EtcDir() + "/system-connections") ==
                std::vector<std::string>{"base.nmconnection"});
    // The tunnel's default route still wins over the block's.
    EXPECT_NE(RouteTo("198.51.100.7").find(" dev tun"), std::string::npos)
        << RouteTo("198.51.100.7");
    Arrived arrived = Probe();
    EXPECT_EQ(arrived.ipv4, 0) << arrived.text;
    EXPECT_EQ(arrived.dns, 0) << arrived.text;

    // The tunnel drops under the program, which is gone too: the objects end
    // without lifting anything.
    block.reset();
    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);
    Deactivate(tunnels.front());
    ASSERT_TRUE(WaitUntil([&] { return ActiveVpnPaths().empty(); }));
    EXPECT_NE(RouteTo("198.51.100.7").find("No route to host"), std::string::npos)
        << RouteTo("198.51.100.7");
    arrived = Probe();
    EXPECT_EQ(arrived.ipv4, 0) << arrived.text;
    EXPECT_EQ(arrived.ipv6, 0) << arrived.text;
    EXPECT_EQ(arrived.dns, 0) << arrived.text;
    EXPECT_EQ(arrived.server, kPackets) << "a redial must reach the server\n" << arrived.text;
    EXPECT_EQ(arrived.lan6, kPackets) << arrived.text;

    // The next start finds the block in place.
    block = std::make_unique<platform::NetworkManagerNetworkBlock>(sandbox_->BusAddress());
    EXPECT_EQ(block->State(), platform::BlockState::Held);

    // A redial comes up through the block, and traffic takes the tunnel again.
    Progress redial;
    const ConnectionHandle again = Connect(true, redial, server);
    ASSERT_NE(again, 0u);
    EXPECT_NE(RouteTo("198.51.100.7").find(" dev tun"), std::string::npos)
        << RouteTo("198.51.100.7");
    arrived = Probe();
    EXPECT_EQ(arrived.ipv4, 0) << arrived.text;
    EXPECT_EQ(arrived.ipv6, 0) << arrived.text;
    EXPECT_EQ(arrived.dns, 0) << arrived.text;

    // Only lifting ends it: then everything, the host route's server too, goes
    // out as before.
    HangUpAndWait(again);
    EXPECT_EQ(block->State(), platform::BlockState::Held);
    const platform::BlockResult lifted = block->Lift();
    ASSERT_TRUE(lifted.done) << lifted.why;
    EXPECT_EQ(block->State(), platform::BlockState::Lifted);
    ExpectEverythingLeavesWithoutATunnel("after the lift");
}

}  // namespace
}  // namespace tamsor::nmtest
