#include "platform/remote_access/networkmanager_remote_access.h"

#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QThread>
#include <map>
#include <mutex>

#include "nm_manager_proxy.h"
#include "nm_profile_proxy.h"
#include "nm_settings_proxy.h"
#include "platform/remote_access/networkmanager/nm_active_connections.h"
#include "platform/remote_access/networkmanager/nm_await.h"
#include "platform/remote_access/networkmanager/nm_bus.h"
#include "platform/remote_access/networkmanager/nm_errors.h"
#include "platform/remote_access/networkmanager/nm_profile.h"
#include "platform/remote_access/networkmanager/nm_progress_relay.h"

namespace tamsor::platform {

namespace {

using ManagerProxy = OrgFreedesktopNetworkManagerInterface;
using SettingsProxy = OrgFreedesktopNetworkManagerSettingsInterface;
using ProfileProxy = OrgFreedesktopNetworkManagerSettingsConnectionInterface;

}  // namespace

struct NetworkManagerRemoteAccess::Impl {
    explicit Impl(const std::string& busAddress)
        // A connection of our own (not the shared system-bus one), named after this
        // object, so that a test's private bus and a second back end stay apart.
        : address(busAddress),
          baseName(QStringLiteral("tamsor-networkmanager-%1")
                       .arg(reinterpret_cast<quintptr>(this), 0, 16)),
          bus(Connect()),
          userName(nm::CurrentUserName()) {
        nm::RegisterDbusTypes();
        thread.setObjectName(QStringLiteral("networkmanager-progress"));
        relay = new nm::ProgressRelay(bus, active);
        relay->moveToThread(&thread);
        subscribed = bus.isConnected() && relay->Subscribe();
        thread.start();
        QMetaObject::invokeMethod(
            relay, [relay = relay] { relay->StartTracking(); }, Qt::QueuedConnection);
    }

    ~Impl() {
        thread.quit();
        thread.wait();
        relay->Unsubscribe();
        delete relay;
        QDBusConnection::disconnectFromBus(bus.name());
    }

    QDBusConnection Connect() {
        return nm::ConnectBus(address, QStringLiteral("%1-%2").arg(baseName).arg(generation));
    }

    // The connection to use now, in `current`; false when the bus or the
    // subscription to NetworkManager's signals is not there. A bus whose daemon
    // went away (the system bus restarted) is replaced by a new connection, with
    // the relay subscribed on it, so that the dialer works again without a
    // restart of the program. Not on the relay's own thread, whose callbacks may
    // call in here while the relay is being moved over.
    bool Reachable(QDBusConnection& current) {
        std::lock_guard lock(busMutex);
        if (!bus.isConnected() && QThread::currentThread() != &thread) {
            QDBusConnection::disconnectFromBus(bus.name());
            ++generation;
            bus = Connect();
            // Object paths start again with the daemons behind a new bus.
            std::lock_guard handlesLock(mutex);
            handles.clear();
            paths.clear();
            subscribed = bus.isConnected() && relay->Resubscribe(bus);
        }
        current = bus;
        return bus.isConnected() && subscribed;
    }

    // The object path of this user's profile of `entryName`, or the error code.
    uint32_t FindProfile(const QDBusConnection& connection, const std::string& entryName,
                         QString& path) {
        SettingsProxy settings(nm::kService, nm::kSettingsPath, connection);
        settings.setTimeout(nm::kReadTimeoutMs);
        QDBusPendingReply<QDBusObjectPath> reply = settings.GetConnectionByUuid(
            QString::fromStdString(nm::ProfileUuid(entryName, userName)));
        nm::AwaitRead(reply);
        if (reply.isError()) {
            return reply.error().name() ==
                           QStringLiteral(
                               "org.freedesktop.NetworkManager.Settings.InvalidConnection")
                       ? nm::kEntryNotFound
                       : nm::CodeForError(reply.error());
        }
        path = reply.value().path();
        return 0;
    }

