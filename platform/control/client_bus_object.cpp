/*
 * Serves the /Client object on D-Bus by hand rather than through generated adaptors. handleMessage
 * takes every method call except introspection. A sender whose unique name is in trustedSenders_
 * is served at once; any other is first checked with the bus's GetConnectionUnixUser against
 * getuid(), and only then cached and served. Serve passes Properties calls to ServeProperties and
 * all others to ServeMethod, and each turns ClientControl's answer into a reply or an error reply.
 * The streaming operators give ClientLine its (sssssqbbx) form on the wire.
 */
#include "platform/control/client_bus_object.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "platform/control/client_bus_service.h"

namespace tamsor::platform {

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Refusals go out as error names under this prefix, such as org.tamsor.Client.Error.Busy.
const QString kErrorPrefix = QStringLiteral("org.tamsor.Client.Error.");
// How long the bus may take to say who a caller is.
constexpr int kCallerCheckTimeoutMs = 5000;
// Bound of the trusted-callers set; it starts again empty when full.
constexpr qsizetype kTrustedSendersRoom = 256;

QString Interface() {
    return QString::fromLatin1(kClientInterface);
}

struct RefusalText {
    const char* name;
    const char* message;
};

// Maps each refusal to the name that follows kErrorPrefix and to a message a script can show.
RefusalText TextOf(ClientRefusal refusal) {
    switch (refusal) {
        case ClientRefusal::NotSignedIn:
            return {"NotSignedIn", "Tamsor is running but nobody is signed in"};
        case ClientRefusal::Busy:
            return {"Busy", "a dial is in progress; try again when it has ended"};
        case ClientRefusal::NoLine:
            return {"NoLine", "no line is chosen"};
        case ClientRefusal::AlreadyConnected:
            return {"AlreadyConnected", "the tunnel is already up"};
        case ClientRefusal::NotConnected:
            return {"NotConnected", "no tunnel is up"};
        case ClientRefusal::NotMeasured:
            return {"NotMeasured",
                    "this run measures no latency (the simulated dialer knocks on no line)"};
        case ClientRefusal::NoAnswer:
            return {"NoAnswer",
                    "no line has answered a latency probe yet; `tamsorctl lines` shows the "
                    "figures measured so far"};
        case ClientRefusal::BindRefused:
            return {"BindRefused", "the service refused to bind the fastest static line"};
    }
    // Reached only by a value outside the listed enumerators, since every listed one returns
    // inside the switch.
    return {"Failed", "the action failed"};
}

QDBusMessage RefusalReply(const QDBusMessage& message, ClientRefusal refusal) {
    const RefusalText text = TextOf(refusal);
    return message.createErrorReply(kErrorPrefix + QString::fromLatin1(text.name),
                                    QString::fromLatin1(text.message));
}

}  // namespace

// A line on the bus: (province, city, isp, status, host, port, measured,
// answered, latency in microseconds), signature (sssssqbbx).
QDBusArgument& operator<<(QDBusArgument& argument, const ClientLine& line) {
    // The order and types here must match operator>> and the signature in introspect: port is a
    // uint16 and so goes out as q, and the latency is widened to qlonglong to go out as x.
    argument.beginStructure();
    argument << QString::fromStdString(line.province) << QString::fromStdString(line.city)
             << QString::fromStdString(line.isp) << QString::fromStdString(line.status)
             << QString::fromStdString(line.host) << line.port << line.measured << line.answered
             << static_cast<qlonglong>(line.latencyMicroseconds);
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ClientLine& line) {
    QString province, city, isp, status, host;
    // The strings and the latency are read into Qt types, then copied into the std fields after
    // the structure ends.
    qlonglong latency = 0;
    argument.beginStructure();
    argument >> province >> city >> isp >> status >> host >> line.port >> line.measured >>
        line.answered >> latency;
    argument.endStructure();
    line.province = province.toStdString();
    line.city = city.toStdString();
    line.isp = isp.toStdString();
    line.status = status.toStdString();
    line.host = host.toStdString();
    line.latencyMicroseconds = latency;
    return argument;
}

ClientBusObject::ClientBusObject(ClientControl& control, QDBusConnection bus)
    : control_(control), bus_(std::move(bus)) {
    // Registering ClientLine lets QDBusArgument stream it and lets ServeMethod open an array of it
    // by meta type.
    qDBusRegisterMetaType<ClientLine>();
}

