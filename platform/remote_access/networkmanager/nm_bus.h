#pragma once
// Small helpers around the generated NetworkManager proxies: the bus names, the
// call time-outs, reading properties, and a profile as its D-Bus settings.
#include <QDBusConnection>
#include <QDBusError>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/remote_access/networkmanager/nm_dbus_types.h"
#include "platform/remote_access/networkmanager/nm_profile.h"

namespace tamsor::platform::nm {

inline const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");

// Bounds of every call. Calls that write or activate may wait for polkit.
inline constexpr int kReadTimeoutMs = 5000;
inline constexpr int kWriteTimeoutMs = 15000;

// Settings.AddConnection2 / Connection.Update2 flag: keep the profile in memory only.
inline constexpr uint kInMemory = 0x2;
inline constexpr uint kBlockAutoconnect = 0x20;

// A connection of its own to the system bus (empty `address`) or to the bus at
// `address` (a test's), under `name`; the caller disconnects it by that name.
QDBusConnection ConnectBus(const std::string& address, const QString& name);

// Whether NetworkManager owns its name on `bus`; false also when the bus does
// not answer within the read bound.
bool ServiceRunning(const QDBusConnection& bus);
// The unique name of NetworkManager's connection on `bus` (asked of the bus
// daemon, which answers also while NetworkManager itself hangs); empty when it
// is not running or the bus does not answer within the read bound.
QString ServiceOwner(const QDBusConnection& bus);

// The name of the user this process runs as (its number when it has none):
// what our profiles are made for and named after.
std::string CurrentUserName();

// The error code of a failed call (`serviceType`: the VPN the call was about).
uint32_t CodeForError(const QDBusError& error, const std::string& serviceType = {});

// All properties of `interface` at `path`, or the error code.
struct Properties {
    QVariantMap values;
    uint32_t error = 0;
};
Properties GetAllProperties(const QDBusConnection& bus, const QString& path,
                            const QString& interface);

NmSettingsMap ToSettings(const Profile& profile);

}  // namespace tamsor::platform::nm
