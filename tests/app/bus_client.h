#pragma once
// A script's side of the program's control service, in the test process: calls
// made without blocking the window thread (the service answers on it), and the
// service's signals as they came.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/wait.h"

namespace tamsor::testing {

class BusClient : public QObject {
    Q_OBJECT
public:
    explicit BusClient(const std::string& address)
        : bus_(QDBusConnection::connectToBus(QString::fromStdString(address),
                                             QStringLiteral("tamsor-test-client"))) {
        // QtDBus connects bus signals by their slots' names only.
        bus_.connect(QString(), QStringLiteral("/Client"), QStringLiteral("org.tamsor.Client"),
                     QStringLiteral("PublicIpChanged"), this,
                     SLOT(OnPublicIpChanged(QString, QString)));
        bus_.connect(QString(), QStringLiteral("/Client"),
                     QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    }
    ~BusClient() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("tamsor-test-client"));
    }

    bool Connected() const { return bus_.isConnected(); }

    // Calls `member` of `interface` on /Client and waits for the answer while
    // the window's events flow.
    QDBusMessage Call(const QString& member, const QList<QVariant>& arguments = {},
                      const QString& interface = QStringLiteral("org.tamsor.Client")) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.tamsor.Client"), QStringLiteral("/Client"), interface, member);
        call.setArguments(arguments);
        QDBusPendingCall pending = bus_.asyncCall(call, 20000);
        WaitUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }

    // The same call made as a script on another thread makes it: it blocks that
    // thread while the window thread serves it (from inside a dial's wait, too).
    QDBusMessage CallFromScriptThread(const QString& member) {
        return bus_.call(QDBusMessage::createMethodCall(
                             QStringLiteral("org.tamsor.Client"), QStringLiteral("/Client"),
                             QStringLiteral("org.tamsor.Client"), member),
                         QDBus::Block, 20000);
    }

    QString Property(const QString& name, bool fromScriptThread = false) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.tamsor.Client"), QStringLiteral("/Client"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call.setArguments({QStringLiteral("org.tamsor.Client"), name});
        const QDBusMessage reply =
            fromScriptThread
                ? bus_.call(call, QDBus::Block, 20000)
                : Call(QStringLiteral("Get"), {QStringLiteral("org.tamsor.Client"), name},
                       QStringLiteral("org.freedesktop.DBus.Properties"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return QStringLiteral("<error %1>").arg(reply.errorName());
        }
        return reply.arguments().at(0).value<QDBusVariant>().variant().toString();
    }

    // The value of property `name` in the latest PropertiesChanged that named
    // it; "<never>" when none did.
    QString Announced(const QString& name) const {
        for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
            if (it->contains(name)) {
                return it->value(name).toString();
            }
        }
        return QStringLiteral("<never>");
    }

    std::vector<std::pair<QString, QString>> shownIps;
    // Every State announced, in order.
    QStringList states;
    // Every PropertiesChanged's changed properties, in order.
    std::vector<QVariantMap> changes;

public Q_SLOTS:
    void OnPublicIpChanged(const QString& ip, const QString& location) {
        shownIps.emplace_back(ip, location);
    }
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated) {
        (void)invalidated;
        if (interface != QStringLiteral("org.tamsor.Client")) {
            return;
        }
        changes.push_back(changed);
        if (changed.contains(QStringLiteral("State"))) {
            states << changed.value(QStringLiteral("State")).toString();
        }
    }

private:
    QDBusConnection bus_;
};

}  // namespace tamsor::testing
