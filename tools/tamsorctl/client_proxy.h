#pragma once
// The running program as tamsorctl sees it on the session bus.
#include <QDBusConnection>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace tamsorctl {

inline const QString kService = QStringLiteral("org.tamsor.Client");
inline const QString kPath = QStringLiteral("/Client");
inline const QString kInterface = QStringLiteral("org.tamsor.Client");
// Every call's bound: the program answers at once, even in the middle of a dial.
inline constexpr int kCallTimeoutMs = 10000;

// A line of the catalogue the window lists, with its latency.
struct LineInfo {
    QString province;
    QString city;
    QString isp;
    QString status;
    QString host;
    quint16 port = 0;       // the port measured on; 0: not measured
    bool measured = false;  // a probe of the host has ended
    bool answered = false;  // ... and it answered within microseconds
    qint64 microseconds = 0;
};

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
    // The lines, or nothing with the reason in `error`.
    std::optional<std::vector<LineInfo>> Lines(QString* error) const;
    // Has the program connect to the fastest line (of `province` when not
    // empty); the line it chose, or nothing with the reason in `error`.
    std::optional<LineInfo> ConnectFastest(const QString& province, QString* error) const;

private:
    // Calls `method` with `arguments`; the reply, or nothing with the reason.
    std::optional<QDBusMessage> Ask(const QString& method, const QVariantList& arguments,
                                    QString* error) const;

    QDBusConnection bus_;
};

// A failed call's reason as a sentence for the user.
QString Explain(const QString& errorName, const QString& message);

}  // namespace tamsorctl
