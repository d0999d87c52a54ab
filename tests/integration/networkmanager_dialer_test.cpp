// The NetworkManager dialer against the real NetworkManager daemon, in a network
// namespace of its own on a private system bus; only the PPP link is replaced by
// the test VPN plug-in on a TUN device. The paths where a dial connects.
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "platform/remote_access/networkmanager/nm_progress_relay.h"
#include "tests/integration/networkmanager_fixture.h"
#include "tests/support/private_bus.h"

namespace tamsor::nmtest {
namespace {

struct ProtocolCase {
    const char* name;
    uint32_t strategy;
    const char* server;
    const char* serviceType;
};

void PrintTo(const ProtocolCase& protocol, std::ostream* out) {
    *out << protocol.name;
}

class NetworkManagerDialerProtocolTest : public NetworkManagerDialerTest,
                                         public ::testing::WithParamInterface<ProtocolCase> {};

// The user's path: write the entry, dial, watch the progress up to connected,
// see the connection listed under the entry's name, hang up, see it gone.
TEST_P(NetworkManagerDialerProtocolTest, DialsListsAndHangsUp) {
    const ProtocolCase& protocol = GetParam();
    Progress progress;
    const ConnectionHandle handle =
        DialToEnd(EntryFor(protocol.strategy, protocol.server), "secret", progress);
    ASSERT_NE(handle, 0u);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0, 0}, {5, 0}, {2, 0}, {12, 0}, {kConnected, 0}};
    EXPECT_EQ(progress.Seen(), expected);

    const std::vector<ConnectionInfo> listed = List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].entryName, "Tamsor");
    EXPECT_EQ(listed[0].deviceType, "vpn");
    EXPECT_EQ(listed[0].handle, handle);

    // The profile: this user's only, the protocol's plug-in, the default route,
    // and the password held by NetworkManager (flag 0), never handed back.
    const NmSettingsMap settings = ProfileSettings(TamsorProfilePath());
    EXPECT_EQ(settings.value(QStringLiteral("connection"))
                  .value(QStringLiteral("permissions"))
                  .toStringList(),
              QStringList{QStringLiteral("user:root:")});
    const QVariantMap vpn = settings.value(QStringLiteral("vpn"));
    EXPECT_EQ(vpn.value(QStringLiteral("service-type")).toString().toStdString(),
              protocol.serviceType);
    const NmStringMap data = qdbus_cast<NmStringMap>(vpn.value(QStringLiteral("data")));
    EXPECT_EQ(data.value(QStringLiteral("gateway")).toStdString(), protocol.server);
    EXPECT_EQ(data.value(QStringLiteral("user")), QStringLiteral("test"));
    EXPECT_EQ(data.value(QStringLiteral("password-flags")), QStringLiteral("0"));
    EXPECT_FALSE(data.contains(QStringLiteral("ignore-cert-warn")));
    EXPECT_FALSE(vpn.contains(QStringLiteral("secrets")));
    EXPECT_FALSE(
        settings.value(QStringLiteral("ipv4")).value(QStringLiteral("never-default")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("ipv4")).value(QStringLiteral("dns-priority")).toInt(),
              -50);

    // Once the plug-in has it, the password is cleared from the profile, also from
    // the copy NetworkManager keeps of in-memory profiles under /run; the tunnel stays.
    EXPECT_TRUE(WaitUntil([&] { return !StoredProfileText().contains("vpn-secrets"); }))
        << StoredProfileText().toStdString();
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"Tamsor"});

    dialer_->HangUp(handle);
    EXPECT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));
    // Connected was the dial's last word: the hang-up reports nothing.
    EXPECT_EQ(progress.Seen().size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Protocols, NetworkManagerDialerProtocolTest,
                         ::testing::Values(ProtocolCase{"PPTP", 1, "vpn1.example",
                                                        "org.freedesktop.NetworkManager.pptp"},
                                           ProtocolCase{"L2TP", 3, "vpn1.example",
                                                        "org.freedesktop.NetworkManager.l2tp"},
                                           ProtocolCase{"SSTP", 5, "vpn1.example:4433",
                                                        "org.freedesktop.NetworkManager.sstp"}),
                         [](const ::testing::TestParamInfo<ProtocolCase>& test) {
                             return std::string(test.param.name);
                         });

