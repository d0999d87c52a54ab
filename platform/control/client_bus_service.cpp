/*
 * Owns the bus side of the control service. Start connects, exports a ClientBusObject at /Client
 * and takes the service name, keeping the connection, the object and the last announced properties
 * in Impl; Stop undoes these steps in reverse order. PublicIpShown and AnnounceChanges do nothing
 * until Start has succeeded, then build signals from what ClientControl::Status returns.
 */
#include "platform/control/client_bus_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>

#include "platform/control/client_bus_object.h"

namespace tamsor::platform {

namespace {
// The name of the program's own connection when it is not the session bus.
const QString kConnectionName = QStringLiteral("tamsor-client-service");
}  // namespace

struct ClientBusService::Impl {
    explicit Impl(ClientControl& target) : control(target) {}

    ClientControl& control;
    std::optional<QDBusConnection> bus;
    // Set when Start connected to an address, so that Stop drops only that named connection and
    // never the shared session bus.
    bool ownConnection = false;
    std::unique_ptr<ClientBusObject> object;
    // The property values last announced.
    QVariantMap announced;
};

ClientBusService::ClientBusService(ClientControl& control)
    : impl_(std::make_unique<Impl>(control)) {}

ClientBusService::~ClientBusService() {
    Stop();
}

bool ClientBusService::Start(const std::string& busAddress, std::string* error) {
    // A second Start first gives up the running service, so at most one connection and one object
    // are held.
    Stop();
    const bool own = !busAddress.empty();
    QDBusConnection bus =
        own ? QDBusConnection::connectToBus(QString::fromStdString(busAddress), kConnectionName)
            : QDBusConnection::sessionBus();
    const auto fail = [&](const QString& reason) {
        if (error != nullptr) {
            *error = reason.toStdString();
        }
        // A failure after connecting drops only a connection this call opened to an address.
        if (own) {
            QDBusConnection::disconnectFromBus(kConnectionName);
        }
        return false;
    };
    if (!bus.isConnected()) {
        return fail(QStringLiteral("no session bus: ") + bus.lastError().message());
    }
    auto object = std::make_unique<ClientBusObject>(impl_->control, bus);
    const QString path = QString::fromLatin1(kClientObjectPath);
    if (!bus.registerVirtualObject(path, object.get())) {
        return fail(QStringLiteral("cannot export ") + path);
    }
    if (!bus.registerService(QString::fromLatin1(kClientServiceName))) {
        // The object is unexported again, so a failed Start leaves nothing on the bus.
        bus.unregisterObject(path);
        return fail(QStringLiteral("the name org.tamsor.Client is taken: ") +
                    bus.lastError().message());
    }
    impl_->bus = bus;
    impl_->ownConnection = own;
    impl_->object = std::move(object);
    // Seeded with the current values, so the first AnnounceChanges reports only what changed after
    // Start.
    impl_->announced = ClientBusObject::PropertiesOf(impl_->control.Status());
    return true;
}

void ClientBusService::Stop() {
    if (!impl_->bus) {
        return;
    }
    impl_->bus->unregisterService(QString::fromLatin1(kClientServiceName));
    // Unregistered before it is destroyed, so the bus keeps no pointer to a deleted object.
    impl_->bus->unregisterObject(QString::fromLatin1(kClientObjectPath));
    impl_->object.reset();
    impl_->bus.reset();
    if (impl_->ownConnection) {
        QDBusConnection::disconnectFromBus(kConnectionName);
    }
}

bool ClientBusService::Running() const {
    return impl_->bus.has_value();
}

void ClientBusService::PublicIpShown(const std::string& ip, const std::string& location) {
    if (!impl_->bus) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kClientObjectPath),
                                                     QString::fromLatin1(kClientInterface),
                                                     QStringLiteral("PublicIpChanged"));
    signal << QString::fromStdString(ip) << QString::fromStdString(location);
    impl_->bus->send(signal);
    // The IP and location are also properties, so the same change goes out as PropertiesChanged as
    // well.
    AnnounceChanges();
}

void ClientBusService::AnnounceChanges() {
    if (!impl_->bus) {
        return;
    }
    const QVariantMap now = ClientBusObject::PropertiesOf(impl_->control.Status());
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A key missing from announced reads as an empty QVariant and so counts as changed. If
        // only State went from "connecting" to "connected", changed holds just State.
        if (impl_->announced.value(it.key()) != it.value()) {
            changed.insert(it.key(), it.value());
        }
    }
    if (changed.isEmpty()) {
        return;
    }
    impl_->announced = now;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kClientObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The arguments follow PropertiesChanged's sa{sv}as form: the interface, the changed values,
    // and an empty list of invalidated names.
    signal << QString::fromLatin1(kClientInterface) << changed << QStringList();
    impl_->bus->send(signal);
}

}  // namespace tamsor::platform
