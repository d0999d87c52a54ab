#pragma once
// Keeps an ActiveConnections current from NetworkManager's signals: the
// manager's ActiveConnections property as it changes, each connection's state
// signals (handed in by the progress relay, which receives them), and a full
// reading whenever the daemon (re)appears. Every call it makes is asynchronous,
// so a stopped daemon never holds up the thread it lives on.
//
// Lives on the back end's D-Bus thread, as a child of the progress relay.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>

#include "platform/remote_access/networkmanager/nm_active_connections.h"

namespace tamsor::platform::nm {

class ActiveTracker : public QObject {
    Q_OBJECT
public:
    // `changed` runs (on this object's thread) whenever what `active` holds changed.
    ActiveTracker(ActiveConnections& active, std::function<void()> changed, QObject* parent);

    // Starts listening on `bus` and reads the daemon's list in full. Called again
    // with a new connection after the bus daemon went away.
    void Start(QDBusConnection bus);
    // Forgets everything and reads the daemon's list anew (the daemon came back).
    void Restart();
    // The daemon went away: nothing is known until it is back.
    void Lose();
    // A connection's state signal.
    void OnActiveState(const QString& path, uint state);

public Q_SLOTS:
    void OnManagerPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated);

private:
    void ReadManager();
    void Take(const std::vector<QString>& paths, bool initial);
    void ReadConnection(const QString& path, bool initial);
    void Finished();

    ActiveConnections& active_;
    std::function<void()> changed_;
    QDBusConnection bus_{QString()};
    QTimer retry_;
    // A reading belongs to the round it was started in; a newer round drops it.
    int round_ = 0;
    // Connections of the initial reading still being read.
    int pending_ = 0;
    // The daemon's unique name on the bus, from its answer to the full reading.
    QString owner_;
};

}  // namespace tamsor::platform::nm
