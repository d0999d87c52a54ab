/*
 * Gives each NetworkManager dialer test a daemon in a fresh sandbox and a dialer bound to that
 * sandbox's bus. SetUp skips when the sandbox reports it cannot run, lets a subclass choose the
 * protocols and adjust the sandbox before it starts, and only then builds the dialer. Progress
 * records the dialer's notifications on the back end's thread so the test thread can wait for
 * them. The other helpers call NetworkManager directly over the sandbox's bus, so a test can
 * compare the dialer's view with the daemon's own.
 */
#pragma once
// The fixture of the NetworkManager dialer tests: the real daemon in its sandbox,
// the back end under test on the sandbox's bus, and the calls a test makes as
// NetworkManager's other clients would.
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>

#include "platform/remote_access/networkmanager/nm_dbus_types.h"
#include "platform/remote_access/networkmanager/nm_profile.h"
#include "platform/remote_access/networkmanager_remote_access.h"
#include "tests/support/network_manager_sandbox.h"
#include "tests/support/wait.h"

namespace tamsor::nmtest {

using platform::ConnectionHandle;
using platform::ConnectionInfo;
using platform::DialParams;
using platform::NetworkManagerRemoteAccess;
using platform::VpnEntry;
using testing::NetworkManagerSandbox;
using testing::WaitUntil;

inline constexpr uint32_t kConnected = 0x2000;
inline constexpr uint32_t kOptions = 0x3D0D0210;  // includes the remote default gateway
inline const std::string kPhonebook = "networkmanager:in-memory/Tamsor.pbk";
// A device's interface and its NMDeviceState when it is down.
inline const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
inline constexpr uint kDisconnected = 30;

// The progress notifications of one dial, as the dialer's callback sees them.
// The wait processes no events of the test's thread: the notifications must
// arrive on the back end's own thread even while the window thread is busy.
class Progress {
public:
    // `hook` runs inside the callback, on the back end's thread, as the dialer's
    // fault handling does.
    explicit Progress(std::function<void(uint32_t state, uint32_t error)> hook = {})
        : hook_(std::move(hook)) {}

    // The lambda captures this, so the Progress must outlive every call the dialer makes to it.
    // The hook runs before the lock is taken, so a hook may call Seen() without deadlocking. The
    // hook's notification is recorded only after the hook returns, so WaitForEnd cannot wake
    // before the hook's listing and hang-ups are done.
    platform::DialProgressCallback Callback() {
        return [this](uint32_t, uint32_t state, uint32_t error) {
            if (hook_) {
                hook_(state, error);
            }
            std::lock_guard lock(mutex_);
            // The callback's first argument is dropped; each pair holds the state, then the error.
            seen_.push_back({state, error});
            changed_.notify_all();
        };
    }
    // Returns a copy taken under the lock, so the caller can inspect it while callbacks keep
    // appending.
    std::vector<std::pair<uint32_t, uint32_t>> Seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // Waits for the connected or an error notification.
    bool WaitForEnd() {
        std::unique_lock lock(mutex_);
        // Only the last notification decides. For example, {0,0} then {0x2001,711} ends the wait
        // because 711 is nonzero. The call returns false after 30 s without such a notification.
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] {
            return !seen_.empty() && (seen_.back().first == kConnected || seen_.back().second != 0);
        });
    }

private:
    std::function<void(uint32_t, uint32_t)> hook_;
    // Declared mutable so the const Seen() can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<uint32_t, uint32_t>> seen_;
};

// Strategy 1 gets the PPTP device name and 3 the L2TP name; every other value, such as 2, gets the
// SSTP name.
inline VpnEntry EntryFor(uint32_t strategy, const std::string& server) {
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

inline DialParams ParamsFor(const std::string& password) {
    // The "Tamsor" string is the same one WriteAndDial passes to WriteEntry.
    return DialParams{"Tamsor", "", "test", password, ""};
}

// Lists regular files only, as bare names without the directory. The list is empty when the
// directory does not exist.
inline std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(dir)).entryList(QDir::Files)) {
        names.push_back(name.toStdString());
    }
    return names;
}

class NetworkManagerDialerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Checked before anything else, so a machine that cannot run the sandbox reports the test
        // as skipped, not failed.
        const std::string unavailable = NetworkManagerSandbox::Unavailable();
        if (!unavailable.empty()) {
            GTEST_SKIP() << unavailable;
        }
        // The types must be registered before any call here marshals NmSettingsMap or NmStringMap.
        platform::nm::RegisterDbusTypes();
        sandbox_ = std::make_unique<NetworkManagerSandbox>(Protocols());
        // Runs before Start, so a subclass's change, such as writing resolv.conf or refusing
        // non-root clients, is already in place when the daemon comes up.
        Configure(*sandbox_);
        std::string error;
        // A failed start ends SetUp with dialer_ still null.
        ASSERT_TRUE(sandbox_->Start(error)) << error;
        dialer_ = std::make_unique<NetworkManagerRemoteAccess>(sandbox_->BusAddress());
    }

    void TearDown() override {
        // Destroys the dialer while the sandbox and its bus still exist, before the log is read.
        dialer_.reset();
        // sandbox_ is null when SetUp skipped before creating it.
        if (HasFailure() && sandbox_ != nullptr) {
            std::cerr << "NetworkManager's log:\n" << sandbox_->Log() << "\n";
        }
    }

    // Subclasses narrow this list to leave a plug-in out.
    virtual std::vector<std::string> Protocols() const { return {"pptp", "l2tp", "sstp"}; }
    virtual void Configure(NetworkManagerSandbox&) {}

    std::vector<ConnectionInfo> List() {
        std::vector<ConnectionInfo> connections;
        // A failing list is recorded without stopping the test, and whatever was filled is
        // returned, possibly empty. At most 10 connections are asked for.
        EXPECT_EQ(dialer_->ListConnections(connections, 10), 0u);
        return connections;
    }

    std::vector<std::string> ListedNames() {
        std::vector<std::string> names;
        for (const ConnectionInfo& connection : List()) {
            names.push_back(connection.entryName);
        }
        // Sorted, so tests can compare names without depending on the order the dialer lists them
        // in.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Writes the entry and dials it; returns the dial's result.
    uint32_t WriteAndDial(const VpnEntry& entry, const std::string& password, Progress& progress,
                          ConnectionHandle& handle) {
        const uint32_t written = dialer_->WriteEntry(kPhonebook, "Tamsor", entry);
        // A failed write is recorded, but the dial still runs, so the caller checks the dial's own
        // code.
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
        // Both a refused dial and one that reaches no end within 30 s give 0. A dial that ends in
        // an error notification still returns its nonzero handle, as the login-failure case relies
        // on.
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
        // Any error reply gives an empty map, so lookups on the result yield empty values instead
        // of failing.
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
        // Empty when no profile has this UUID; tests use an empty TamsorProfilePath() to show that
        // nothing was written.
        return reply.isValid() ? reply.value().path() : QString();
    }

    // NetworkManager's own copy of Tamsor's in-memory profile under /run.
    QByteArray StoredProfileText() {
        // Uses the same UUID as TamsorProfilePath. Each file is read in turn, the first whose text
        // contains the UUID is returned, and an empty array comes back when none matches.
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
        // autoconnect false keeps the daemon from starting this profile on its own.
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
        // The caller's flags pass through unchanged to AddConnection2, together with an empty
        // options map.
        add << QVariant::fromValue(settings) << flags << QVariantMap();
        const QDBusMessage added = sandbox_->Bus().call(add);
        // An error reply is recorded and an empty path returned, and nothing is activated.
        if (added.type() != QDBusMessage::ReplyMessage) {
            ADD_FAILURE() << added.errorMessage().toStdString();
            return {};
        }
        const QDBusObjectPath profile = qdbus_cast<QDBusObjectPath>(added.arguments().at(0));
        QDBusMessage activate = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"),
            QStringLiteral("/org/freedesktop/NetworkManager"),
            QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("ActivateConnection"));
        // "/" for both the device and the specific object lets NetworkManager choose them itself.
        activate << QVariant::fromValue(profile)
                 << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))
                 << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
        const QDBusReply<QDBusObjectPath> active = sandbox_->Bus().call(activate);
        // A failed activation is only recorded; the profile's path is still returned.
        EXPECT_TRUE(active.isValid()) << active.error().message().toStdString();
        return profile.path();
    }

    // How the dialer lists another program's VPN of the profile at `profilePath`:
    // by its name and its UUID.
    std::string ForeignListedName(const QString& profilePath) {
        const QVariantMap connection =
            ProfileSettings(profilePath).value(QStringLiteral("connection"));
        // For a profile named "Other" with UUID u, this gives "Other [u]".
        return connection.value(QStringLiteral("id")).toString().toStdString() + " [" +
               connection.value(QStringLiteral("uuid")).toString().toStdString() + "]";
    }

    QVariant ManagerProperty(const QString& path, const QString& interface, const QString& name) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"), path,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << interface << name;
        const QDBusReply<QVariant> reply = sandbox_->Bus().call(call);
        // An invalid reply yields an empty QVariant, so callers read false or an empty list
        // instead of failing.
        return reply.value();
    }

    std::vector<QString> ActiveVpnPaths() {
        std::vector<QString> vpns;
        const QVariant active = ManagerProperty(QStringLiteral("/org/freedesktop/NetworkManager"),
                                                QStringLiteral("org.freedesktop.NetworkManager"),
                                                QStringLiteral("ActiveConnections"));
        // Each active connection is asked for its Vpn property; those that are not VPNs, such as
        // the base connection, are left out.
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
        // A void reply is valid only when the daemon answered without an error.
        EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
    }

    std::unique_ptr<NetworkManagerSandbox> sandbox_;
    std::unique_ptr<NetworkManagerRemoteAccess> dialer_;
};

}  // namespace tamsor::nmtest
