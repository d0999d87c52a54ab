#include "platform/blocking/networkmanager_block_watch.h"

#include <QDBusObjectPath>
#include <QMetaObject>

#include "platform/remote_access/networkmanager/nm_bus.h"

namespace tamsor::platform {

namespace {
const QString kSettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
}  // namespace

// Only the daemon's own signals count (Qt filters by the owner of its name):
// another program on the bus cannot make the block look lifted.
NetworkManagerBlockWatch::NetworkManagerBlockWatch(QDBusConnection bus,
                                                   std::function<void()> removed)
    : bus_(std::move(bus)), removed_(std::move(removed)) {
    bus_.connect(nm::kService, nm::kSettingsPath, kSettingsInterface,
                 QStringLiteral("ConnectionRemoved"), this,
                 SLOT(OnConnectionRemoved(QDBusObjectPath)));
}

NetworkManagerBlockWatch::~NetworkManagerBlockWatch() {
    bus_.disconnect(nm::kService, nm::kSettingsPath, kSettingsInterface,
                    QStringLiteral("ConnectionRemoved"), this,
                    SLOT(OnConnectionRemoved(QDBusObjectPath)));
}

void NetworkManagerBlockWatch::OnConnectionRemoved(const QDBusObjectPath&) {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (removed_) {
                removed_();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace tamsor::platform
