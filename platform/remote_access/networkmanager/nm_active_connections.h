#pragma once
// What NetworkManager has active, kept current from its own signals so that
// asking "is our tunnel up" costs no call on the bus. A NetworkManager that is
// stopped or slow leaves the last known answer standing (a slow daemon is no
// drop); one that went away leaves no answer at all until the new one has been
// read in full, and the caller then asks the daemon itself.
//
// Filled on the back end's D-Bus thread; read from any thread. The dialer's own
// calls put in what they just did (an activation it started, a connection it
// hung up), so that a caller reading right after a call sees its outcome even
// when the daemon's signals about it are still on their way to the D-Bus thread.
#include <QString>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace tamsor::platform::nm {

struct ActiveConnection {
    QString path;
    QString id;
    QString uuid;
    bool vpn = false;
    uint32_t state = 0;  // NMActiveConnectionState
    // Seen in the daemon's own list or read from it; an activation that the dialer
    // put in itself is not, until then.
    bool confirmed = true;
};

class ActiveConnections {
public:
    // Everything known is forgotten: the daemon went away or a reading starts over.
    void Forget();
    // The list of the daemon whose connection on the bus is `owner` has been read
    // in full.
    void MarkComplete(const QString& owner);

    // A connection's properties as read; ignored for a connection known to have ended.
    void Put(const ActiveConnection& connection);
    // A state signal; a state from DEACTIVATED on ends the connection.
    void SetState(const QString& path, uint32_t state);
    // Keeps the connections of `paths` (the daemon's list) and those the dialer put
    // in that no list has held yet (the list may have been sent before they
    // began); returns the paths not known yet, whose properties the caller reads
    // and Puts.
    std::vector<QString> KeepOnly(const std::vector<QString>& paths);
    // A connection ended: it is dropped and never put back.
    void End(const QString& path);

    // The connections that are not deactivated, or nothing while the list is not
    // complete or is of another daemon than the one that owns the name now
    // (`owner`, or any with no owner given): one that went away or was replaced a
    // moment ago, before its signal reached the D-Bus thread.
    std::optional<std::vector<ActiveConnection>> Current(const QString& owner = {}) const;

private:
    mutable std::mutex mutex_;
    bool complete_ = false;
    QString owner_;
    std::map<QString, ActiveConnection> connections_;
    // Paths of connections that ended in this daemon's life; the daemon never
    // reuses one, so a late reading of such a path is stale.
    std::set<QString> ended_;
};

}  // namespace tamsor::platform::nm