QString ClientBusObject::introspect(const QString& path) const {
    (void)path;
    return QStringLiteral(
        "  <interface name=\"org.tamsor.Client\">\n"
        "    <method name=\"SwitchIp\"/>\n"
        "    <method name=\"Connect\"/>\n"
        "    <method name=\"Disconnect\"/>\n"
        "    <method name=\"Lines\">\n"
        "      <arg name=\"lines\" type=\"a(sssssqbbx)\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"ConnectFastest\">\n"
        "      <arg name=\"province\" type=\"s\" direction=\"in\"/>\n"
        "      <arg name=\"line\" type=\"(sssssqbbx)\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <property name=\"State\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"PublicIp\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Location\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Line\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Protocol\" type=\"s\" access=\"read\"/>\n"
        "    <signal name=\"PublicIpChanged\">\n"
        "      <arg name=\"ip\" type=\"s\"/>\n"
        "      <arg name=\"location\" type=\"s\"/>\n"
        "    </signal>\n"
        "  </interface>\n");
}

QVariantMap ClientBusObject::PropertiesOf(const ClientStatus& status) {
    return {
        {QStringLiteral("State"), QString::fromStdString(status.state)},
        {QStringLiteral("PublicIp"), QString::fromStdString(status.publicIp)},
        {QStringLiteral("Location"), QString::fromStdString(status.location)},
        {QStringLiteral("Line"), QString::fromStdString(status.line)},
        {QStringLiteral("Protocol"), QString::fromStdString(status.protocol)},
    };
}

bool ClientBusObject::handleMessage(const QDBusMessage& message,
                                    const QDBusConnection& connection) {
    (void)connection;
    // Returning false leaves signals and replies to Qt.
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    if (message.interface() == QStringLiteral("org.freedesktop.DBus.Introspectable")) {
        // Qt answers it from introspect(); the description is no secret.
        return false;
    }
    // message.service() is the sender's unique name; a cached name skips the round trip to the
    // bus.
    if (trustedSenders_.contains(message.service())) {
        Serve(message);
    } else {
        CheckCallerThenServe(message);
    }
    // True even while the check is still pending: the reply, whether success or AccessDenied, is
    // sent later by hand.
    return true;
}

void ClientBusObject::CheckCallerThenServe(const QDBusMessage& message) {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    // GetConnectionUnixUser takes the sender's unique name and answers with the uid of that
    // connection.
    ask << message.service();
    // Asked without waiting: the window keeps working, and calls of one caller
    // are still answered in the order they came, since the bus answers in order.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, kCallerCheckTimeoutMs), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this, message](QDBusPendingCallWatcher* finished) {
                         // deleteLater rather than delete, because the watcher is still emitting
                         // finished.
                         finished->deleteLater();
                         const QDBusPendingReply<uint> reply = *finished;
                         // An error, a timeout after kCallerCheckTimeoutMs, or another user's uid
                         // each end in AccessDenied, and the sender is not cached.
                         if (reply.isError() || reply.value() != ::getuid()) {
                             bus_.send(message.createErrorReply(
                                 QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                 QStringLiteral("only the user running Tamsor may control it")));
                             return;
                         }
                         // At 256 names the whole set is dropped, not a single entry, so callers
                         // trusted before must pass the uid check once more.
                         if (trustedSenders_.size() >= kTrustedSendersRoom) {
                             trustedSenders_.clear();
                         }
                         trustedSenders_.insert(message.service());
                         Serve(message);
                     });
}

void ClientBusObject::Serve(const QDBusMessage& message) {
    const QDBusMessage answer = message.interface() == kPropertiesInterface
                                    ? ServeProperties(message)
                                    : ServeMethod(message);
    // The action still runs when the caller asked for no reply; only the answer is dropped.
    if (!message.isReplyRequired()) {
        return;
    }
    bus_.send(answer);
}

