// What leaves the machine beside the tunnel, counted where it would arrive: the
// base connection's far end sits in a namespace of its own ("the internet"), a
// capture there counts every frame, and a generator on the machine sends UDP over
// IPv4 and IPv6 to addresses only the default routes reach, and makes name
// look-ups through the system's resolver. The test plug-in's tunnel carries IPv4
// only, as ours do, while the base connection brings an IPv6 default route.
#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <cstdio>

#include "platform/blocking/networkmanager_network_block.h"
#include "tests/integration/kill_switch_window.h"
#include "tests/integration/networkmanager_fixture.h"

namespace tamsor::nmtest {
namespace {

// Packets of each kind per probe: enough that a leak cannot hide, few enough for
// a small machine.
constexpr int kPackets = 200;
const std::string kProbe = TAMSOR_SOURCE_DIR "/tests/support/networkmanager/leak_probe.py";
const std::string kNameServer = TAMSOR_SOURCE_DIR "/tests/support/networkmanager/name_server.py";
// A line known by a name that the LAN's name server answers.
const std::string kLineName = "vpn-line.test";
const std::string kLineAddress = "198.51.100.9";  // the probe's "server"
const std::string kOtherLineAddress = "198.51.100.20";

// Looks a name up the way the machine in the sandbox does, through the name
// servers NetworkManager put in its resolv.conf; holds nothing of the test, as
// a look-up may end after it.
platform::ServerAddresses::Resolver ResolverInside(const std::string& insidePid) {
    return [insidePid](const std::string& host) {
        const std::string command =
            "nsenter -t " + insidePid + " -n -m getent ahostsv4 " + host + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return std::string();
        }
        char line[256] = {};
        const bool read = fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        const std::string text = read ? line : "";
        return text.substr(0, text.find(' '));
    };
}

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

    // Host routes of the kernel's main table to `address` alone.
    std::string HostRouteTo(const std::string& address) {
        std::string output;
        sandbox_->RunInside("ip -4 route show " + address + "/32", &output);
        return output;
    }

    // A name server at the LAN's address, in "the internet", answering kLineName;
    // it ends with the sandbox (it watches the sandbox's bus socket).
    void StartNameServer() {
        const std::string bus = sandbox_->BusAddress();
        const std::string socket = bus.substr(bus.find('=') + 1, bus.find(',') - bus.find('=') - 1);
        sandbox_->RunInside("ip netns exec internet /usr/bin/python3 " + kNameServer +
                            " 10.99.0.1 " + socket + " " + kLineName + "=" + kLineAddress +
                            " >/dev/null 2>&1 &");
        EXPECT_TRUE(WaitUntil(
            [&] { return ResolverInside(sandbox_->InsidePid())(kLineName) == kLineAddress; }));
    }

    // From now on the plug-in looks its gateway up and needs a route to it, as a
    // real one does before its link can start.
    void PluginReachesItsServer() {
        QFile mark(QString::fromStdString(sandbox_->EtcDir() + "/test-vpn-reaches-gateway"));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    }

    // A block as the program makes it, with the dialer asking it before each dial.
    std::unique_ptr<platform::NetworkManagerNetworkBlock> MakeBlock() {
        auto block = std::make_unique<platform::NetworkManagerNetworkBlock>(
            sandbox_->BusAddress(), "Tamsor", ResolverInside(sandbox_->InsidePid()));
        dialer_->SetBeforeDial([block = block.get()](const std::string& gateway) {
            return block->BeforeDial(gateway);
        });
        return block;
    }

    // Another client takes the tunnel down under the program.
    void DropTheTunnel() {
        const std::vector<QString> tunnels = ActiveVpnPaths();
        ASSERT_EQ(tunnels.size(), 1u);
        Deactivate(tunnels.front());
        ASSERT_TRUE(WaitUntil([&] { return ActiveVpnPaths().empty(); }));
    }

