// The NetworkManager dialer against the real NetworkManager daemon, in a network
// namespace of its own on a private system bus; only the PPP link is replaced by
// the test VPN plug-in on a TUN device.
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>

#include "platform/remote_access/networkmanager/nm_dbus_types.h"
#include "platform/remote_access/networkmanager/nm_profile.h"
#include "platform/remote_access/networkmanager/nm_progress_relay.h"
#include "platform/remote_access/networkmanager_remote_access.h"
#include "tests/support/network_manager_sandbox.h"
#include "tests/support/wait.h"

namespace tamsor {
namespace {

using platform::ConnectionHandle;
using platform::ConnectionInfo;
using platform::DialParams;
using platform::NetworkManagerRemoteAccess;
using platform::VpnEntry;
using testing::NetworkManagerSandbox;
using testing::WaitUntil;

constexpr uint32_t kConnected = 0x2000;
constexpr uint32_t kOptions = 0x3D0D0210;  // includes the remote default gateway
const std::string kPhonebook = "networkmanager:in-memory/Tamsor.pbk";

// The progress notifications of one dial, as the dialer's callback sees them.
// The wait processes no events of the test's thread: the notifications must
// arrive on the back end's own thread even while the window thread is busy.
class Progress {
public:
    // `hook` runs inside the callback, on the back end's thread, as the dialer's
    // fault handling does.
    explicit Progress(std::function<void(uint32_t state, uint32_t error)> hook = {})
        : hook_(std::move(hook)) {}

    platform::DialProgressCallback Callback() {
        return [this](uint32_t, uint32_t state, uint32_t error) {
            if (hook_) {
                hook_(state, error);
            }
            std::lock_guard lock(mutex_);
            seen_.push_back({state, error});
            changed_.notify_all();
        };
    }
    std::vector<std::pair<uint32_t, uint32_t>> Seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // Waits for the connected or an error notification.
    bool WaitForEnd() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] {
            return !seen_.empty() && (seen_.back().first == kConnected || seen_.back().second != 0);
        });
    }

private:
    std::function<void(uint32_t, uint32_t)> hook_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<uint32_t, uint32_t>> seen_;
};

VpnEntry EntryFor(uint32_t strategy, const std::string& server) {
    VpnEntry entry;
    entry.options = kOptions;
    entry.serverAddress = server;
    entry.deviceType = "vpn";
    entry.vpnStrategy = strategy;
    entry.deviceName = strategy == 1   ? "WAN Miniport (PPTP)"
                       : strategy == 3 ? "WAN Miniport (L2TP)"
                                       : "WAN Miniport (SSTP)";
    return entry;
}

DialParams ParamsFor(const std::string& password) {
    return DialParams{"Tamsor", "", "test", password, ""};
}

std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(dir)).entryList(QDir::Files)) {
        names.push_back(name.toStdString());
    }
    return names;
}

class NetworkManagerDialerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string unavailable = NetworkManagerSandbox::Unavailable();
        if (!unavailable.empty()) {
            GTEST_SKIP() << unavailable;
        }
        platform::nm::RegisterDbusTypes();
        sandbox_ = std::make_unique<NetworkManagerSandbox>(Protocols());
        Configure(*sandbox_);
        std::string error;
        ASSERT_TRUE(sandbox_->Start(error)) << error;
        dialer_ = std::make_unique<NetworkManagerRemoteAccess>(sandbox_->BusAddress());
    }

    void TearDown() override {
        dialer_.reset();
        if (HasFailure() && sandbox_ != nullptr) {
            std::cerr << "NetworkManager's log:\n" << sandbox_->Log() << "\n";
        }
    }

    virtual std::vector<std::string> Protocols() const { return {"pptp", "l2tp", "sstp"}; }
    virtual void Configure(NetworkManagerSandbox&) {}

    std::vector<ConnectionInfo> List() {
        std::vector<ConnectionInfo> connections;
        EXPECT_EQ(dialer_->ListConnections(connections, 10), 0u);
        return connections;
    }

    std::vector<std::string> ListedNames() {
        std::vector<std::string> names;
        for (const ConnectionInfo& connection : List()) {
            names.push_back(connection.entryName);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Writes the entry and dials it; returns the dial's result.
    uint32_t WriteAndDial(const VpnEntry& entry, const std::string& password, Progress& progress,
                          ConnectionHandle& handle) {
        const uint32_t written = dialer_->WriteEntry(kPhonebook, "Tamsor", entry);
        EXPECT_EQ(written, 0u) << dialer_->ErrorText(written);
        return dialer_->Dial(kPhonebook, ParamsFor(password), progress.Callback(), handle);
    }

    // Writes the entry, dials it and waits for the dial's last notification;
    // 0 when the dial was refused or never ended.
    ConnectionHandle DialToEnd(const VpnEntry& entry, const std::string& password,
                               Progress& progress) {
        ConnectionHandle handle = 0;
        const uint32_t result = WriteAndDial(entry, password, progress, handle);
        EXPECT_EQ(result, 0u) << dialer_->ErrorText(result);
        if (result != 0 || !progress.WaitForEnd()) {
            ADD_FAILURE() << "the dial did not end";
            return 0;
        }
        return handle;
    }

    // The profile as NetworkManager holds it (no secrets), by its settings path.
    NmSettingsMap ProfileSettings(const QString& path) {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"), path,
            QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
            QStringLiteral("GetSettings"));
        const QDBusReply<NmSettingsMap> reply = sandbox_->Bus().call(call);
        return reply.isValid() ? reply.value() : NmSettingsMap();
    }

    QString ProfilePathByUuid(const std::string& uuid) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"),
            QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
            QStringLiteral("org.freedesktop.NetworkManager.Settings"),
            QStringLiteral("GetConnectionByUuid"));
        call << QString::fromStdString(uuid);
        const QDBusReply<QDBusObjectPath> reply = sandbox_->Bus().call(call);
        return reply.isValid() ? reply.value().path() : QString();
    }

    // NetworkManager's own copy of Tamsor's in-memory profile under /run.
    QByteArray StoredProfileText() {
        const QString uuid = QString::fromStdString(platform::nm::ProfileUuid("Tamsor", "root"));
        const QDir dir(QString::fromStdString(sandbox_->RunDir() + "/system-connections"));
        for (const QString& name : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray text = file.readAll();
                if (text.contains(uuid.toUtf8())) {
                    return text;
                }
            }
        }
        return {};
    }

    QString TamsorProfilePath() {
        return ProfilePathByUuid(platform::nm::ProfileUuid("Tamsor", "root"));
    }

    // Adds and activates a VPN profile of another program, as that program would.
    QString ActivateForeignVpn(const QString& id, uint flags) {
        NmSettingsMap settings;
        settings[QStringLiteral("connection")] =
            QVariantMap{{QStringLiteral("id"), id},
                        {QStringLiteral("type"), QStringLiteral("vpn")},
                        {QStringLiteral("autoconnect"), false}};
        settings[QStringLiteral("vpn")] = QVariantMap{
            {QStringLiteral("service-type"), QStringLiteral("org.freedesktop.NetworkManager.pptp")},
            {QStringLiteral("data"),
             QVariant::fromValue(
                 NmStringMap{{QStringLiteral("gateway"), QStringLiteral("other.example")},
                             {QStringLiteral("user"), QStringLiteral("other")},
                             {QStringLiteral("password-flags"), QStringLiteral("0")}})},
            {QStringLiteral("secrets"),
             QVariant::fromValue(NmStringMap{{QStringLiteral("password"), QStringLiteral("pw")}})}};
        settings[QStringLiteral("ipv4")] =
            QVariantMap{{QStringLiteral("method"), QStringLiteral("auto")},
                        {QStringLiteral("never-default"), true}};
        QDBusMessage add = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"),
            QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
            QStringLiteral("org.freedesktop.NetworkManager.Settings"),
            QStringLiteral("AddConnection2"));
        add << QVariant::fromValue(settings) << flags << QVariantMap();
        const QDBusMessage added = sandbox_->Bus().call(add);
        if (added.type() != QDBusMessage::ReplyMessage) {
            ADD_FAILURE() << added.errorMessage().toStdString();
            return {};
        }
        const QDBusObjectPath profile = qdbus_cast<QDBusObjectPath>(added.arguments().at(0));
        QDBusMessage activate = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"),
            QStringLiteral("/org/freedesktop/NetworkManager"),
            QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("ActivateConnection"));
        activate << QVariant::fromValue(profile)
                 << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))
                 << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
        const QDBusReply<QDBusObjectPath> active = sandbox_->Bus().call(activate);
        EXPECT_TRUE(active.isValid()) << active.error().message().toStdString();
        return profile.path();
    }

    QVariant ManagerProperty(const QString& path, const QString& interface, const QString& name) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"), path,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << interface << name;
        const QDBusReply<QVariant> reply = sandbox_->Bus().call(call);
        return reply.value();
    }

    std::vector<QString> ActiveVpnPaths() {
        std::vector<QString> vpns;
        const QVariant active = ManagerProperty(QStringLiteral("/org/freedesktop/NetworkManager"),
                                                QStringLiteral("org.freedesktop.NetworkManager"),
                                                QStringLiteral("ActiveConnections"));
        for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(active)) {
            if (ManagerProperty(path.path(),
                                QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"),
                                QStringLiteral("Vpn"))
                    .toBool()) {
                vpns.push_back(path.path());
            }
        }
        return vpns;
    }

    void Deactivate(const QString& activePath) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"),
                                           QStringLiteral("/org/freedesktop/NetworkManager"),
                                           QStringLiteral("org.freedesktop.NetworkManager"),
                                           QStringLiteral("DeactivateConnection"));
        call << QVariant::fromValue(QDBusObjectPath(activePath));
        const QDBusReply<void> reply = sandbox_->Bus().call(call);
        EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
    }

    std::unique_ptr<NetworkManagerSandbox> sandbox_;
    std::unique_ptr<NetworkManagerRemoteAccess> dialer_;
};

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
        {0, 0}, {5, 0}, {2, 0}, {10, 0}, {kConnected, 0}};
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
                         [](const ::testing::TestParamInfo<ProtocolCase>& info) {
                             return std::string(info.param.name);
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

// Another program's VPN is listed under its own name, so the dialer can tell it
// from its own; hanging up Tamsor's connection and deleting Tamsor's phonebook
// leave that VPN and its profile alone.
TEST_F(NetworkManagerDialerTest, ForeignVpnIsListedApartAndLeftAlone) {
    const QString foreignProfile = ActivateForeignVpn(QStringLiteral("Other VPN"), 0x2);
    ASSERT_TRUE(WaitUntil([&] { return ListedNames() == std::vector<std::string>{"Other VPN"}; }));

    Progress progress;
    const ConnectionHandle handle = DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Other VPN", "Tamsor"}));

    dialer_->HangUp(handle);
    EXPECT_TRUE(WaitUntil([&] { return ListedNames() == std::vector<std::string>{"Other VPN"}; }));
    dialer_->DeletePhonebook(kPhonebook);
    EXPECT_TRUE(TamsorProfilePath().isEmpty());
    EXPECT_FALSE(ProfileSettings(foreignProfile).isEmpty());
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"Other VPN"});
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

