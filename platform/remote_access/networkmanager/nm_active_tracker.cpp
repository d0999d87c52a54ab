/*
 * Drives an ActiveConnections from the daemon over asynchronous D-Bus calls. Start hooks the
 * manager's PropertiesChanged signal, and Restart begins a round: Lose bumps round_ and forgets
 * the store, then ReadManager fetches the manager's properties. Take hands the ActiveConnections
 * list to KeepOnly, and ReadConnection fetches and Puts each path that comes back unknown.
 * pending_ counts the initial round's outstanding readings; at zero, Finished marks the store
 * complete under the answering owner and runs changed_. Each reply checks the round it was sent
 * in, so answers from before a Lose or Restart are discarded.
 */
#include "platform/remote_access/networkmanager/nm_active_tracker.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <utility>

#include "platform/remote_access/networkmanager/nm_bus.h"

namespace tamsor::platform::nm {

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kActiveConnections = QStringLiteral("ActiveConnections");
// A daemon that did not answer the full reading (stopped, or still starting) is
// asked again after this long.
constexpr int kRetryMs = 1000;

// A missing property gives an empty variant and so an empty list.
std::vector<QString> PathsOf(const QVariant& value) {
    std::vector<QString> paths;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(value)) {
        paths.push_back(path.path());
    }
    return paths;
}

// A Properties.GetAll call on NetworkManager's service; `interface` selects which property set
// comes back.
QDBusMessage GetAllCall(const QString& path, const QString& interface) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kPropertiesInterface,
                                                       QStringLiteral("GetAll"));
    call << interface;
    return call;
}

}  // namespace

ActiveTracker::ActiveTracker(ActiveConnections& active, std::function<void()> changed,
                             QObject* parent)
    : QObject(parent), active_(active), changed_(std::move(changed)), retry_(this) {
    // Single-shot: each failed full reading starts it once, and Lose stops it.
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &ActiveTracker::ReadManager);
}

// Only the daemon's own signals count: Qt filters by the owner of its name, so
// another program on the bus cannot make a tunnel look gone.
void ActiveTracker::Start(QDBusConnection bus) {
    // The signal on the previous connection is unhooked before the new one is hooked, so only the
    // current bus feeds this object.
    if (bus_.isConnected()) {
        bus_.disconnect(kService, kManagerPath, kPropertiesInterface,
                        QStringLiteral("PropertiesChanged"), this,
                        SLOT(OnManagerPropertiesChanged(QString, QVariantMap, QStringList)));
    }
    bus_ = std::move(bus);
    bus_.connect(kService, kManagerPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"),
                 this, SLOT(OnManagerPropertiesChanged(QString, QVariantMap, QStringList)));
    // Drops what the previous bus's daemon reported and starts a fresh round.
    Restart();
}

void ActiveTracker::Restart() {
    Lose();
    ReadManager();
}

void ActiveTracker::Lose() {
    // Bumping round_ makes every reply still in flight return early; pending_ is reset because
    // those replies will no longer count it down.
    ++round_;
    pending_ = 0;
    retry_.stop();
    active_.Forget();
}

void ActiveTracker::ReadManager() {
    if (!bus_.isConnected()) {
        return;
    }
    // Asks for the manager's own properties (their interface name equals kService); the watcher is
    // a child of this object and deletes itself once answered.
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(GetAllCall(kManagerPath, kService), kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, round = round_] {
        watcher->deleteLater();
        // A reply from an earlier round is stale: the store has been forgotten since it was sent.
        if (round != round_) {
            return;
        }
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        if (reply.isError()) {
            // A service that is not there is read again when it appears.
            if (reply.error().type() != QDBusError::ServiceUnknown) {
                retry_.start();
            }
            return;
        }
        // The reply's sender is the daemon's unique name, kept for MarkComplete so that Current
        // can be asked about a given owner.
        owner_ = watcher->reply().service();
        Take(PathsOf(reply.value().value(kActiveConnections)), true);
    });
}

void ActiveTracker::OnManagerPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList& invalidated) {
    (void)invalidated;
    if (interface != kService || !changed.contains(kActiveConnections)) {
        return;
    }
    // Before the first full reading the signal is only part of the story.
    if (!active_.Current().has_value() && pending_ == 0) {
        return;
    }
    Take(PathsOf(changed.value(kActiveConnections)), false);
}

void ActiveTracker::Take(const std::vector<QString>& paths, bool initial) {
    // KeepOnly drops confirmed entries that are no longer listed and returns the paths whose
    // properties are still to be read.
    const std::vector<QString> unknown = active_.KeepOnly(paths);
    if (initial) {
        // Set before any reply can arrive, so each reply counts down from the full number; e.g.
        // three unknown paths give pending_ 3, and the third reply calls Finished.
        pending_ = static_cast<int>(unknown.size());
    }
    for (const QString& path : unknown) {
        ReadConnection(path, initial);
    }
    // An initial list with nothing unknown (empty, or all held) completes at once; a signal's
    // change is reported now, and again as each of its readings lands.
    if (initial && pending_ == 0) {
        Finished();
    } else if (!initial) {
        changed_();
    }
}

void ActiveTracker::ReadConnection(const QString& path, bool initial) {
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(GetAllCall(path, kActiveInterface), kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, path, initial, round = round_] {
                watcher->deleteLater();
                if (round != round_) {
                    return;
                }
                const QDBusPendingReply<QVariantMap> reply = *watcher;
                // A connection that went away before its reading is simply not listed.
                if (!reply.isError()) {
                    const QVariantMap& values = reply.value();
                    // Marked confirmed: these values come from the daemon, so they replace any
                    // entry the dialer put in.
                    active_.Put({path, values.value(QStringLiteral("Id")).toString(),
                                 values.value(QStringLiteral("Uuid")).toString(),
                                 values.value(QStringLiteral("Vpn")).toBool(),
                                 values.value(QStringLiteral("State")).toUInt(), true});
                }
                if (initial) {
                    if (--pending_ == 0) {
                        Finished();
                    }
                } else {
                    changed_();
                }
            });
}

void ActiveTracker::Finished() {
    // owner_ was taken from the manager reply of this same round.
    active_.MarkComplete(owner_);
    changed_();
}

void ActiveTracker::OnActiveState(const QString& path, uint state) {
    // Only the store changes; changed_ is not run for a state signal, and a path not yet held is
    // ignored.
    active_.SetState(path, state);
}

}  // namespace tamsor::platform::nm