// Switch IP hangs up and dials again at once: the second dial connects too.
TEST_F(NetworkManagerDialerTest, RedialRightAfterHangUpConnects) {
    Progress first;
    const ConnectionHandle firstHandle = DialToEnd(EntryFor(1, "vpn1.example"), "secret", first);
    ASSERT_NE(firstHandle, 0u);
    dialer_->HangUp(firstHandle);

    Progress second;
    const ConnectionHandle secondHandle = DialToEnd(EntryFor(1, "vpn2.example"), "secret", second);
    ASSERT_NE(secondHandle, 0u);
    EXPECT_EQ(second.Seen().back(), (std::pair<uint32_t, uint32_t>{kConnected, 0}));
    EXPECT_NE(secondHandle, firstHandle);
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"Tamsor"});
}

// Another program's VPN is listed under its own name and its profile's UUID, a
// name no entry of ours can bear, so the dialer can tell it from its own; hanging
// up Tamsor's connection and deleting Tamsor's phonebook leave that VPN and its
// profile alone.
TEST_F(NetworkManagerDialerTest, ForeignVpnIsListedApartAndLeftAlone) {
    const QString foreignProfile = ActivateForeignVpn(QStringLiteral("Other VPN"), 0x2);
    const std::string foreign = "Other VPN [" +
                                ProfileSettings(foreignProfile)
                                    .value(QStringLiteral("connection"))
                                    .value(QStringLiteral("uuid"))
                                    .toString()
                                    .toStdString() +
                                "]";
    ASSERT_TRUE(WaitUntil([&] { return ListedNames() == std::vector<std::string>{foreign}; }));

    Progress progress;
    const ConnectionHandle handle = DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{foreign, "Tamsor"}));

    dialer_->HangUp(handle);
    EXPECT_TRUE(WaitUntil([&] { return ListedNames() == std::vector<std::string>{foreign}; }));
    dialer_->DeletePhonebook(kPhonebook);
    EXPECT_TRUE(TamsorProfilePath().isEmpty());
    EXPECT_FALSE(ProfileSettings(foreignProfile).isEmpty());
    EXPECT_EQ(ListedNames(), std::vector<std::string>{foreign});
}

// A drop after connected (here another client deactivates the tunnel) sends no
// notification: the connection simply leaves the list.
TEST_F(NetworkManagerDialerTest, DropAfterConnectedLeavesTheList) {
    Progress progress;
    const ConnectionHandle handle = DialToEnd(EntryFor(5, "vpn1.example:4433"), "secret", progress);
    ASSERT_NE(handle, 0u);
    const size_t notified = progress.Seen().size();

    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);
    Deactivate(tunnels.front());
    EXPECT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));
    EXPECT_EQ(progress.Seen().size(), notified);
}

// The network under the tunnel goes (the device the kill-switch switches):
// the tunnel falls with it and leaves the list, again without a notification.
TEST_F(NetworkManagerDialerTest, BaseDeviceDownDropsTheTunnel) {
    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress), 0u);
    const size_t notified = progress.Seen().size();
    ASSERT_EQ(sandbox_->RunInside("ip link set veth0 down"), 0);
    EXPECT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));
    EXPECT_EQ(progress.Seen().size(), notified);
}

// The entry never reaches NetworkManager's disk state: only the base profile is
// stored under /etc; the in-memory copy (kept by NetworkManager under /run) goes
// with the phonebook, while a saved profile of the same name stays.
TEST_F(NetworkManagerDialerTest, ProfileStaysInMemoryAndGoesWithThePhonebook) {
    const QString savedNamesake = ActivateForeignVpn(QStringLiteral("Tamsor"), 0x1);
    ASSERT_FALSE(savedNamesake.isEmpty());
    const std::vector<std::string> onDisk = FileNames(sandbox_->EtcDir() + "/system-connections");

    Progress progress;
    const ConnectionHandle handle = DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(FileNames(sandbox_->EtcDir() + "/system-connections"), onDisk);
    EXPECT_FALSE(TamsorProfilePath().isEmpty());

    dialer_->HangUp(handle);
    dialer_->DeletePhonebook(kPhonebook);
    EXPECT_TRUE(TamsorProfilePath().isEmpty());
    EXPECT_FALSE(ProfileSettings(savedNamesake).isEmpty());
    EXPECT_EQ(FileNames(sandbox_->EtcDir() + "/system-connections"), onDisk);
    for (const std::string& name : FileNames(sandbox_->RunDir() + "/system-connections")) {
        EXPECT_EQ(name.find(platform::nm::ProfileUuid("Tamsor", "root")), std::string::npos)
            << name;
    }
}

const QString kVpn = QStringLiteral("org.freedesktop.NetworkManager.VPN.Connection");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");