QDBusMessage ClientBusObject::ServeMethod(const QDBusMessage& message) {
    // A call with no interface is taken as org.tamsor.Client, which D-Bus allows for method calls.
    if (!message.interface().isEmpty() && message.interface() != Interface()) {
        return message.createErrorReply(QDBusError::UnknownInterface,
                                        QStringLiteral("no interface ") + message.interface());
    }
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    if (member == QStringLiteral("ConnectFastest")) {
        // The argument must be exactly one QString: a call with an integer, or with two strings,
        // gets InvalidArgs before ClientControl is asked.
        if (arguments.size() != 1 || arguments.at(0).metaType() != QMetaType::fromType<QString>()) {
            return message.createErrorReply(QDBusError::InvalidArgs,
                                            member + QStringLiteral(" takes one string"));
        }
        return ServeConnectFastest(message, arguments.at(0).toString());
    }
    // Every other member takes no arguments, so a stray argument is refused even on an unknown
    // member name, which then gets InvalidArgs rather than UnknownMethod.
    if (!arguments.isEmpty()) {
        return message.createErrorReply(QDBusError::InvalidArgs,
                                        member + QStringLiteral(" takes no arguments"));
    }
    if (member == QStringLiteral("Lines")) {
        const std::variant<std::vector<ClientLine>, ClientRefusal> outcome = control_.Lines();
        if (const auto* refusal = std::get_if<ClientRefusal>(&outcome)) {
            return RefusalReply(message, *refusal);
        }
        QDBusArgument lines;
        // Opening the array by ClientLine's meta type gives the signature a(sssssqbbx) even when
        // the list is empty.
        lines.beginArray(QMetaType::fromType<ClientLine>());
        for (const ClientLine& line : std::get<std::vector<ClientLine>>(outcome)) {
            lines << line;
        }
        lines.endArray();
        return message.createReply(QVariant::fromValue(lines));
    }
    // Value-initialised only so that it has a value; each branch below either sets it or returns.
    ClientAction action{};
    if (member == QStringLiteral("SwitchIp")) {
        action = ClientAction::SwitchIp;
    } else if (member == QStringLiteral("Connect")) {
        action = ClientAction::Connect;
    } else if (member == QStringLiteral("Disconnect")) {
        action = ClientAction::Disconnect;
    } else {
        return message.createErrorReply(QDBusError::UnknownMethod,
                                        QStringLiteral("no method ") + member);
    }
    // Start only checks and queues, so the empty reply means the action was accepted, not that it
    // has ended.
    if (const std::optional<ClientRefusal> refusal = control_.Start(action)) {
        return RefusalReply(message, *refusal);
    }
    return message.createReply();
}

QDBusMessage ClientBusObject::ServeConnectFastest(const QDBusMessage& message,
                                                  const QString& province) {
    const std::variant<ClientLine, ClientRefusal> outcome =
        control_.ConnectFastest(province.toStdString());
    if (const auto* refusal = std::get_if<ClientRefusal>(&outcome)) {
        QDBusMessage reply = RefusalReply(message, *refusal);
        // Only NoAnswer with a province is reworded. The error name stays, so scripts that match
        // on it see no difference; with province "X" the message names "X" instead of pointing at
        // tamsorctl.
        if (*refusal == ClientRefusal::NoAnswer && !province.isEmpty()) {
            // Of the lines the province filter lists, none answered.
            reply = message.createErrorReply(reply.errorName(),
                                             QStringLiteral("no line listed for \"%1\" has "
                                                            "answered a latency probe yet")
                                                 .arg(province));
        }
        return reply;
    }
    QDBusArgument line;
    // The single line is streamed as one structure, so the reply's signature is (sssssqbbx).
    line << std::get<ClientLine>(outcome);
    return message.createReply(QVariant::fromValue(line));
}

QDBusMessage ClientBusObject::ServeProperties(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    const QString member = message.member();
    // Every Properties method takes the interface name first; a call with no arguments compares an
    // empty string and is refused below.
    const QString interface = arguments.isEmpty() ? QString() : arguments.at(0).toString();
    if (interface != Interface()) {
        return message.createErrorReply(QDBusError::UnknownInterface,
                                        QStringLiteral("no interface ") + interface);
    }
    // Status is read afresh on each call, so Get and GetAll show the current values, which may
    // differ from what PropertiesChanged last announced.
    const QVariantMap properties = PropertiesOf(control_.Status());
    // The argument count is checked together with the member: GetAll with two arguments, or Get
    // with one, falls through to the InvalidArgs at the end.
    if (member == QStringLiteral("GetAll") && arguments.size() == 1) {
        return message.createReply(properties);
    }
    if (member == QStringLiteral("Get") && arguments.size() == 2) {
        const QString name = arguments.at(1).toString();
        if (!properties.contains(name)) {
            return message.createErrorReply(QDBusError::UnknownProperty,
                                            QStringLiteral("no property ") + name);
        }
        // Get's reply is a variant (v), so the value is wrapped in QDBusVariant; GetAll's map
        // already goes out as a{sv}.
        return message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name))));
    }
    // Set is refused only after the interface check, so a Set on another interface gets
    // UnknownInterface instead.
    if (member == QStringLiteral("Set")) {
        return message.createErrorReply(QDBusError::PropertyReadOnly,
                                        QStringLiteral("the properties are read-only"));
    }
    return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("bad call ") + member);
}

}  // namespace tamsor::platform
