#include "tools/tamsorctl/client_proxy.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace tamsorctl {

ClientProxy::ClientProxy() : bus_(QDBusConnection::sessionBus()) {}

QString ClientProxy::Unreachable() const {
    if (!bus_.isConnected()) {
        return QStringLiteral("no session bus to reach Tamsor on (") + bus_.lastError().message() +
               QStringLiteral(")");
    }
    const QDBusReply<bool> registered = bus_.interface()->isServiceRegistered(kService);
    if (!registered.isValid()) {
        return QStringLiteral("the session bus does not answer: ") + registered.error().message();
    }
    if (!registered.value()) {
        return QStringLiteral("Tamsor is not running (nothing owns %1 on the session bus)")
            .arg(kService);
    }
    return {};
}

std::optional<QVariantMap> ClientProxy::Properties(QString* error) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    call << kInterface;
    const QDBusReply<QVariantMap> reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) {
        *error = Explain(reply.error().name(), reply.error().message());
        return std::nullopt;
    }
    return reply.value();
}

bool ClientProxy::Call(const QString& method, QString* error) const {
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *error = Explain(reply.errorName(), reply.errorMessage());
        return false;
    }
    return true;
}

QString Explain(const QString& errorName, const QString& message) {
    if (errorName == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
        errorName == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return QStringLiteral("Tamsor is not running");
    }
    if (errorName == QStringLiteral("org.freedesktop.DBus.Error.NoReply")) {
        return QStringLiteral("Tamsor did not answer in time");
    }
    return message.isEmpty() ? errorName : message;
}

}  // namespace tamsorctl
