#pragma once
// The running program as tamsorctl sees it on the session bus.
#include <QDBusConnection>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace tamsorctl {

inline const QString kService = QStringLiteral("org.tamsor.Client");
inline const QString kPath = QStringLiteral("/Client");
inline const QString kInterface = QStringLiteral("org.tamsor.Client");
// Every call's bound: the program answers at once, even in the middle of a dial.
inline constexpr int kCallTimeoutMs = 10000;

class ClientProxy {
public:
    ClientProxy();

    // Empty when the program can be reached; else why not, as a sentence.
    QString Unreachable() const;
    const QDBusConnection& Bus() const { return bus_; }

    // The five properties, or nothing with the reason in `error`.
    std::optional<QVariantMap> Properties(QString* error) const;
    // Calls one of SwitchIp, Connect, Disconnect; false with the reason in `error`.
    bool Call(const QString& method, QString* error) const;

private:
    QDBusConnection bus_;
};

// A failed call's reason as a sentence for the user.
QString Explain(const QString& errorName, const QString& message);

}  // namespace tamsorctl
