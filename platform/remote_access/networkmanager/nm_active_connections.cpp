/*
 * Implements the ActiveConnections store: every method takes the one mutex, so writes from the
 * D-Bus thread and reads from any thread each see a whole state. Entries live in connections_,
 * keyed by object path. ended_ remembers the paths that have finished, so late readings of them
 * are dropped. A full reading runs Forget, then KeepOnly and Put as the list and properties
 * arrive, then MarkComplete; until then Current answers nothing.
 */
#include "platform/remote_access/networkmanager/nm_active_connections.h"

#include "platform/remote_access/networkmanager/nm_dial_progress.h"

namespace tamsor::platform::nm {

// Clearing complete_ makes Current give nullopt until the next MarkComplete; owner_ is left as it
// is, but it only counts again once complete_ is set.
void ActiveConnections::Forget() {
    std::lock_guard lock(mutex_);
    complete_ = false;
    connections_.clear();
    ended_.clear();
}

void ActiveConnections::MarkComplete(const QString& owner) {
    std::lock_guard lock(mutex_);
    complete_ = true;
    owner_ = owner;
}

void ActiveConnections::Put(const ActiveConnection& connection) {
    std::lock_guard lock(mutex_);
    if (ended_.contains(connection.path)) {
        return;
    }
    // A reading at or past kActiveDeactivated ends the path just as SetState does, so any earlier
    // entry goes and later Puts of that path are ignored.
    if (connection.state >= kActiveDeactivated) {
        connections_.erase(connection.path);
        ended_.insert(connection.path);
        return;
    }
    // The dialer's own entry never replaces what was read from the daemon.
    if (!connection.confirmed && connections_.contains(connection.path)) {
        return;
    }
    // Reached by a daemon reading, which adds or replaces the entry, or by a dialer entry for a
    // path not yet held.
    connections_[connection.path] = connection;
}

void ActiveConnections::SetState(const QString& path, uint32_t state) {
    std::lock_guard lock(mutex_);
    if (state >= kActiveDeactivated) {
        connections_.erase(path);
        ended_.insert(path);
        return;
    }
    // A state for a path not held is dropped: the properties reading that later Puts it carries
    // its own state.
    const auto found = connections_.find(path);
    if (found != connections_.end()) {
        found->second.state = state;
    }
}

std::vector<QString> ActiveConnections::KeepOnly(const std::vector<QString>& paths) {
    std::lock_guard lock(mutex_);
    const std::set<QString> listed(paths.begin(), paths.end());
    // Each entry takes one of three paths: a listed entry becomes confirmed (a dialer entry the
    // daemon now shows), an unlisted dialer entry stays because the list may predate it, and an
    // unlisted confirmed entry ends.
    for (auto entry = connections_.begin(); entry != connections_.end();) {
        if (listed.contains(entry->first)) {
            entry->second.confirmed = true;
            ++entry;
        } else if (!entry->second.confirmed) {
            ++entry;
        } else {
            // Gone from the daemon's list: over, whatever its last state said.
            ended_.insert(entry->first);
            entry = connections_.erase(entry);
        }
    }
    // Paths already held or ended are not asked for again; e.g. with A held and the list {A, C},
    // the result is {C}.
    std::vector<QString> unknown;
    for (const QString& path : paths) {
        if (!connections_.contains(path) && !ended_.contains(path)) {
            unknown.push_back(path);
        }
    }
    return unknown;
}

void ActiveConnections::End(const QString& path) {
    std::lock_guard lock(mutex_);
    connections_.erase(path);
    ended_.insert(path);
}

std::optional<std::vector<ActiveConnection>> ActiveConnections::Current(
    const QString& owner) const {
    std::lock_guard lock(mutex_);
    // An empty `owner` skips the owner check; a non-empty one must equal the name MarkComplete
    // recorded.
    if (!complete_ || (!owner.isEmpty() && owner != owner_)) {
        return std::nullopt;
    }
    std::vector<ActiveConnection> current;
    current.reserve(connections_.size());
    // Copied in the std::map's path order; no entry here is deactivated, since those are erased.
    for (const auto& [path, connection] : connections_) {
        current.push_back(connection);
    }
    return current;
}

}  // namespace tamsor::platform::nm
