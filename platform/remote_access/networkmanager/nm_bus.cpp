/*
 * Helpers over Qt D-Bus for the NetworkManager back end. They open a named bus connection and ask
 * the bus daemon whether and by whom NetworkManager's name is owned. They also read a property set
 * through AwaitRead, map errors to codes, and turn a Profile into the nested settings map
 * NetworkManager takes. The bus-daemon queries block for at most kReadTimeoutMs and report failure
 * as false or an empty name; GetAllProperties reports it as an error code.
 */
#include "platform/remote_access/networkmanager/nm_bus.h"

#include <pwd.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QStringList>

#include "platform/remote_access/networkmanager/nm_await.h"
#include "platform/remote_access/networkmanager/nm_errors.h"

namespace tamsor::platform::nm {

namespace {

// std::map keys are unique, so no key is inserted twice here.
NmStringMap ToStringMap(const std::map<std::string, std::string>& values) {
    NmStringMap map;
    for (const auto& [key, value] : values) {
        map.insert(QString::fromStdString(key), QString::fromStdString(value));
    }
    return map;
}

QString FromView(std::string_view text) {
    // The size is passed explicitly, as a string_view need not be nul-terminated.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One map per kIpv6HeldRoutes entry, holding its destination, prefix and type.
NmRouteList Ipv6HeldRouteData() {
    NmRouteList data;
    for (const HeldRoute& route : kIpv6HeldRoutes) {
        data.append(QVariantMap{
            {QStringLiteral("dest"), FromView(route.destination)},
            {QStringLiteral("prefix"), route.prefix},
            {QStringLiteral("type"), FromView(route.type)},
        });
    }
    return data;
}

}  // namespace

QDBusConnection ConnectBus(const std::string& address, const QString& name) {
    // An empty address means the system bus; anything else is a bus address, such as a test's.
    if (address.empty()) {
        return QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
    }
    return QDBusConnection::connectToBus(QString::fromStdString(address), name);
}

bool ServiceRunning(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << kService;
    // Asked of the bus daemon rather than NetworkManager, as a blocking call; an error or time-out
    // leaves the reply invalid and gives false.
    const QDBusReply<bool> reply = bus.call(call, QDBus::Block, kReadTimeoutMs);
    return reply.isValid() && reply.value();
}

QString ServiceOwner(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return {};
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    call << kService;
    const QDBusReply<QString> reply = bus.call(call, QDBus::Block, kReadTimeoutMs);
    // An invalid reply (no owner, or a bus time-out) gives the empty name.
    return reply.isValid() ? reply.value() : QString();
}

std::string CurrentUserName() {
    // A fixed 16384-byte buffer for getpwuid_r; an entry that does not fit makes the call fail,
    // and the numeric uid is returned instead.
    std::string buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        return found->pw_name;
    }
    // Also reached for a uid with no passwd entry; e.g. an unnamed uid 1000 gives "1000".
    return std::to_string(geteuid());
}

uint32_t CodeForError(const QDBusError& error, const std::string& serviceType) {
    // The D-Bus error name decides the code; the message text is not used.
    return CodeForDbusError(error.name().toStdString(), serviceType);
}

Properties GetAllProperties(const QDBusConnection& bus, const QString& path,
                            const QString& interface) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    call << interface;
    // Sent asynchronously and waited for by AwaitRead, so on the main thread the window keeps
    // painting.
    QDBusPendingReply<QVariantMap> reply = bus.asyncCall(call, kReadTimeoutMs);
    AwaitRead(reply);
    if (reply.isError()) {
        // No service type is given here, so the code comes from the error name alone.
        return {{}, CodeForError(reply.error())};
    }
    return {reply.value(), 0};
}

NmSettingsMap ToSettings(const Profile& profile) {
    NmSettingsMap settings;
    // Always a VPN profile with autoconnect off, and permissions limited to the single entry
    // profile.permission.
    settings[QStringLiteral("connection")] = QVariantMap{
        {QStringLiteral("id"), QString::fromStdString(profile.id)},
        {QStringLiteral("uuid"), QString::fromStdString(profile.uuid)},
        {QStringLiteral("type"), QStringLiteral("vpn")},
        {QStringLiteral("autoconnect"), false},
        {QStringLiteral("permissions"), QStringList{QString::fromStdString(profile.permission)}},
    };
    QVariantMap vpn{
        {QStringLiteral("service-type"), QString::fromStdString(profile.serviceType)},
        {QStringLiteral("data"), QVariant::fromValue(ToStringMap(profile.data))},
    };
    // An empty secrets map is left out rather than sent empty.
    if (!profile.secrets.empty()) {
        vpn[QStringLiteral("secrets")] = QVariant::fromValue(ToStringMap(profile.secrets));
    }
    settings[QStringLiteral("vpn")] = vpn;
    // ipv4 is configured automatically; never-default follows the profile, and kTunnelDnsPriority
    // sets the tunnel's DNS priority.
    settings[QStringLiteral("ipv4")] = QVariantMap{
        {QStringLiteral("method"), QStringLiteral("auto")},
        {QStringLiteral("never-default"), profile.neverDefault},
        {QStringLiteral("dns-priority"), kTunnelDnsPriority},
    };
    QVariantMap ipv6{{QStringLiteral("method"), QStringLiteral("ignore")}};
    // With holdIpv6, the kIpv6HeldRoutes are attached as route-data to this otherwise ignored IPv6
    // setting.
    if (profile.holdIpv6) {
        ipv6[QStringLiteral("route-data")] = QVariant::fromValue(Ipv6HeldRouteData());
    }
    settings[QStringLiteral("ipv6")] = ipv6;
    return settings;
}

}  // namespace tamsor::platform::nm
