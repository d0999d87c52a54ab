#include "platform/toolkit/status_notifier_host.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>

namespace tamsor::toolkit {

bool StatusNotifierHostPresent() {
    // The offscreen platform never puts an icon on the bus (its theme has no
    // tray), so the bus is not asked.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        return false;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

}  // namespace tamsor::toolkit