// The first signals of an activation can reach the back end's thread before the
// dial has learnt the activation's path: they are kept and handed over, in
// order, once the dial watches that path. Signals sent here by the test, in the
// daemon's sequence, with a watched path sent last as the marker that the
// earlier ones have arrived.
TEST_F(NetworkManagerDialerTest, SignalsBeforeTheWatchAreHandedOver) {
    platform::nm::ProgressRelay relay(sandbox_->Bus());
    ASSERT_TRUE(relay.Subscribe());
    Progress marker;
    relay.Watch(QStringLiteral("/test/marker"), QStringLiteral("/test/profile"), marker.Callback());
    const auto send = [&](const QString& path, const QString& interface, const QString& name,
                          uint state, uint reason) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal << state << reason;
        ASSERT_TRUE(sandbox_->Bus().send(signal));
    };
    const QString vpn = QStringLiteral("org.freedesktop.NetworkManager.VPN.Connection");
    const QString active = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
    send(QStringLiteral("/test/early"), active, QStringLiteral("StateChanged"), 1, 1);
    send(QStringLiteral("/test/early"), vpn, QStringLiteral("VpnStateChanged"), 2, 1);
    send(QStringLiteral("/test/early"), vpn, QStringLiteral("VpnStateChanged"), 3, 1);
    send(QStringLiteral("/test/marker"), vpn, QStringLiteral("VpnStateChanged"), 5, 1);
    ASSERT_TRUE(WaitUntil([&] { return marker.Seen().size() == 2; }));

    Progress early;
    relay.Watch(QStringLiteral("/test/early"), QStringLiteral("/test/profile"), early.Callback());
    send(QStringLiteral("/test/early"), vpn, QStringLiteral("VpnStateChanged"), 4, 1);
    send(QStringLiteral("/test/early"), vpn, QStringLiteral("VpnStateChanged"), 5, 1);
    ASSERT_TRUE(WaitUntil([&] { return early.Seen().size() == 5; }));
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0, 0}, {5, 0}, {2, 0}, {10, 0}, {kConnected, 0}};
    EXPECT_EQ(early.Seen(), expected);
    relay.Unsubscribe();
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
}  // namespace tamsor
