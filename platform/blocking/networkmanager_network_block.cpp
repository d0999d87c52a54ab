#include "platform/blocking/networkmanager_network_block.h"

#include <arpa/inet.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <map>

#include "platform/blocking/networkmanager_block_watch.h"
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
// The host routes the block added, each "<interface> <server> <gateway>",
// joined by ";"; a block of an earlier version left one under the older key.
const QString kHeldRoutesKey = QStringLiteral("tamsor.held-routes");
const QString kOlderHeldRouteKey = QStringLiteral("tamsor.held-route");
// The servers' names and the addresses they had while names could be looked
// up, each "<name>=<address>", joined by ";".
const QString kServerNamesKey = QStringLiteral("tamsor.server-names");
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

// What the block profile remembers beside its settings.
struct Record {
    QStringList routes;
    std::map<QString, QString> names;
    bool operator==(const Record&) const = default;
};

Record RecordOf(const NmSettingsMap& settings) {
    const QVariant data = settings.value(QStringLiteral("user")).value(QStringLiteral("data"));
    const NmStringMap values = qdbus_cast<NmStringMap>(data);
    Record record;
    record.routes = values.value(kHeldRoutesKey).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (const QString older = values.value(kOlderHeldRouteKey); !older.isEmpty()) {
        record.routes << older;
    }
    for (const QString& pair :
         values.value(kServerNamesKey).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        if (parts.size() == 2) {
            record.names[parts[0]] = parts[1];
        }
    }
    return record;
}

NmStringMap DataOf(const Record& record) {
    QStringList names;
    for (const auto& [name, address] : record.names) {
        names << name + QLatin1Char('=') + address;
    }
    return {{kHeldRoutesKey, record.routes.join(QLatin1Char(';'))},
            {kServerNamesKey, names.join(QLatin1Char(';'))}};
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

// The interface and gateway of the connection `device` is on, as
// "<interface> <gateway>", or empty.
QString DeviceWay(const QDBusConnection& bus, const QString& device) {
    const nm::Properties values = nm::GetAllProperties(bus, device, kDeviceInterface);
    const QString config =
        qdbus_cast<QDBusObjectPath>(values.values.value(QStringLiteral("Ip4Config"))).path();
    const QString gateway = nm::GetAllProperties(bus, config, kIp4ConfigInterface)
                                .values.value(QStringLiteral("Gateway"))
                                .toString();
    const QString name = values.values.value(QStringLiteral("Interface")).toString();
    return name.isEmpty() || gateway.isEmpty() ? QString() : name + QLatin1Char(' ') + gateway;
}

QString RouteOf(const QString& deviceWay, const QString& server) {
    const QStringList parts = deviceWay.split(QLatin1Char(' '));
    return parts[0] + QLatin1Char(' ') + server + QLatin1Char(' ') + parts[1];
}

// The tunnel that is up: its server's host and address (empty while not learnt
// yet) and the way out through the connection it runs over.
struct Way {
    QString host;
    QString address;
    QString deviceWay;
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
        const QString host = QString::fromStdString(
            SplitGateway(
                qdbus_cast<NmStringMap>(data).value(QStringLiteral("gateway")).toStdString())
                .host);
        if (host.isEmpty()) {
            return {{}, {}, {}, kBlockNoServer};
        }
        // A VPN's device is the one it runs over.
        const auto devices =
            qdbus_cast<QList<QDBusObjectPath>>(values.value(QStringLiteral("Devices")));
        const QString deviceWay = devices.isEmpty() ? QString() : DeviceWay(bus, devices[0].path());
        if (deviceWay.isEmpty()) {
            return {{}, {}, {}, kBlockNoTunnel};
        }
        return {host, {}, deviceWay, nullptr};
    }
    return {{}, {}, {}, kBlockNoTunnel};
}

// The way out while no tunnel is up: the one the block's routes take already,
// else that of a connection that is neither a VPN nor the block.
QString WayOut(const QDBusConnection& bus, const Record& record) {
    if (!record.routes.isEmpty()) {
        const QStringList parts = record.routes.front().split(QLatin1Char(' '));
        if (parts.size() == 3) {
            return parts[0] + QLatin1Char(' ') + parts[2];
        }
    }
    for (const Active& active : ActiveConnections(bus)) {
        if (active.values.value(QStringLiteral("Vpn")).toBool() ||
            active.values.value(QStringLiteral("Uuid")).toString() == kBlockUuid) {
            continue;
        }
        for (const QDBusObjectPath& device :
             qdbus_cast<QList<QDBusObjectPath>>(active.values.value(QStringLiteral("Devices")))) {
            if (const QString way = DeviceWay(bus, device.path()); !way.isEmpty()) {
                return way;
            }
        }
    }
    return {};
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

NmSettingsMap BlockSettings(const std::string& userName, const Record& record) {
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
    settings[QStringLiteral("user")] =
        QVariantMap{{QStringLiteral("data"), QVariant::fromValue(DataOf(record))}};
    return settings;
}

// Writes the block profile with `record`, adding it when there is none; its
// path, or empty when refused.
QString WriteBlockProfile(const QDBusConnection& bus, QString profile, const std::string& userName,
                          const Record& record) {
    const QVariant settings = QVariant::fromValue(BlockSettings(userName, record));
    if (profile.isEmpty()) {
        const QDBusMessage added = Call(
            bus, nm::kSettingsPath, kSettingsInterface, QStringLiteral("AddConnection2"),
            {settings, nm::kInMemory | nm::kBlockAutoconnect, QVariantMap()}, nm::kWriteTimeoutMs);
        return Ok(added) ? qdbus_cast<QDBusObjectPath>(added.arguments().at(0)).path() : QString();
    }
    // Only what the profile remembers changes: the block in place stays as it is.
    return Ok(Call(bus, profile, kProfileInterface, QStringLiteral("Update2"),
                   {settings, nm::kInMemory | nm::kBlockAutoconnect, QVariantMap()},
                   nm::kWriteTimeoutMs))
               ? profile
               : QString();
}

}  // namespace

