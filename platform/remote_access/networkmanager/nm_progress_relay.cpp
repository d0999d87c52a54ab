#include "platform/remote_access/networkmanager/nm_progress_relay.h"

#include <QDBusPendingCall>
#include <QMetaObject>
#include <utility>

#include "platform/remote_access/networkmanager/nm_active_tracker.h"
#include "platform/remote_access/networkmanager/nm_bus.h"

namespace tamsor::platform::nm {

namespace {

constexpr size_t kMaxUnclaimed = 64;
const QString kVpnInterface = QStringLiteral("org.freedesktop.NetworkManager.VPN.Connection");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");

}  // namespace

ProgressRelay::ProgressRelay(QDBusConnection bus, ActiveConnections& active)
    : bus_(std::move(bus)),
      watcher_(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this),
      tracker_(new ActiveTracker(
          active, [this] { connectionsChanged_.Tell(); }, this)) {
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            &ProgressRelay::OnServiceLost);
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this,
            &ProgressRelay::OnServiceBack);
}

void ProgressRelay::StartTracking() {
    tracker_->Start(bus_);
}

// Qt DBus subscribes to a signal of every object path only through its
// slot-signature form of connect(); the generated proxies are bound to one path,
// which a dial learns only after its first signals may have been sent. Only the
// daemon's own signals count: another program on the bus cannot fake a state.
bool ProgressRelay::Subscribe() {
    return SubscribeOn(bus_);
}

bool ProgressRelay::SubscribeOn(QDBusConnection& bus) {
    const bool vpn =
        bus.connect(kService, QString(), kVpnInterface, QStringLiteral("VpnStateChanged"), this,
                    SLOT(OnVpnStateChanged(uint, uint, QDBusMessage)));
    const bool active =
        bus.connect(kService, QString(), kActiveInterface, QStringLiteral("StateChanged"), this,
                    SLOT(OnActiveStateChanged(uint, uint, QDBusMessage)));
    return vpn && active;
}

// The switch of bus_ is posted before the subscription exists, so it runs on
// this thread ahead of every signal that the new connection delivers here.
bool ProgressRelay::Resubscribe(QDBusConnection bus) {
    QMetaObject::invokeMethod(
        this,
        [this, bus] {
            bus_ = bus;
            watcher_.setConnection(bus_);
            OnServiceLost();
            tracker_->Start(bus_);
        },
        Qt::QueuedConnection);
    return SubscribeOn(bus);
}

void ProgressRelay::Unsubscribe() {
    bus_.disconnect(kService, QString(), kVpnInterface, QStringLiteral("VpnStateChanged"), this,
                    SLOT(OnVpnStateChanged(uint, uint, QDBusMessage)));
    bus_.disconnect(kService, QString(), kActiveInterface, QStringLiteral("StateChanged"), this,
                    SLOT(OnActiveStateChanged(uint, uint, QDBusMessage)));
}

void ProgressRelay::Watch(const QString& activePath, const QString& profilePath,
                          DialProgressCallback callback) {
    Dial& dial = dials_[activePath];
    dial = Dial{};
    dial.profilePath = profilePath;
    dial.callback = callback;
    const DialNotification start = dial.progress.Start();
    callback(0, start.state, start.error);
    std::deque<Event> mine;
    std::erase_if(unclaimed_, [&](const Event& event) {
        if (event.path != activePath) {
            return false;
        }
        mine.push_back(event);
        return true;
    });
    for (const Event& event : mine) {
        Deliver(event);
    }
}

void ProgressRelay::OnVpnStateChanged(uint state, uint reason, const QDBusMessage& message) {
    Deliver({message.path(), true, state, reason});
}

void ProgressRelay::OnActiveStateChanged(uint state, uint reason, const QDBusMessage& message) {
    tracker_->OnActiveState(message.path(), state);
    Deliver({message.path(), false, state, reason});
    // Every activation, ours or not, goes through these states, a tunnel that
    // falls after it was up included (no dial watches it any more by then).
    connectionsChanged_.Tell();
}

void ProgressRelay::SetConnectionsChanged(std::function<void()> changed) {
    connectionsChanged_.Set(std::move(changed));
}

void ProgressRelay::Deliver(const Event& event) {
    const auto found = dials_.find(event.path);
    if (found == dials_.end()) {
        unclaimed_.push_back(event);
        if (unclaimed_.size() > kMaxUnclaimed) {
            unclaimed_.pop_front();
        }
        return;
    }
    Dial& dial = found->second;
    const std::optional<DialNotification> notification =
        event.vpn ? dial.progress.OnVpnState(event.state, event.reason)
                  : dial.progress.OnActiveState(event.state, event.reason);
    // The callback may start another dial on this same path's entry; take it out
    // first so that nothing here touches a replaced entry.
    DialProgressCallback callback = dial.callback;
    if (dial.progress.Finished()) {
        ClearSecrets(dial.profilePath);
        dials_.erase(found);
    }
    if (notification) {
        callback(0, notification->state, notification->error);
    }
}

// Sent without waiting for the answer: this thread only relays progress.
void ProgressRelay::ClearSecrets(const QString& profilePath) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kService, profilePath, QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
        QStringLiteral("ClearSecrets"));
    bus_.asyncCall(call, kWriteTimeoutMs);
}

void ProgressRelay::OnServiceLost() {
    // Object paths start again from 1 with a new daemon: nothing kept still applies.
    tracker_->Lose();
    unclaimed_.clear();
    std::map<QString, Dial> dials;
    dials.swap(dials_);
    for (auto& [path, dial] : dials) {
        if (const std::optional<DialNotification> lost = dial.progress.OnServiceLost()) {
            dial.callback(0, lost->state, lost->error);
        }
    }
    connectionsChanged_.Tell();
}

// A new daemon has nothing of the old one's: what it has active is read afresh.
void ProgressRelay::OnServiceBack() {
    tracker_->Restart();
}

}  // namespace tamsor::platform::nm
