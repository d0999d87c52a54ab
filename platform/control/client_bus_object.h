#pragma once
// The /Client object as the bus sees it: every message to the path comes here,
// is checked against the caller's Unix user and then answered: the methods, the
// properties (Get, GetAll; Set is refused) and, through Qt, Introspect.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include "platform/control/client_control.h"

namespace tamsor::platform {

class ClientBusObject : public QDBusVirtualObject {
public:
    ClientBusObject(ClientControl& control, QDBusConnection bus);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // The properties as the bus shows them.
    static QVariantMap PropertiesOf(const ClientStatus& status);

private:
    // Asks the bus which user `message`'s sender runs as, then serves or refuses.
    void CheckCallerThenServe(const QDBusMessage& message);
    void Serve(const QDBusMessage& message);
    QDBusMessage ServeMethod(const QDBusMessage& message);
    QDBusMessage ServeConnectFastest(const QDBusMessage& message, const QString& province);
    QDBusMessage ServeProperties(const QDBusMessage& message);

    ClientControl& control_;
    QDBusConnection bus_;
    // Unique names of callers already found to be our own user. A unique name is
    // never given to another connection during the bus's life.
    QSet<QString> trustedSenders_;
};

}  // namespace tamsor::platform
