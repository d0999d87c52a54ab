// The NetworkManager adapter back end against the real daemon in its sandbox:
// veth0 is the one managed device, with the autoconnecting profile "base".
#include <QDBusMessage>

#include "platform/adapters/networkmanager_adapters.h"
#include "platform/remote_access/networkmanager/nm_bus.h"
#include "supervision/kill_switch_state.h"
#include "tests/integration/networkmanager_fixture.h"

namespace tamsor::nmtest {
namespace {

using platform::AdapterInfo;
using platform::AdapterLink;
using platform::NetworkManagerAdapters;

// NMDeviceState when the device is up.
constexpr uint kActivated = 100;

const QString kManager = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");

class NetworkManagerAdaptersTest : public NetworkManagerDialerTest {
protected:
    void SetUp() override {
        NetworkManagerDialerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        adapters_ = std::make_unique<NetworkManagerAdapters>(sandbox_->BusAddress());
        ASSERT_TRUE(WaitUntil([&] { return DeviceState(QStringLiteral("veth0")) == kActivated; }));
    }
    void TearDown() override {
        adapters_.reset();
        NetworkManagerDialerTest::TearDown();
    }

    QString DevicePath(const QString& name) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kManagerInterface, kManager, kManagerInterface, QStringLiteral("GetDeviceByIpIface"));
        call << name;
        const QDBusReply<QDBusObjectPath> reply = sandbox_->Bus().call(call);
        return reply.isValid() ? reply.value().path() : QString();
    }
    uint DeviceState(const QString& name) {
        return ManagerProperty(DevicePath(name), kDeviceInterface, QStringLiteral("State"))
            .toUInt();
    }
    // The path of the device's active connection, "/" when it has none.
    QString DeviceActiveConnection(const QString& name) {
        return qdbus_cast<QDBusObjectPath>(ManagerProperty(DevicePath(name), kDeviceInterface,
                                                           QStringLiteral("ActiveConnection")))
            .path();
    }
    // The interface names of NetworkManager's devices, in its order.
    std::vector<std::string> DaemonDeviceNames() {
        std::vector<std::string> names;
        const QDBusMessage call = QDBusMessage::createMethodCall(
            kManagerInterface, kManager, kManagerInterface, QStringLiteral("GetDevices"));
        const QDBusReply<QList<QDBusObjectPath>> reply = sandbox_->Bus().call(call);
        for (const QDBusObjectPath& path : reply.value()) {
            names.push_back(
                ManagerProperty(path.path(), kDeviceInterface, QStringLiteral("Interface"))
                    .toString()
                    .toStdString());
        }
        return names;
    }
    std::vector<std::string> ListedNames() {
        std::vector<std::string> names;
        for (const AdapterInfo& adapter : adapters_->List()) {
            EXPECT_EQ(adapter.name, adapter.friendlyName);
            names.push_back(adapter.name);
        }
        return names;
    }

    std::unique_ptr<NetworkManagerAdapters> adapters_;
};

// Only devices the daemon manages can be cut through it: veth1, which it leaves
// alone, is a device of its list too, yet not offered.
TEST_F(NetworkManagerAdaptersTest, ListsOnlyTheDevicesTheDaemonManagesWithoutTheLoopback) {
    std::vector<std::string> daemons = DaemonDeviceNames();
    std::sort(daemons.begin(), daemons.end());
    ASSERT_EQ(daemons, (std::vector<std::string>{"lo", "veth0", "veth1"}))
        << "the daemon's devices changed: the case shows nothing";
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"veth0"});
}

