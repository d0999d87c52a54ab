#include "platform/blocking/networkmanager_network_block.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/remote_access/networkmanager/nm_await.h"
#include "platform/remote_access/networkmanager/nm_bus.h"
#include "platform/remote_access/networkmanager/nm_dbus_types.h"

namespace tamsor::platform {

namespace {

const QString kBlockUuid = QStringLiteral("0b7c41d6-93a5-4f0e-8c1e-5a2d7b6e4f19");
const QString kBlockId = QStringLiteral("Tamsor block");
// A bridge without ports: NetworkManager activates it with no carrier, and it
// sends nothing anywhere.
const QString kBlockInterface = QStringLiteral("tamsorblk0");
// The host route the block added: "<interface> <server> <gateway>".
const QString kHeldRouteKey = QStringLiteral("tamsor.held-route");
// The IPv4 dummy address (RFC 7600): the bridge's own address and the name
// server it names, so a look-up is refused on the machine at once.
const QString kDummyAddress = QStringLiteral("192.0.0.8");
// Tunnels get metric 50, wired connections 100 and wireless 600: the block
// loses to the tunnel and wins over every physical default route.
constexpr uint kBlockMetric = 75;
// Ahead of every connection but the tunnel (-50): a negative priority leaves
// out all of higher value, so the LAN's servers go unused.
constexpr int kBlockDnsPriority = -40;

const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kIp4ConfigInterface = QStringLiteral("org.freedesktop.NetworkManager.IP4Config");
const QString kProfileInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");

constexpr uint kActivated = 2;
constexpr auto kActivateBound = std::chrono::seconds(10);
constexpr auto kPoll = std::chrono::milliseconds(20);

QDBusMessage Call(const QDBusConnection& bus, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {},
                  int timeoutMs = nm::kReadTimeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(nm::kService, path, interface, method);
    call.setArguments(arguments);
    // A call that changes something may wait for polkit's prompt.
    return nm::CallAndAwait(bus, call, timeoutMs == nm::kWriteTimeoutMs);
}

bool Ok(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The settings path of the block profile, or empty when there is none.
QString BlockProfilePath(const QDBusConnection& bus) {
    const QDBusMessage reply = Call(bus, nm::kSettingsPath, kSettingsInterface,
                                    QStringLiteral("GetConnectionByUuid"), {kBlockUuid});
    return Ok(reply) ? qdbus_cast<QDBusObjectPath>(reply.arguments().at(0)).path() : QString();
}

NmSettingsMap ProfileSettings(const QDBusConnection& bus, const QString& path) {
    const QDBusMessage reply = Call(bus, path, kProfileInterface, QStringLiteral("GetSettings"));
    return Ok(reply) ? qdbus_cast<NmSettingsMap>(reply.arguments().at(0)) : NmSettingsMap();
}

QString HeldRouteOf(const NmSettingsMap& settings) {
    const QVariant data = settings.value(QStringLiteral("user")).value(QStringLiteral("data"));
    return qdbus_cast<NmStringMap>(data).value(kHeldRouteKey);
}

struct Active {
    QString path;
    QVariantMap values;
};

std::vector<Active> ActiveConnections(const QDBusConnection& bus) {
    const nm::Properties manager = nm::GetAllProperties(
        bus, nm::kManagerPath, QStringLiteral("org.freedesktop.NetworkManager"));
    std::vector<Active> active;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(
             manager.values.value(QStringLiteral("ActiveConnections")))) {
        const nm::Properties values = nm::GetAllProperties(bus, path.path(), kActiveInterface);
        if (values.error == 0) {
            active.push_back({path.path(), values.values});
        }
    }
    return active;
}

bool BlockActivated(const QDBusConnection& bus) {
    for (const Active& active : ActiveConnections(bus)) {
        if (active.values.value(QStringLiteral("Uuid")).toString() == kBlockUuid) {
            return active.values.value(QStringLiteral("State")).toUInt() == kActivated;
        }
    }
    return false;
}

// The server's IPv4 address: a literal as it is, a name resolved now (the
// tunnel is up, so the look-up goes through it).
QString ServerAddress(QString gateway) {
    // SSTP's gateway may carry a port.
    if (const qsizetype colon = gateway.indexOf(QLatin1Char(':')); colon >= 0) {
        gateway.truncate(colon);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (gateway.isEmpty() ||
        getaddrinfo(gateway.toUtf8().constData(), nullptr, &hints, &found) != 0) {
        return {};
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return QString::fromLatin1(text);
}

// "<interface> <server> <gateway>" of the tunnel that is up, or why there is none.
struct Way {
    QString route;
    const char* why = nullptr;
};

Way WayToServer(const QDBusConnection& bus, const std::string& tunnelId) {
    for (const Active& active : ActiveConnections(bus)) {
        const QVariantMap& values = active.values;
        if (!values.value(QStringLiteral("Vpn")).toBool() ||
            values.value(QStringLiteral("Id")).toString().toStdString() != tunnelId ||
            values.value(QStringLiteral("State")).toUInt() != kActivated) {
            continue;
        }
        const QString profile =
            qdbus_cast<QDBusObjectPath>(values.value(QStringLiteral("Connection"))).path();
        const QVariant data = ProfileSettings(bus, profile)
                                  .value(QStringLiteral("vpn"))
                                  .value(QStringLiteral("data"));
        const QString server =
            ServerAddress(qdbus_cast<NmStringMap>(data).value(QStringLiteral("gateway")));
        if (server.isEmpty()) {
            return {{}, kBlockNoServer};
        }
        // A VPN's device is the one it runs over.
        const auto devices =
            qdbus_cast<QList<QDBusObjectPath>>(values.value(QStringLiteral("Devices")));
        if (devices.isEmpty()) {
            return {{}, kBlockNoTunnel};
        }
        const nm::Properties device =
            nm::GetAllProperties(bus, devices.front().path(), kDeviceInterface);
        const QString config =
            qdbus_cast<QDBusObjectPath>(device.values.value(QStringLiteral("Ip4Config"))).path();
        const QString gateway = nm::GetAllProperties(bus, config, kIp4ConfigInterface)
                                    .values.value(QStringLiteral("Gateway"))
                                    .toString();
        const QString name = device.values.value(QStringLiteral("Interface")).toString();
        if (name.isEmpty() || gateway.isEmpty()) {
            return {{}, kBlockNoTunnel};
        }
        return {name + QLatin1Char(' ') + server + QLatin1Char(' ') + gateway, nullptr};
    }
    return {{}, kBlockNoTunnel};
}

// Adds (or removes) the host route of `way` in the applied settings of its
// device; the device's stored profile stays as it is.
bool ReapplyHostRoute(const QDBusConnection& bus, const QString& way, bool add) {
    const QStringList parts = way.split(QLatin1Char(' '));
    if (parts.size() != 3) {
        return false;
    }
    const QDBusMessage device =
        Call(bus, nm::kManagerPath, QStringLiteral("org.freedesktop.NetworkManager"),
             QStringLiteral("GetDeviceByIpIface"), {parts[0]});
    if (!Ok(device)) {
        // A device that is gone took its routes along.
        return !add;
    }
    const QString path = qdbus_cast<QDBusObjectPath>(device.arguments().at(0)).path();
    const QDBusMessage applied =
        Call(bus, path, kDeviceInterface, QStringLiteral("GetAppliedConnection"), {0u});
    if (!Ok(applied) || applied.arguments().size() != 2) {
        return !add;
    }
    NmSettingsMap settings = qdbus_cast<NmSettingsMap>(applied.arguments().at(0));
    QVariantMap ipv4 = settings.value(QStringLiteral("ipv4"));
    NmRouteList routes = qdbus_cast<NmRouteList>(ipv4.value(QStringLiteral("route-data")));
    const auto isHeld = [&](const QVariantMap& route) {
        return route.value(QStringLiteral("dest")).toString() == parts[1] &&
               route.value(QStringLiteral("prefix")).toUInt() == 32 &&
               route.value(QStringLiteral("next-hop")).toString() == parts[2];
    };
    const bool present = std::any_of(routes.begin(), routes.end(), isHeld);
    if (present == add) {
        return true;
    }
    if (add) {
        routes.append(QVariantMap{{QStringLiteral("dest"), parts[1]},
                                  {QStringLiteral("prefix"), 32u},
                                  {QStringLiteral("next-hop"), parts[2]}});
    } else {
        routes.removeIf(isHeld);
    }
    ipv4[QStringLiteral("route-data")] = QVariant::fromValue(routes);
    // The older form of the same routes would otherwise disagree.
    ipv4.remove(QStringLiteral("routes"));
    settings[QStringLiteral("ipv4")] = ipv4;
    return Ok(Call(bus, path, kDeviceInterface, QStringLiteral("Reapply"),
                   {QVariant::fromValue(settings), applied.arguments().at(1), 0u},
                   nm::kWriteTimeoutMs));
}

NmRouteList UnreachableDefault(const QString& destination) {
    return {QVariantMap{{QStringLiteral("dest"), destination},
                        {QStringLiteral("prefix"), 0u},
                        {QStringLiteral("metric"), kBlockMetric},
                        {QStringLiteral("type"), QStringLiteral("unreachable")}}};
}

NmSettingsMap BlockSettings(const std::string& userName, const QString& heldRoute) {
    NmSettingsMap settings;
    settings[QStringLiteral("connection")] = QVariantMap{
        {QStringLiteral("id"), kBlockId},
        {QStringLiteral("uuid"), kBlockUuid},
        {QStringLiteral("type"), QStringLiteral("bridge")},
        {QStringLiteral("interface-name"), kBlockInterface},
        {QStringLiteral("autoconnect"), false},
        {QStringLiteral("permissions"),
         QStringList{QStringLiteral("user:%1:").arg(QString::fromStdString(userName))}},
    };
    settings[QStringLiteral("bridge")] = QVariantMap{{QStringLiteral("stp"), false}};
    in_addr dummy{};
    inet_pton(AF_INET, kDummyAddress.toLatin1().constData(), &dummy);
    settings[QStringLiteral("ipv4")] = QVariantMap{
        {QStringLiteral("method"), QStringLiteral("manual")},
        {QStringLiteral("address-data"),
         QVariant::fromValue(NmRouteList{QVariantMap{{QStringLiteral("address"), kDummyAddress},
                                                     {QStringLiteral("prefix"), 32u}}})},
        {QStringLiteral("route-data"),
         QVariant::fromValue(UnreachableDefault(QStringLiteral("0.0.0.0")))},
        {QStringLiteral("dns"), QVariant::fromValue(NmUIntList{dummy.s_addr})},
        {QStringLiteral("dns-priority"), kBlockDnsPriority},
    };
    settings[QStringLiteral("ipv6")] = QVariantMap{
        {QStringLiteral("method"), QStringLiteral("disabled")},
        {QStringLiteral("route-data"),
         QVariant::fromValue(UnreachableDefault(QStringLiteral("::")))},
    };
    settings[QStringLiteral("user")] = QVariantMap{
        {QStringLiteral("data"), QVariant::fromValue(NmStringMap{{kHeldRouteKey, heldRoute}})}};
    return settings;
}

}  // namespace

NetworkManagerNetworkBlock::NetworkManagerNetworkBlock(const std::string& busAddress,
                                                       std::string tunnelId)
    : busName_(QStringLiteral("tamsor-networkmanager-block-%1")
                   .arg(reinterpret_cast<quintptr>(this), 0, 16)),
      tunnelId_(std::move(tunnelId)),
      userName_(nm::CurrentUserName()) {
    nm::RegisterDbusTypes();
    nm::ConnectBus(busAddress, busName_);
}

NetworkManagerNetworkBlock::~NetworkManagerNetworkBlock() {
    QDBusConnection::disconnectFromBus(busName_);
}

bool NetworkManagerNetworkBlock::Available() {
    return nm::ServiceRunning(QDBusConnection(busName_));
}

BlockResult NetworkManagerNetworkBlock::Hold() {
    const QDBusConnection bus(busName_);
    if (!nm::ServiceRunning(bus)) {
        return {false, kBlockNoService};
    }
    const Way way = WayToServer(bus, tunnelId_);
    if (way.why != nullptr) {
        return {false, way.why};
    }
    QString profile = BlockProfilePath(bus);
    const QString before =
        profile.isEmpty() ? QString() : HeldRouteOf(ProfileSettings(bus, profile));
    if (before == way.route && BlockActivated(bus)) {
        return {true, {}};
    }
    // The way out first: once the block holds, a redial needs it.
    if (!ReapplyHostRoute(bus, way.route, true)) {
        return {false, kBlockRefused};
    }
    if (!before.isEmpty() && before != way.route) {
        ReapplyHostRoute(bus, before, false);
    }
    const QVariant settings = QVariant::fromValue(BlockSettings(userName_, way.route));
    if (profile.isEmpty()) {
        const QDBusMessage added = Call(
            bus, nm::kSettingsPath, kSettingsInterface, QStringLiteral("AddConnection2"),
            {settings, nm::kInMemory | nm::kBlockAutoconnect, QVariantMap()}, nm::kWriteTimeoutMs);
        if (!Ok(added)) {
            return {false, kBlockRefused};
        }
        profile = qdbus_cast<QDBusObjectPath>(added.arguments().at(0)).path();
    } else if (!Ok(Call(bus, profile, kProfileInterface, QStringLiteral("Update2"),
                        {settings, nm::kInMemory | nm::kBlockAutoconnect, QVariantMap()},
                        nm::kWriteTimeoutMs))) {
        return {false, kBlockRefused};
    }
    const QVariant none = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
    if (!Ok(Call(bus, nm::kManagerPath, QStringLiteral("org.freedesktop.NetworkManager"),
                 QStringLiteral("ActivateConnection"),
                 {QVariant::fromValue(QDBusObjectPath(profile)), none, none},
                 nm::kWriteTimeoutMs))) {
        return {false, kBlockRefused};
    }
    const auto until = std::chrono::steady_clock::now() + kActivateBound;
    while (!BlockActivated(bus)) {
        if (std::chrono::steady_clock::now() >= until) {
            return {false, kBlockNotInEffect};
        }
        nm::PauseBetweenLooks(static_cast<int>(kPoll.count()));
    }
    return {true, {}};
}

BlockResult NetworkManagerNetworkBlock::Lift() {
    const QDBusConnection bus(busName_);
    if (!nm::ServiceRunning(bus)) {
        return {false, kBlockNoService};
    }
    const QString profile = BlockProfilePath(bus);
    if (profile.isEmpty()) {
        return {true, {}};
    }
    const QString held = HeldRouteOf(ProfileSettings(bus, profile));
    // Deleting the profile takes its routes and its device along.
    if (!Ok(Call(bus, profile, kProfileInterface, QStringLiteral("Delete"), {},
                 nm::kWriteTimeoutMs))) {
        return {false, kBlockRefused};
    }
    if (!held.isEmpty() && !ReapplyHostRoute(bus, held, false)) {
        return {false, kBlockRefused};
    }
    return State() == BlockState::Lifted ? BlockResult{true, {}}
                                         : BlockResult{false, kBlockNotInEffect};
}

BlockState NetworkManagerNetworkBlock::State() {
    const QDBusConnection bus(busName_);
    if (!nm::ServiceRunning(bus)) {
        return BlockState::Unknown;
    }
    return !BlockProfilePath(bus).isEmpty() && BlockActivated(bus) ? BlockState::Held
                                                                   : BlockState::Lifted;
}

}  // namespace tamsor::platform