    uint32_t UpdateProfile(const QDBusConnection& connection, const QString& path,
                           const nm::Profile& profile) {
        ProfileProxy proxy(nm::kService, path, connection);
        proxy.setTimeout(nm::ChangeCallTimeoutMs());
        QDBusPendingReply<QVariantMap> reply =
            proxy.Update2(nm::ToSettings(profile), nm::kInMemory, {});
        if (!nm::AwaitChange(reply, connection)) {
            return nm::kNoAnswer;
        }
        return reply.isError() ? nm::CodeForError(reply.error()) : 0;
    }

    // What the daemon has active, read now with one call per connection.
    uint32_t ReadActive(const QDBusConnection& connection,
                        std::vector<nm::ActiveConnection>& found) {
        const nm::Properties manager =
            nm::GetAllProperties(connection, nm::kManagerPath, nm::kService);
        if (manager.error != 0) {
            return manager.error;
        }
        const auto activePaths = qdbus_cast<QList<QDBusObjectPath>>(
            manager.values.value(QStringLiteral("ActiveConnections")));
        for (const QDBusObjectPath& path : activePaths) {
            const nm::Properties properties = nm::GetAllProperties(
                connection, path.path(),
                QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"));
            // A connection that went away between the two reads is simply not listed.
            if (properties.error != 0) {
                continue;
            }
            found.push_back({path.path(), properties.values.value(QStringLiteral("Id")).toString(),
                             properties.values.value(QStringLiteral("Uuid")).toString(),
                             properties.values.value(QStringLiteral("Vpn")).toBool(),
                             properties.values.value(QStringLiteral("State")).toUInt(), true});
        }
        return 0;
    }

    ConnectionHandle HandleOf(const QString& activePath) {
        std::lock_guard lock(mutex);
        const auto found = handles.find(activePath);
        if (found != handles.end()) {
            return found->second;
        }
        const ConnectionHandle handle = nextHandle++;
        handles[activePath] = handle;
        paths[handle] = activePath;
        return handle;
    }

    QString PathOf(ConnectionHandle handle) {
        std::lock_guard lock(mutex);
        const auto found = paths.find(handle);
        return found == paths.end() ? QString() : found->second;
    }

    const std::string address;
    const QString baseName;
    nm::ActiveConnections active;  // before the relay, which fills it
    std::mutex busMutex;           // guards the four that follow
    int generation = 0;
    QDBusConnection bus{QString()};
    nm::ProgressRelay* relay = nullptr;  // lives on `thread`
    bool subscribed = false;
    const std::string userName;
    QThread thread;

    std::mutex mutex;  // guards what follows
    std::function<std::string(const std::string&)> beforeDial;
    std::map<std::string, VpnEntry> entries;
    std::map<QString, ConnectionHandle> handles;
    std::map<ConnectionHandle, QString> paths;
    ConnectionHandle nextHandle = 1;
};

NetworkManagerRemoteAccess::NetworkManagerRemoteAccess(const std::string& busAddress)
    : impl_(std::make_unique<Impl>(busAddress)) {}

NetworkManagerRemoteAccess::~NetworkManagerRemoteAccess() = default;

// The entries are NetworkManager profiles, not files: the folder only names them.
std::string NetworkManagerRemoteAccess::PhonebookFolder() {
    return "networkmanager:in-memory/";
}

void NetworkManagerRemoteAccess::DeletePhonebook(const std::string& path) {
    const std::string entryName = nm::EntryNameOfPhonebook(path);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->entries.erase(entryName);
    }
    QDBusConnection bus{QString()};
    QString profilePath;
    if (!impl_->Reachable(bus) || impl_->FindProfile(bus, entryName, profilePath) != 0) {
        return;
    }
    // Only a profile of our own identity that lives in memory is ours to remove;
    // a profile saved to disk under the same identity is left alone.
    const nm::Properties properties = nm::GetAllProperties(
        bus, profilePath, QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"));
    if (properties.error != 0 || !properties.values.value(QStringLiteral("Unsaved")).toBool()) {
        return;
    }
    ProfileProxy proxy(nm::kService, profilePath, bus);
    proxy.setTimeout(nm::ChangeCallTimeoutMs());
    QDBusPendingCall deleted = proxy.Delete();
    nm::AwaitChange(deleted, bus);
}

uint32_t NetworkManagerRemoteAccess::WriteEntry(const std::string&, const std::string& entryName,
                                                const VpnEntry& entry) {
    const std::optional<nm::Profile> profile = nm::MakeProfile(entryName, entry, impl_->userName);
    if (!profile) {
        return nm::kEntryInvalid;
    }
    QDBusConnection bus{QString()};
    if (!impl_->Reachable(bus)) {
        return nm::kNetworkManagerUnreachable;
    }
    QString path;
    uint32_t result = impl_->FindProfile(bus, entryName, path);
    if (result == 0) {
        result = impl_->UpdateProfile(bus, path, *profile);
    } else if (result == nm::kEntryNotFound) {
        SettingsProxy settings(nm::kService, nm::kSettingsPath, bus);
        settings.setTimeout(nm::ChangeCallTimeoutMs());
        QDBusPendingReply<QDBusObjectPath, QVariantMap> reply = settings.AddConnection2(
            nm::ToSettings(*profile), nm::kInMemory | nm::kBlockAutoconnect, {});
        if (!nm::AwaitChange(reply, bus)) {
            result = nm::kNoAnswer;
        } else {
            result = reply.isError() ? nm::CodeForError(reply.error()) : 0;
        }
    }
    if (result == 0) {
        std::lock_guard lock(impl_->mutex);
        impl_->entries[entryName] = entry;
    }
    return result;
}

void NetworkManagerRemoteAccess::SetBeforeDial(
    std::function<std::string(const std::string& gateway)> beforeDial) {
    std::lock_guard lock(impl_->mutex);
    impl_->beforeDial = std::move(beforeDial);
}

uint32_t NetworkManagerRemoteAccess::Dial(const std::string&, const DialParams& asked,
                                          DialProgressCallback progress, ConnectionHandle& handle) {
    VpnEntry entry;
    std::function<std::string(const std::string&)> beforeDial;
    {
        std::lock_guard lock(impl_->mutex);
        const auto found = impl_->entries.find(asked.entryName);
        if (found == impl_->entries.end()) {
            return nm::kEntryNotFound;
        }
        entry = found->second;
        beforeDial = impl_->beforeDial;
    }
    DialParams params = asked;
    if (beforeDial) {
        params.phoneNumber =
            beforeDial(params.phoneNumber.empty() ? entry.serverAddress : params.phoneNumber);
    }
    const std::optional<nm::Profile> profile =
        nm::MakeProfile(params.entryName, entry, impl_->userName, &params);
    if (!profile) {
        return nm::kEntryInvalid;
    }
    QDBusConnection bus{QString()};
    if (!impl_->Reachable(bus)) {
        return nm::kNetworkManagerUnreachable;
    }
    QString profilePath;
    if (const uint32_t found = impl_->FindProfile(bus, params.entryName, profilePath); found != 0) {
        return found;
    }
    // The account and password reach NetworkManager with the profile (in memory).
    if (const uint32_t updated = impl_->UpdateProfile(bus, profilePath, *profile); updated != 0) {
        return updated;
    }
    ManagerProxy manager(nm::kService, nm::kManagerPath, bus);
    manager.setTimeout(nm::ChangeCallTimeoutMs());
    QDBusPendingReply<QDBusObjectPath> reply = manager.ActivateConnection(
        QDBusObjectPath(profilePath), QDBusObjectPath(QStringLiteral("/")),
        QDBusObjectPath(QStringLiteral("/")));
    if (!nm::AwaitChange(reply, bus)) {
        return nm::kNoAnswer;
    }
    if (reply.isError()) {
        return nm::CodeForError(reply.error(), profile->serviceType);
    }
    const QString activePath = reply.value().path();
    handle = impl_->HandleOf(activePath);
    // Listed as ours from now on, before the daemon's signals about it arrive.
    impl_->active.Put({activePath, QString::fromStdString(profile->id),
                       QString::fromStdString(profile->uuid), true, 0, false});
    std::lock_guard lock(impl_->busMutex);
    QMetaObject::invokeMethod(
        impl_->relay,
        [relay = impl_->relay, activePath, profilePath, progress = std::move(progress)] {
            relay->Watch(activePath, profilePath, progress);
        },
        Qt::QueuedConnection);
    return 0;
}

uint32_t NetworkManagerRemoteAccess::ListConnections(std::vector<ConnectionInfo>& connections,
                                                     size_t room) {
    QDBusConnection bus{QString()};
    if (!impl_->Reachable(bus)) {
        return nm::kNetworkManagerUnreachable;
    }
    // The bus daemon answers for a daemon that hangs: a gone daemon is told at
    // once, and the list kept is used only if it is of the daemon there now.
    const QString owner = nm::ServiceOwner(bus);
    if (owner.isEmpty()) {
        return nm::kNetworkManagerUnreachable;
    }
    std::optional<std::vector<nm::ActiveConnection>> active = impl_->active.Current(owner);
    if (!active) {
        // Not read in full yet (just started, or the daemon just came back): ask it.
        active.emplace();
        if (const uint32_t read = impl_->ReadActive(bus, *active); read != 0) {
            return read;
        }
    }
    std::vector<ConnectionInfo> found;
    for (const nm::ActiveConnection& connection : *active) {
        if (!connection.vpn || connection.state >= nm::kActiveDeactivated) {
            continue;
        }
        ConnectionInfo info;
        info.handle = impl_->HandleOf(connection.path);
        const std::string id = connection.id.toStdString();
        const std::string uuid = connection.uuid.toStdString();
        info.deviceType = "vpn";
        // Ours by the identity we gave the profile, never by its name alone:
        // another program's VPN that happens to bear our entry's name is listed
        // under a name that no entry of ours can have, so it is never taken for
        // ours (and never hung up by name).
        if (uuid == nm::ProfileUuid(id, impl_->userName)) {
            info.entryName = id;
            std::lock_guard lock(impl_->mutex);
            const auto entry = impl_->entries.find(id);
            if (entry != impl_->entries.end()) {
                info.deviceName = entry->second.deviceName;
            }
        } else {
            info.entryName = id + " [" + uuid + "]";
        }
        found.push_back(std::move(info));
    }
    if (found.size() > room) {
        return nm::kBufferTooSmall;
    }
    connections = std::move(found);
    return 0;
}

void NetworkManagerRemoteAccess::HangUp(ConnectionHandle handle) {
    const QString path = impl_->PathOf(handle);
    QDBusConnection bus{QString()};
    if (path.isEmpty() || !impl_->Reachable(bus)) {
        return;
    }
    ManagerProxy manager(nm::kService, nm::kManagerPath, bus);
    manager.setTimeout(nm::ChangeCallTimeoutMs());
    QDBusPendingReply<> reply = manager.DeactivateConnection(QDBusObjectPath(path));
    if (!nm::AwaitChange(reply, bus)) {
        return;
    }
    // Gone from the list at once, as when the daemon's own signal arrives; a
    // connection that had already ended answers with an error and is gone too.
    if (!reply.isError() ||
        reply.error().name() ==
            QStringLiteral("org.freedesktop.NetworkManager.ConnectionNotActive")) {
        impl_->active.End(path);
    }
}

void NetworkManagerRemoteAccess::SetConnectionsChanged(std::function<void()> changed) {
    std::lock_guard lock(impl_->busMutex);
    impl_->relay->SetConnectionsChanged(std::move(changed));
}

std::string NetworkManagerRemoteAccess::ErrorText(uint32_t code) {
    return nm::TextForCode(code);
}

}  // namespace tamsor::platform
