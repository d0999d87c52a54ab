#pragma once
// Qt types for NetworkManager's D-Bus signatures that Qt DBus does not know by
// itself. The generated proxies name them (the build annotates the system's
// introspection files with these names), so they live in the global namespace.
#include <QDBusMetaType>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

using NmSettingsMap = QMap<QString, QVariantMap>;  // a{sa{sv}}: a profile
using NmStringMap = QMap<QString, QString>;        // a{ss}: vpn.data, vpn.secrets
using NmStringUIntMap = QMap<QString, uint>;       // a{su}
using NmUIntList = QList<uint>;                    // au
using NmRouteList = QList<QVariantMap>;            // aa{sv}: ipv4/ipv6 route-data

namespace tamsor::platform::nm {

// Registers the types with Qt DBus; without it marshalling aborts. Idempotent.
inline void RegisterDbusTypes() {
    qDBusRegisterMetaType<NmSettingsMap>();
    qDBusRegisterMetaType<NmStringMap>();
    qDBusRegisterMetaType<NmStringUIntMap>();
    qDBusRegisterMetaType<NmUIntList>();
    qDBusRegisterMetaType<NmRouteList>();
}

}  // namespace tamsor::platform::nm