NetworkManagerNetworkBlock::NetworkManagerNetworkBlock(const std::string& busAddress,
                                                       std::string tunnelId,
                                                       ServerAddresses::Resolver resolver)
    : busName_(QStringLiteral("tamsor-networkmanager-block-%1")
                   .arg(reinterpret_cast<quintptr>(this), 0, 16)),
      tunnelId_(std::move(tunnelId)),
      userName_(nm::CurrentUserName()),
      addresses_(std::move(resolver)) {
    nm::RegisterDbusTypes();
    nm::ConnectBus(busAddress, busName_);
}

NetworkManagerNetworkBlock::~NetworkManagerNetworkBlock() {
    watch_.reset();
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
    Way way = WayToServer(bus, tunnelId_);
    if (way.why != nullptr) {
        return {false, way.why};
    }
    QString profile = BlockProfilePath(bus);
    const Record before = profile.isEmpty() ? Record() : RecordOf(ProfileSettings(bus, profile));
    // The server's address as learnt when its dial began; never looked up here,
    // on the window's thread. A server not learnt yet gets its look-up now and
    // its host route from a later hold: the block itself must not wait for it.
    way.address = QString::fromStdString(addresses_.AddressOf(way.host.toStdString()));
    if (way.address.isEmpty()) {
        if (const auto known = before.names.find(way.host); known != before.names.end()) {
            way.address = known->second;
        } else {
            addresses_.Learn(way.host.toStdString());
        }
    }
    Record after = before;
    if (!way.address.isEmpty()) {
        // The tunnel's server alone: the ways opened for earlier servers close.
        after.routes = QStringList{RouteOf(way.deviceWay, way.address)};
        if (way.host != way.address) {
            after.names[way.host] = way.address;
        }
    }
    const bool activated = BlockActivated(bus);
    if (!profile.isEmpty() && after == before && activated) {
        return {true, {}};
    }
    // The way out first: once the block holds, a redial needs it.
    for (const QString& route : after.routes) {
        if (!before.routes.contains(route) && !ReapplyHostRoute(bus, route, true)) {
            return {false, kBlockRefused};
        }
    }
    for (const QString& route : before.routes) {
        if (!after.routes.contains(route)) {
            ReapplyHostRoute(bus, route, false);
        }
    }
    profile = WriteBlockProfile(bus, profile, userName_, after);
    if (profile.isEmpty()) {
        return {false, kBlockRefused};
    }
    if (activated) {
        return {true, {}};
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
    const Record held = RecordOf(ProfileSettings(bus, profile));
    // Deleting the profile takes its routes and its device along.
    if (!Ok(Call(bus, profile, kProfileInterface, QStringLiteral("Delete"), {},
                 nm::kWriteTimeoutMs))) {
        return {false, kBlockRefused};
    }
    bool removed = true;
    for (const QString& route : held.routes) {
        removed = ReapplyHostRoute(bus, route, false) && removed;
    }
    if (!removed) {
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

std::string NetworkManagerNetworkBlock::BeforeDial(const std::string& gateway) {
    const auto [host, port] = SplitGateway(gateway);
    const QDBusConnection bus(busName_);
    const QString profile = nm::ServiceRunning(bus) ? BlockProfilePath(bus) : QString();
    if (profile.isEmpty() || !BlockActivated(bus)) {
        // Names are answered now: learn the address for the hold that follows
        // the tunnel's coming up.
        addresses_.Learn(host);
        return gateway;
    }
    Record record = RecordOf(ProfileSettings(bus, profile));
    const QString name = QString::fromStdString(host);
    std::string address = addresses_.AddressOf(host);
    if (const auto known = record.names.find(name);
        address.empty() && known != record.names.end()) {
        address = known->second.toStdString();
    }
    if (address.empty()) {
        // Not learnt while names were answered: the dial goes as it is, and
        // says itself that the server was not found.
        return gateway;
    }
    addresses_.Remember(host, address);
    // A dial to another server than the block's opens that server's way too.
    const QString deviceWay = WayOut(bus, record);
    const QString route =
        deviceWay.isEmpty() ? QString() : RouteOf(deviceWay, QString::fromStdString(address));
    if (!route.isEmpty() && !record.routes.contains(route) && ReapplyHostRoute(bus, route, true)) {
        record.routes << route;
    }
    if (name != QString::fromStdString(address)) {
        record.names[name] = QString::fromStdString(address);
    }
    // Remembered so that a lift, also by a later run, closes it again.
    WriteBlockProfile(bus, profile, userName_, record);
    return address + port;
}

void NetworkManagerNetworkBlock::SetChanged(std::function<void()> changed) {
    watch_.reset();
    if (changed) {
        watch_ = std::make_unique<NetworkManagerBlockWatch>(QDBusConnection(busName_),
                                                            std::move(changed));
    }
}

}  // namespace tamsor::platform