    std::string DialledGateway() {
        const QVariant data = ProfileSettings(TamsorProfilePath())
                                  .value(QStringLiteral("vpn"))
                                  .value(QStringLiteral("data"));
        return qdbus_cast<NmStringMap>(data).value(QStringLiteral("gateway")).toStdString();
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

// A line known by name: once the block holds, its name server answers nothing,
// so the redial dials the address the name had while the tunnel was up. The
// program that redials is a new one, as after a crash: the block remembers.
TEST_F(NetworkManagerLeakTest, ARedialByNameThroughTheBlockDialsTheAddressLearntBeforeTheDrop) {
    StartNameServer();
    PluginReachesItsServer();
    auto block = MakeBlock();

    Progress progress;
    ASSERT_NE(Connect(true, progress, kLineName), 0u);
    EXPECT_EQ(DialledGateway(), kLineName) << "without a block the name is dialled as it is";
    // The address is learnt off the window's thread: a hold may come first and
    // place the block alone; the next one opens the server's way.
    EXPECT_TRUE(WaitUntil([&] {
        return block->Hold().done &&
               HostRouteTo(kLineAddress).find("dev veth0") != std::string::npos;
    })) << HostRouteTo(kLineAddress);

    block.reset();
    DropTheTunnel();
    std::string looked;
    EXPECT_NE(sandbox_->RunInside("getent ahostsv4 " + kLineName, &looked), 0)
        << "the block holds the name servers: " << looked;

    block = MakeBlock();
    Progress redial;
    const ConnectionHandle again = Connect(true, redial, kLineName);
    ASSERT_NE(again, 0u) << sandbox_->Log();
    EXPECT_EQ(DialledGateway(), kLineAddress);
    Arrived arrived = Probe();
    EXPECT_EQ(arrived.ipv4, 0) << arrived.text;
    EXPECT_EQ(arrived.dns, 0) << arrived.text;

    HangUpAndWait(again);
    ASSERT_TRUE(block->Lift().done);
    EXPECT_EQ(HostRouteTo(kLineAddress), "");
}

// A redial to another server than the one the block was made for (switch IP,
// or the user's pick while blocked) finds that server's way open, and only the
// way of the server in use stays open once its tunnel is up.
TEST_F(NetworkManagerLeakTest, ARedialToAnotherServerFindsItsWayOpenThroughTheBlock) {
    PluginReachesItsServer();
    auto block = MakeBlock();
    Progress progress;
    ASSERT_NE(Connect(true, progress, kLineAddress), 0u);
    ASSERT_TRUE(block->Hold().done);
    DropTheTunnel();
    EXPECT_NE(RouteTo(kOtherLineAddress).find("No route to host"), std::string::npos)
        << RouteTo(kOtherLineAddress);

    Progress redial;
    const ConnectionHandle again = Connect(true, redial, kOtherLineAddress);
    ASSERT_NE(again, 0u) << sandbox_->Log();
    ASSERT_TRUE(block->Hold().done);
    EXPECT_NE(HostRouteTo(kOtherLineAddress).find("dev veth0"), std::string::npos);
    EXPECT_EQ(HostRouteTo(kLineAddress), "") << "the earlier server's way closes";
    const Arrived arrived = Probe();
    EXPECT_EQ(arrived.ipv4, 0) << arrived.text;
    EXPECT_EQ(arrived.server, 0) << "the earlier server is reached through the tunnel\n"
                                 << arrived.text;

    // A way opened for a dial and then left is closed by the lift, too.
    HangUpAndWait(again);
    EXPECT_EQ(block->BeforeDial(kLineAddress), kLineAddress);
    EXPECT_NE(HostRouteTo(kLineAddress).find("dev veth0"), std::string::npos);
    ASSERT_TRUE(block->Lift().done);
    EXPECT_EQ(HostRouteTo(kLineAddress), "");
    EXPECT_EQ(HostRouteTo(kOtherLineAddress), "");
}

// The program dies by SIGKILL while its block holds: nothing of the block goes
// with the process. Nothing leaves beside the tunnel, nor once the tunnel drops,
// and the next start shows the block and lifts it with the restore label.
TEST_F(NetworkManagerLeakTest,
       AProgramKilledWhileTheBlockHoldsLeavesItAndTheNextStartOffersRestore) {
    QProcess program;
    program.start(QStringLiteral(NM_BLOCK_SESSION_PATH),
                  {QString::fromStdString(sandbox_->BusAddress())});
    ASSERT_TRUE(program.waitForStarted());
    const auto ask = [&](const std::string& command) {
        program.write(QByteArray::fromStdString(command + "\n"));
        EXPECT_TRUE(WaitUntil([&] { return program.canReadLine(); }, std::chrono::seconds(60)))
            << command;
        return program.readLine().trimmed().toStdString();
    };
    ASSERT_EQ(ask("connect " + kLineAddress), "connect connected");
    ASSERT_EQ(ask("hold"), "hold held");
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished());
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);

    Arrived arrived = Probe();
    EXPECT_EQ(arrived.ipv4, 0) << arrived.text;
    EXPECT_EQ(arrived.ipv6, 0) << arrived.text;
    EXPECT_EQ(arrived.dns, 0) << arrived.text;
    DropTheTunnel();
    arrived = Probe();
    EXPECT_EQ(arrived.ipv4, 0) << arrived.text;
    EXPECT_EQ(arrived.ipv6, 0) << arrived.text;
    EXPECT_EQ(arrived.dns, 0) << arrived.text;
    EXPECT_EQ(arrived.server, kPackets) << arrived.text;

    KillSwitchWindow next(*dialer_, sandbox_->BusAddress());
    next.values.blockAll = "yes";
    next.killSwitch.RestoreArmed();
    next.killSwitch.ShowLeftBlock();
    EXPECT_EQ(next.status.Text(), supervision::kBlockLeftStatus);
    EXPECT_EQ(supervision::StateOf(next.values), supervision::KillSwitchState::Fired);
    next.killSwitch.RestoreClicked();
    EXPECT_EQ(next.status.Text(), supervision::kBlockLifted);
    EXPECT_EQ(next.block.State(), platform::BlockState::Lifted);
    ExpectEverythingLeavesWithoutATunnel("after the restore");
}

}  // namespace
}  // namespace tamsor::nmtest