// The VPN's link is a device of the daemon too, but never an adapter to cut off.
TEST_F(NetworkManagerAdaptersTest, LeavesOutTheTunnelOfAnActiveVpn) {
    Progress progress;
    const ConnectionHandle handle = DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(WaitUntil([&] { return DaemonDeviceNames().size() > 3; }))
        << "the tunnel never became a device";
    const std::vector<std::string> listed = ListedNames();
    for (const std::string& name : DaemonDeviceNames()) {
        if (name != "lo" && name != "veth0" && name != "veth1") {
            EXPECT_EQ(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
            EXPECT_FALSE(adapters_->SetEnabled(name, false)) << name;
        }
    }
    EXPECT_EQ(listed, std::vector<std::string>{"veth0"});
    dialer_->HangUp(handle);
}

// Disabling is NetworkManager's own disconnect, which the daemon respects: the
// base profile autoconnects, yet the device stays down, also across a carrier
// change that makes the daemon reconsider its devices; enabling brings it back.
TEST_F(NetworkManagerAdaptersTest, DisableDisconnectsForGoodAndEnableActivatesAgain) {
    EXPECT_EQ(adapters_->LinkOf("veth0"), AdapterLink::Up);
    ASSERT_TRUE(adapters_->SetEnabled("veth0", false));
    // The call returns once the device is down, not when its disconnect begins.
    EXPECT_EQ(DeviceState(QStringLiteral("veth0")), kDisconnected);
    EXPECT_EQ(adapters_->LinkOf("veth0"), AdapterLink::Down);
    EXPECT_NE(sandbox_->RunInside("ip -4 addr show dev veth0 | grep -q 10.99.0.2"), 0)
        << "the address stayed after the disconnect";
    EXPECT_EQ(DeviceActiveConnection(QStringLiteral("veth0")), QStringLiteral("/"));

    ASSERT_EQ(sandbox_->RunInside("ip link set veth1 down && ip link set veth1 up"), 0);
    // A re-activation that must not happen: a bounded wait that is expected to
    // run out, long enough for the daemon's carrier and autoconnect handling.
    // The peer's carrier loss may pass the device through "unavailable" (below
    // disconnected); only the states of an activation (above it) count.
    EXPECT_FALSE(WaitUntil([&] { return DeviceState(QStringLiteral("veth0")) > kDisconnected; },
                           std::chrono::seconds(5)))
        << "the device went to state " << DeviceState(QStringLiteral("veth0"));

    ASSERT_TRUE(adapters_->SetEnabled("veth0", true));
    EXPECT_EQ(adapters_->LinkOf("veth0"), AdapterLink::Up);
    EXPECT_TRUE(WaitUntil([&] { return DeviceState(QStringLiteral("veth0")) == kActivated; }));
    EXPECT_TRUE(WaitUntil([&] {
        return sandbox_->RunInside("ip route show default | grep -q 'dev veth0'") == 0;
    })) << "the default route did not come back";
    EXPECT_EQ(ManagerProperty(DeviceActiveConnection(QStringLiteral("veth0")),
                              QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"),
                              QStringLiteral("Id"))
                  .toString(),
              QStringLiteral("base"));
}

// Whatever cannot be switched fails quietly, and leaves the managed device alone.
TEST_F(NetworkManagerAdaptersTest, RefusesWhatItCannotSwitch) {
    struct Case {
        const char* name;
        bool enabled;
    };
    const Case cases[] = {
        {"", false},     {"nosuch0", false}, {"nosuch0", true},
        {"lo", false},   {"veth1", false},  // not managed by the daemon
        {"veth1", true}, {"veth0 ", false},  {"VETH0", false},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(adapters_->SetEnabled(c.name, c.enabled)) << '"' << c.name << '"';
    }
    // What the cut would then say: the name is gone, or the daemon refused.
    EXPECT_EQ(supervision::SetAdapterAdmin(*adapters_, "nosuch0", false).why,
              supervision::kAdapterMissing);
    EXPECT_EQ(supervision::SetAdapterAdmin(*adapters_, "veth1", false).why,
              supervision::kAdapterRefused);
    EXPECT_EQ(DeviceState(QStringLiteral("veth0")), kActivated);

    // Disconnecting twice: the second finds nothing to disconnect.
    ASSERT_TRUE(adapters_->SetEnabled("veth0", false));
    ASSERT_TRUE(WaitUntil([&] { return DeviceState(QStringLiteral("veth0")) == kDisconnected; }));
    EXPECT_FALSE(adapters_->SetEnabled("veth0", false));
}

// The choice of the back end at start asks whether the daemon owns its bus name.
TEST_F(NetworkManagerAdaptersTest, ADaemonThatIsGoneGivesNothingAndFalse) {
    EXPECT_TRUE(platform::nm::ServiceRunning(sandbox_->Bus()));
    ASSERT_TRUE(sandbox_->StopNetworkManager());
    EXPECT_FALSE(platform::nm::ServiceRunning(sandbox_->Bus()));
    EXPECT_TRUE(adapters_->List().empty());
    EXPECT_FALSE(adapters_->SetEnabled("veth0", false));
    EXPECT_FALSE(adapters_->SetEnabled("veth0", true));
    EXPECT_EQ(adapters_->LinkOf("veth0"), AdapterLink::Unknown);
    // The adapter keeps its address and route: the cut says it did not happen.
    const supervision::AdapterAdminResult cut =
        supervision::SetAdapterAdmin(*adapters_, "veth0", false);
    EXPECT_FALSE(cut.done);
    EXPECT_EQ(cut.why, supervision::kAdapterUnknown);
    EXPECT_EQ(sandbox_->RunInside("ip route show default | grep -q 'dev veth0'"), 0);
}

}  // namespace
}  // namespace tamsor::nmtest
