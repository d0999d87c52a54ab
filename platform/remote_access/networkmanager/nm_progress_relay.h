#pragma once
// The dialer service's own thread: it receives NetworkManager's state signals of
// every active connection and hands each dial's progress to that dial's callback.
//
// Threading: this object lives on a dedicated QThread (see
// NetworkManagerRemoteAccess), never on the window thread. Qt DBus delivers the
// signals to the thread of their receiver, so progress callbacks run here even
// while the window thread is blocked or sits in a nested event loop waiting for
// them; and since the synchronous calls of the back end run on the caller's
// thread, a callback may itself call back into the back end (hang up, list) or
// wait for the window thread without a deadlock.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/remote_access/connections_changed_hint.h"
#include "platform/remote_access/networkmanager/nm_active_connections.h"
#include "platform/remote_access/networkmanager/nm_dial_progress.h"
#include "platform/remote_access/remote_access.h"

namespace tamsor::platform::nm {

class ActiveTracker;

class ProgressRelay : public QObject {
    Q_OBJECT
public:
    // `active` is kept current from the daemon's signals (see ActiveTracker).
    ProgressRelay(QDBusConnection bus, ActiveConnections& active);

    // Subscribes to the signals; call once, before the first dial.
    bool Subscribe();
    // Reads what the daemon has active and keeps it current; call once, on this
    // object's thread.
    void StartTracking();
    // Call once this object's thread has ended (or before it started).
    void Unsubscribe();
    // Subscribes on `bus`, a new connection made after the old one's bus daemon
    // went away, from any thread. Nothing of the old bus applies any more: dials
    // still watched end as with a lost service, on this object's thread, before
    // any signal of the new bus is handled.
    bool Resubscribe(QDBusConnection bus);

    // Reports the progress of the activation at `activePath` to `callback`,
    // beginning with what arrived before this call. When the dial ends (connected
    // or failed) the password is cleared from the profile at `profilePath`: the
    // plug-in has had it, and every dial writes it anew. Call it on this object's
    // thread.
    void Watch(const QString& activePath, const QString& profilePath,
               DialProgressCallback callback);
    // From any thread; see RemoteAccess::SetConnectionsChanged.
    void SetConnectionsChanged(std::function<void()> changed);

public Q_SLOTS:
    void OnVpnStateChanged(uint state, uint reason, const QDBusMessage& message);
    void OnActiveStateChanged(uint state, uint reason, const QDBusMessage& message);

private:
    struct Event {
        QString path;
        bool vpn = false;
        uint state = 0;
        uint reason = 0;
    };
    struct Dial {
        QString profilePath;
        DialProgress progress;
        DialProgressCallback callback;
    };

    bool SubscribeOn(QDBusConnection& bus);
    void Deliver(const Event& event);
    void ClearSecrets(const QString& profilePath);
    void OnServiceLost();
    void OnServiceBack();

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;  // a child, so that it moves to this object's thread
    ActiveTracker* tracker_;       // a child too
    // Signals of activations not (yet) watched: an activation's first signals can
    // arrive before its dial learns the path. Bounded; the oldest go first.
    std::deque<Event> unclaimed_;
    std::map<QString, Dial> dials_;
    ConnectionsChangedHint connectionsChanged_;
};

}  // namespace tamsor::platform::nm