// A relay on a bus of the test's own, where one connection owns the daemon's
// name and another is any other program.
struct RelayBench {
    RelayBench() {
        if (bus.Address().empty()) {
            return;
        }
        const QString address = QString::fromStdString(bus.Address());
        daemon = QDBusConnection::connectToBus(address, QStringLiteral("relay-bench-daemon"));
        stranger = QDBusConnection::connectToBus(address, QStringLiteral("relay-bench-stranger"));
        listener = QDBusConnection::connectToBus(address, QStringLiteral("relay-bench-listener"));
        owned = daemon.registerService(QStringLiteral("org.freedesktop.NetworkManager"));
        relay = std::make_unique<platform::nm::ProgressRelay>(listener, active);
        subscribed = relay->Subscribe();
    }
    ~RelayBench() {
        if (relay) {
            relay->Unsubscribe();
            relay.reset();
        }
        for (const QDBusConnection& connection : {daemon, stranger, listener}) {
            QDBusConnection::disconnectFromBus(connection.name());
        }
    }
    bool Ready() const { return owned && subscribed; }
    void Watch(const QString& path, Progress& progress) {
        relay->Watch(path, QStringLiteral("/test/profile"), progress.Callback());
    }
    std::string Problem() const {
        return bus.Address().empty() ? bus.Problem().toStdString() : "no name or subscription";
    }
    void Send(QDBusConnection& from, const QString& path, const QString& interface, uint state) {
        QDBusMessage signal = QDBusMessage::createSignal(
            path, interface,
            interface == kVpn ? QStringLiteral("VpnStateChanged") : QStringLiteral("StateChanged"));
        signal << state << uint{1};
        ASSERT_TRUE(from.send(signal));
    }
    // The bus daemon handles one connection's messages in order: once it has
    // answered, everything sent before has been routed.
    bool RoundTrip(QDBusConnection& from) {
        return from.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    }

    testing::PrivateBus bus;
    QDBusConnection daemon{QString()};
    QDBusConnection stranger{QString()};
    QDBusConnection listener{QString()};
    bool owned = false;
    bool subscribed = false;
    platform::nm::ActiveConnections active;
    std::unique_ptr<platform::nm::ProgressRelay> relay;
};

// The first signals of an activation can reach the back end's thread before the
// dial has learnt the activation's path: they are kept and handed over, in
// order, once the dial watches that path. Signals sent here by the test, in the
// daemon's sequence, with a watched path sent last as the marker that the
// earlier ones have arrived. The test stands in for the daemon on a bus of its
// own, under the daemon's name: the relay hears that name's owner only.
TEST(NetworkManagerRelayTest, SignalsBeforeTheWatchAreHandedOver) {
    RelayBench bench;
    ASSERT_TRUE(bench.Ready()) << bench.Problem();
    Progress marker;
    bench.Watch(QStringLiteral("/test/marker"), marker);
    bench.Send(bench.daemon, QStringLiteral("/test/early"), kActive, 1);
    bench.Send(bench.daemon, QStringLiteral("/test/early"), kVpn, 2);
    bench.Send(bench.daemon, QStringLiteral("/test/early"), kVpn, 3);
    bench.Send(bench.daemon, QStringLiteral("/test/marker"), kVpn, 5);
    ASSERT_TRUE(WaitUntil([&] { return marker.Seen().size() == 2; }));

    Progress early;
    bench.Watch(QStringLiteral("/test/early"), early);
    bench.Send(bench.daemon, QStringLiteral("/test/early"), kVpn, 4);
    bench.Send(bench.daemon, QStringLiteral("/test/early"), kVpn, 5);
    ASSERT_TRUE(WaitUntil([&] { return early.Seen().size() == 5; }));
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0, 0}, {5, 0}, {2, 0}, {12, 0}, {kConnected, 0}};
    EXPECT_EQ(early.Seen(), expected);
}

// Any program may send a signal on the system bus: one that only claims to come
// from the daemon (a failed state of a watched dial) is not taken for its word.
TEST(NetworkManagerRelayTest, SignalsOfAnotherSenderAreIgnored) {
    RelayBench bench;
    ASSERT_TRUE(bench.Ready()) << bench.Problem();
    Progress progress;
    bench.Watch(QStringLiteral("/test/dial"), progress);
    bench.Send(bench.stranger, QStringLiteral("/test/dial"), kVpn, 6);
    bench.Send(bench.stranger, QStringLiteral("/test/dial"), kActive, 4);
    // The stranger's signals have passed the bus daemon before the daemon's own.
    ASSERT_TRUE(bench.RoundTrip(bench.stranger));
    bench.Send(bench.daemon, QStringLiteral("/test/dial"), kVpn, 3);
    ASSERT_TRUE(WaitUntil([&] { return progress.Seen().size() == 2; }));
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 0}, {2, 0}};
    EXPECT_EQ(progress.Seen(), expected);
}

}  // namespace
}  // namespace tamsor::nmtest
