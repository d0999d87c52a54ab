#include "platform/adapters/networkmanager_adapters.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <chrono>
#include <thread>

#include "nm_manager_proxy.h"
#include "platform/remote_access/networkmanager/nm_await.h"
#include "platform/remote_access/networkmanager/nm_bus.h"

namespace tamsor::platform {

namespace {

using ManagerProxy = OrgFreedesktopNetworkManagerInterface;

const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");

// NMDeviceType values of devices that are no adapter a user would cut off: the
// loopback, and tunnels (a VPN's link is one, and cutting it is the dialer's job).
constexpr uint kTypeTun = 16;
constexpr uint kTypePpp = 23;
constexpr uint kTypeLoopback = 32;

// NMDeviceState values: below "disconnected" nothing is configured on the device
// (unmanaged aside, which NetworkManager leaves as it finds it).
constexpr uint kStateUnknown = 0;
constexpr uint kStateUnmanaged = 10;
constexpr uint kStateDisconnected = 30;

// A disconnect is answered once it has begun; its addresses and routes go a
// little later. A cut waits this long for them to be gone.
constexpr auto kDisconnectBound = std::chrono::seconds(5);
constexpr auto kDisconnectPoll = std::chrono::milliseconds(20);

// The interface name of the device at `path`, or empty when it is no adapter to
// offer (or cannot be read): one NetworkManager does not manage cannot be cut
// through it.
QString AdapterName(const QDBusConnection& bus, const QString& path) {
    const nm::Properties device = nm::GetAllProperties(bus, path, kDeviceInterface);
    if (device.error != 0) {
        return {};
    }
    const uint type = device.values.value(QStringLiteral("DeviceType")).toUInt();
    const QString name = device.values.value(QStringLiteral("Interface")).toString();
    // Older daemons report the loopback as a generic device: its name tells it.
    if (type == kTypeTun || type == kTypePpp || type == kTypeLoopback ||
        name == QStringLiteral("lo") || !device.values.value(QStringLiteral("Managed")).toBool()) {
        return {};
    }
    return name;
}

AdapterLink LinkFromState(const nm::Properties& device) {
    if (device.error != 0) {
        return AdapterLink::Unknown;
    }
    const uint state = device.values.value(QStringLiteral("State")).toUInt();
    if (state == kStateUnknown) {
        return AdapterLink::Unknown;
    }
    // An unmanaged device may well be up: NetworkManager cannot tell it is not.
    return state != kStateUnmanaged && state <= kStateDisconnected ? AdapterLink::Down
                                                                   : AdapterLink::Up;
}

// Returns once the device at `path` reads `wanted`, or after a bound: the caller
// reads the link back anyway and tells what it finds.
void WaitForLink(const QDBusConnection& bus, const QString& path, AdapterLink wanted) {
    const auto until = std::chrono::steady_clock::now() + kDisconnectBound;
    while (LinkFromState(nm::GetAllProperties(bus, path, kDeviceInterface)) != wanted &&
           std::chrono::steady_clock::now() < until) {
        nm::PauseBetweenLooks(static_cast<int>(kDisconnectPoll.count()));
    }
}

}  // namespace

NetworkManagerAdapters::NetworkManagerAdapters(const std::string& busAddress)
    // A connection of our own, named after this object, so that the dialer's and
    // a test's connections stay apart from it.
    : busName_(QStringLiteral("tamsor-networkmanager-adapters-%1")
                   .arg(reinterpret_cast<quintptr>(this), 0, 16)) {
    nm::ConnectBus(busAddress, busName_);
}

NetworkManagerAdapters::~NetworkManagerAdapters() {
    QDBusConnection::disconnectFromBus(busName_);
}

bool NetworkManagerAdapters::Running() {
    const QString name = QStringLiteral("tamsor-networkmanager-probe");
    const bool running = nm::ServiceRunning(nm::ConnectBus({}, name));
    QDBusConnection::disconnectFromBus(name);
    return running;
}

std::vector<AdapterInfo> NetworkManagerAdapters::List() {
    const QDBusConnection bus(busName_);
    ManagerProxy manager(nm::kService, nm::kManagerPath, bus);
    manager.setTimeout(nm::kReadTimeoutMs);
    QDBusPendingReply<QList<QDBusObjectPath>> devices = manager.GetDevices();
    nm::AwaitRead(devices);
    if (devices.isError()) {
        return {};
    }
    std::vector<AdapterInfo> adapters;
    for (const QDBusObjectPath& path : devices.value()) {
        const QString name = AdapterName(bus, path.path());
        if (!name.isEmpty()) {
            adapters.push_back({name.toStdString(), name.toStdString()});
        }
    }
    return adapters;
}

QString NetworkManagerAdapters::DevicePathOf(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    const QDBusConnection bus(busName_);
    ManagerProxy manager(nm::kService, nm::kManagerPath, bus);
    manager.setTimeout(nm::kReadTimeoutMs);
    QDBusPendingReply<QDBusObjectPath> device =
        manager.GetDeviceByIpIface(QString::fromStdString(name));
    nm::AwaitRead(device);
    if (device.isError()) {
        return {};
    }
    // Only what the list offers may be switched: never the loopback or a tunnel.
    const QString path = device.value().path();
    return AdapterName(bus, path).toStdString() == name ? path : QString();
}

bool NetworkManagerAdapters::SetEnabled(const std::string& friendlyName, bool enabled) {
    const QString path = DevicePathOf(friendlyName);
    if (path.isEmpty()) {
        return false;
    }
    const QDBusConnection bus(busName_);
    if (!enabled) {
        // Disconnect also blocks the device's autoconnect until it is activated
        // again, so NetworkManager does not undo the cut by itself.
        const QDBusMessage call = QDBusMessage::createMethodCall(
            nm::kService, path, kDeviceInterface, QStringLiteral("Disconnect"));
        if (nm::CallAndAwait(bus, call, true).type() != QDBusMessage::ReplyMessage) {
            return false;
        }
        WaitForLink(bus, path, AdapterLink::Down);
        return true;
    }
    // No connection named: NetworkManager picks the device's best available one.
    ManagerProxy manager(nm::kService, nm::kManagerPath, bus);
    manager.setTimeout(nm::ChangeCallTimeoutMs());
    const QDBusObjectPath none(QStringLiteral("/"));
    QDBusPendingReply<QDBusObjectPath> active =
        manager.ActivateConnection(none, QDBusObjectPath(path), none);
    if (!nm::AwaitChange(active, bus) || active.isError()) {
        return false;
    }
    // The activation has begun once the device leaves "disconnected", which the
    // daemon may report a moment after the call has returned.
    WaitForLink(bus, path, AdapterLink::Up);
    return true;
}

AdapterLink NetworkManagerAdapters::LinkOf(const std::string& friendlyName) {
    if (friendlyName.empty()) {
        return AdapterLink::Absent;
    }
    const QDBusConnection bus(busName_);
    ManagerProxy manager(nm::kService, nm::kManagerPath, bus);
    manager.setTimeout(nm::kReadTimeoutMs);
    QDBusPendingReply<QDBusObjectPath> device =
        manager.GetDeviceByIpIface(QString::fromStdString(friendlyName));
    nm::AwaitRead(device);
    if (device.isError()) {
        return device.error().name() ==
                       QStringLiteral("org.freedesktop.NetworkManager.UnknownDevice")
                   ? AdapterLink::Absent
                   : AdapterLink::Unknown;
    }
    return LinkFromState(nm::GetAllProperties(bus, device.value().path(), kDeviceInterface));
}

}  // namespace tamsor::platform
