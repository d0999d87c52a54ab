/*
 * Talks to the running program over the D-Bus session bus. Unreachable checks that the bus is
 * connected and that something owns the service name. Properties reads all properties through the
 * standard Properties interface. Call, Lines and ConnectFastest all go through Ask, which picks
 * the timeout and turns error replies into sentences with Explain. Lines and ConnectFastest then
 * check the reply's signature and decode each (sssssqbbx) structure into a LineInfo with ReadLine.
 */
#include "tools/tamsorctl/client_proxy.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace tamsorctl {

ClientProxy::ClientProxy() : bus_(QDBusConnection::sessionBus()) {}

QString ClientProxy::Unreachable() const {
    if (!bus_.isConnected()) {
        return QStringLiteral("no session bus to reach Tamsor on (") + bus_.lastError().message() +
               QStringLiteral(")");
    }
    const QDBusReply<bool> registered = bus_.interface()->isServiceRegistered(kService);
    // An invalid reply means the bus itself failed to answer the ownership query, which differs
    // from a valid false meaning nobody owns the name.
    if (!registered.isValid()) {
        return QStringLiteral("the session bus does not answer: ") + registered.error().message();
    }
    if (!registered.value()) {
        return QStringLiteral("Tamsor is not running (nothing owns %1 on the session bus)")
            .arg(kService);
    }
    return {};
}

std::optional<QVariantMap> ClientProxy::Properties(QString* error) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    // GetAll takes the interface name as its argument, so only properties of that interface come
    // back.
    call << kInterface;
    const QDBusReply<QVariantMap> reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) {
        *error = Explain(reply.error().name(), reply.error().message());
        return std::nullopt;
    }
    return reply.value();
}

namespace {

// Binding a static line waits for the service (15 s at most) before the reply.
constexpr int kConnectFastestTimeoutMs = 30000;

LineInfo ReadLine(const QDBusArgument& argument) {
    LineInfo line;
    argument.beginStructure();
    // The read order must match the signature sssssqbbx: five strings, a uint16 port, two booleans
    // and an int64 latency.
    argument >> line.province >> line.city >> line.isp >> line.status >> line.host >> line.port >>
        line.measured >> line.answered >> line.microseconds;
    argument.endStructure();
    return line;
}

// The reply's only argument as a D-Bus value, if it has the signature `signature`.
std::optional<QDBusArgument> OnlyArgument(const QDBusMessage& reply, const char* signature) {
    // Both the signature and a single-argument count are checked, so a reply of any other shape is
    // refused before demarshalling.
    if (reply.signature() != QLatin1String(signature) || reply.arguments().size() != 1) {
        return std::nullopt;
    }
    // A structured D-Bus value arrives wrapped as a QDBusArgument inside the QVariant.
    return reply.arguments().front().value<QDBusArgument>();
}

}  // namespace

std::optional<QDBusMessage> ClientProxy::Ask(const QString& method, const QVariantList& arguments,
                                             QString* error) const {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus_.call(
        call, QDBus::Block,
        method == QStringLiteral("ConnectFastest") ? kConnectFastestTimeoutMs : kCallTimeoutMs);
    // Every error reply goes through Explain, including the NoReply error a call gets when it
    // passes its timeout.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *error = Explain(reply.errorName(), reply.errorMessage());
        return std::nullopt;
    }
    return reply;
}

bool ClientProxy::Call(const QString& method, QString* error) const {
    // The reply's content is ignored; only whether it was an error reply counts.
    return Ask(method, {}, error).has_value();
}

std::optional<std::vector<LineInfo>> ClientProxy::Lines(QString* error) const {
    const std::optional<QDBusMessage> reply = Ask(QStringLiteral("Lines"), {}, error);
    if (!reply) {
        return std::nullopt;
    }
    // The leading "a" makes this an array of the same structure that ConnectFastest returns; any
    // other shape is reported along with the signature actually received.
    const std::optional<QDBusArgument> array = OnlyArgument(*reply, "a(sssssqbbx)");
    if (!array) {
        *error = QStringLiteral("Tamsor answered Lines with ") + reply->signature();
        return std::nullopt;
    }
    std::vector<LineInfo> lines;
    array->beginArray();
    // An empty array gives an empty vector rather than nothing.
    while (!array->atEnd()) {
        lines.push_back(ReadLine(*array));
    }
    array->endArray();
    return lines;
}

std::optional<LineInfo> ClientProxy::ConnectFastest(const QString& province, QString* error) const {
    const std::optional<QDBusMessage> reply =
        Ask(QStringLiteral("ConnectFastest"), {province}, error);
    if (!reply) {
        return std::nullopt;
    }
    const std::optional<QDBusArgument> line = OnlyArgument(*reply, "(sssssqbbx)");
    if (!line) {
        *error = QStringLiteral("Tamsor answered ConnectFastest with ") + reply->signature();
        return std::nullopt;
    }
    return ReadLine(*line);
}

QString Explain(const QString& errorName, const QString& message) {
    // Both error names mean that no process owns the service name.
    if (errorName == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
        errorName == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return QStringLiteral("Tamsor is not running");
    }
    if (errorName == QStringLiteral("org.freedesktop.DBus.Error.NoReply")) {
        return QStringLiteral("Tamsor did not answer in time");
    }
    // Any other error uses the service's own message, falling back to the error name when that
    // message is empty.
    return message.isEmpty() ? errorName : message;
}

}  // namespace tamsorctl
