// tamsorctl: the running Tamsor from scripts, over the user's session bus.
//   tamsorctl status [--json]
//   tamsorctl switch [--wait] [--timeout S]
//   tamsorctl connect [--fastest [--province P]] | disconnect
//   tamsorctl lines [--json]
//   tamsorctl history [--json] [--limit N]
//   tamsorctl killswitch status|off
//   tamsorctl --help | --version
// Exit status 0 on success, 1 when Tamsor is not running or the call fails,
// 2 on a usage error; the reason goes to standard error.
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "tools/tamsorctl/client_proxy.h"
#include "tools/tamsorctl/history_reader.h"
#include "tools/tamsorctl/kill_switch_command.h"
#include "tools/tamsorctl/line_output.h"
#include "tools/tamsorctl/switch_waiter.h"
#include "tools/tamsorctl/terminal_text.h"

namespace tamsorctl {
namespace {

// Fail returns kFailed and Usage returns kUsage; success is written as a literal 0.
constexpr int kFailed = 1;
constexpr int kUsage = 2;
// These are the defaults for --timeout (seconds, switch --wait) and --limit (history) when the
// option is not given.
constexpr int kDefaultWaitSeconds = 120;
constexpr int kDefaultHistoryLimit = 20;

// The usage text goes to stdout for --help, to stderr when no command is given, and to stderr
// after a problem in Usage.
const char* const kUsageText =
    "usage: tamsorctl status [--json]\n"
    "       tamsorctl switch [--wait] [--timeout SECONDS]\n"
    "       tamsorctl connect [--fastest [--province P]]\n"
    "       tamsorctl disconnect\n"
    "       tamsorctl lines [--json]\n"
    "       tamsorctl history [--json] [--limit N]\n"
    "       tamsorctl killswitch status|off\n"
    "       tamsorctl --help | --version\n";

// What --help adds to the usage.
const char* const kHelpText =
    "\n"
    "lines: the lines of the catalogue the window lists, one per line: province,\n"
    "  city, carrier, status, host, the port the latency was measured on and the\n"
    "  latency (\"not measured\" before the first probe), separated by tabs.\n"
    "connect --fastest: chooses the line whose latency is lowest (of those the\n"
    "  province filter P lists), as a click on its row does, dials it and prints it.\n"
    "  It does not wait for probes: while no line has answered one it fails with\n"
    "  the reason and has the program start a round of probes, unless one started\n"
    "  within the last 30 s; try again once `tamsorctl lines` shows a figure.\n";

// These are the bus properties Status reads, in the order they are printed. The JSON keys are the
// same names with the first letter lowered.
const char* const kPropertyNames[] = {"State", "PublicIp", "Location", "Line", "Protocol"};

// Writes the text as UTF-8 plus a newline on stdout. Callers escape outside text with TerminalText
// first when it is meant for people.
void PrintLine(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// Prints the reason to stderr after the tamsorctl prefix and returns 1, so callers can write
// return Fail(...).
int Fail(const QString& reason) {
    std::fprintf(stderr, "tamsorctl: %s\n", reason.toUtf8().constData());
    return kFailed;
}

// Works like Fail but also prints the usage text, and returns 2.
int Usage(const QString& problem) {
    std::fprintf(stderr, "tamsorctl: %s\n%s", problem.toUtf8().constData(), kUsageText);
    return kUsage;
}

// Holds the parsed options. Each command accepts only its own, so the fields for other commands
// keep their defaults.
struct Options {
    bool json = false;
    bool wait = false;
    int timeoutSeconds = kDefaultWaitSeconds;
    int limit = kDefaultHistoryLimit;
    bool fastest = false;
    std::optional<QString> province;
};

// A whole positive number, or nothing.
std::optional<int> PositiveNumber(const QString& text) {
    // toInt clears ok for anything but a whole decimal number in int range, so "3.5", "abc" and ""
    // are rejected. Zero and negative numbers then fail the test against 0.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

// The options after the command; the command says which it takes.
std::optional<Options> ParseOptions(const QString& command, QStringList rest, QString* problem) {
    Options options;
    // Only these three commands accept --json; for any other, --json falls through to the "does
    // not take" error.
    const bool takesJson = command == QStringLiteral("status") ||
                           command == QStringLiteral("history") ||
                           command == QStringLiteral("lines");
    // Options may come in any order and may repeat, and a later --timeout or --limit overwrites an
    // earlier one.
    while (!rest.isEmpty()) {
        const QString option = rest.takeFirst();
        if (option == QStringLiteral("--json") && takesJson) {
            options.json = true;
        } else if (option == QStringLiteral("--wait") && command == QStringLiteral("switch")) {
            options.wait = true;
        } else if (option == QStringLiteral("--fastest") && command == QStringLiteral("connect")) {
            options.fastest = true;
        } else if (option == QStringLiteral("--province") && command == QStringLiteral("connect")) {
            // The next argument is taken as the province whatever it is, even when it starts with
            // "--".
            if (rest.isEmpty()) {
                *problem = QStringLiteral("--province needs a province");
                return std::nullopt;
            }
            options.province = rest.takeFirst();
        } else if ((option == QStringLiteral("--timeout") && command == QStringLiteral("switch")) ||
                   (option == QStringLiteral("--limit") && command == QStringLiteral("history"))) {
            // A missing value and a bad value give the same message: both "--limit 0" and
            // "--limit" at the end report "--limit needs a whole number above 0". The value then
            // goes to timeoutSeconds or to limit, depending on the option.
            const std::optional<int> number =
                rest.isEmpty() ? std::nullopt : PositiveNumber(rest.takeFirst());
            if (!number) {
                *problem = option + QStringLiteral(" needs a whole number above 0");
                return std::nullopt;
            }
            (option == QStringLiteral("--timeout") ? options.timeoutSeconds : options.limit) =
                *number;
        } else {
            *problem = QStringLiteral("%1 does not take %2").arg(command, option);
            return std::nullopt;
        }
    }
    // This is checked after the loop, so --province may come before --fastest: "connect --province
    // P --fastest" is accepted.
    if (options.province && !options.fastest) {
        *problem = QStringLiteral("--province goes with --fastest");
        return std::nullopt;
    }
    return options;
}

// All properties come from one call; a property missing from the map prints as an empty string
// through toString.
int Status(const ClientProxy& proxy, const Options& options) {
    QString error;
    const std::optional<QVariantMap> properties = proxy.Properties(&error);
    if (!properties) {
        return Fail(error);
    }
    if (options.json) {
        QJsonObject object;
        for (const char* name : kPropertyNames) {
            const QString key = QString::fromLatin1(name);
            QString jsonKey = key;
            // Only the first character is lowered: "State" becomes "state" and "PublicIp" becomes
            // "publicIp".
            jsonKey[0] = jsonKey[0].toLower();
            object.insert(jsonKey, properties->value(key).toString());
        }
        PrintLine(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        return 0;
    }
    // In text mode each name and its colon is left-aligned in 10 columns by the negative width:
    // "State:" gets four spaces before the separating space. These values are escaped; the JSON
    // values above are not.
    for (const char* name : kPropertyNames) {
        const QString key = QString::fromLatin1(name);
        PrintLine(QStringLiteral("%1 %2")
                      .arg(key + QLatin1Char(':'), -10)
                      .arg(TerminalText(properties->value(key).toString())));
    }
    return 0;
}

// Calls a bus method that takes no arguments, and returns 0 on success or the call's error through
// Fail.
int Act(const ClientProxy& proxy, const QString& method) {
    QString error;
    return proxy.Call(method, &error) ? 0 : Fail(error);
}

// JSON prints every line as one compact array on a single line. Text prints one tab-separated
// record per line, and nothing when the list is empty.
int Lines(const ClientProxy& proxy, const Options& options) {
    QString error;
    const std::optional<std::vector<LineInfo>> lines = proxy.Lines(&error);
    if (!lines) {
        return Fail(error);
    }
    if (options.json) {
        QJsonArray array;
        for (const LineInfo& line : *lines) {
            array.append(LineJson(line));
        }
        PrintLine(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
        return 0;
    }
    for (const LineInfo& line : *lines) {
        PrintLine(LineRecord(line));
    }
    return 0;
}

// Without --province an empty string is passed. The chosen line comes back and is printed in the
// same record form as lines.
int ConnectFastest(const ClientProxy& proxy, const Options& options) {
    QString error;
    const std::optional<LineInfo> line =
        proxy.ConnectFastest(options.province.value_or(QString()), &error);
    if (!line) {
        return Fail(error);
    }
    PrintLine(LineRecord(*line));
    return 0;
}

// Blocks in the waiter's event loop until the outcome is known; on success only the new address is
// printed.
int SwitchAndWait(const ClientProxy& proxy, const Options& options) {
    SwitchWaiter waiter(proxy, options.timeoutSeconds);
    const SwitchWaiter::Outcome outcome = waiter.Run();
    if (!outcome.ok) {
        return Fail(outcome.error);
    }
    PrintLine(TerminalText(outcome.ip));
    return 0;
}

// fromSecsSinceEpoch gives local time by default, so the printed time follows the machine's time
// zone.
QString TimeText(int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Reads the file directly, so it needs no ClientProxy and works while the program is not running.
// A missing file prints nothing in text mode and "[]" with --json.
int History(const Options& options) {
    std::string error;
    const std::string path = HistoryPath();
    const std::optional<std::vector<HistoryEntry>> entries =
        ReadHistory(path, options.limit, &error);
    if (!entries) {
        return Fail(QString::fromStdString(error));
    }
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    if (options.json) {
        QJsonArray array;
        for (const HistoryEntry& entry : *entries) {
            QJsonObject object{{QStringLiteral("ip"), text(entry.ip)},
                               {QStringLiteral("location"), text(entry.location)},
                               {QStringLiteral("province"), text(entry.province)},
                               {QStringLiteral("city"), text(entry.city)},
                               {QStringLiteral("host"), text(entry.host)},
                               {QStringLiteral("protocol"), text(entry.protocol)},
                               {QStringLiteral("shownAt"), static_cast<qint64>(entry.shownAt)}};
            // heldUntil is present in every object, null while the address is still held, so all
            // entries carry the same keys.
            object.insert(QStringLiteral("heldUntil"),
                          entry.heldUntil ? QJsonValue(static_cast<qint64>(*entry.heldUntil))
                                          : QJsonValue(QJsonValue::Null));
            array.append(object);
        }
        PrintLine(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
        return 0;
    }
    const auto shown = [](const std::string& value) {
        return TerminalText(QString::fromStdString(value));
    };
    for (const HistoryEntry& entry : *entries) {
        // The held time is the difference of the two timestamps: shownAt 1000 and heldUntil 1090
        // give "held 90 s".
        const QString held = entry.heldUntil
                                 ? QStringLiteral("held %1 s").arg(*entry.heldUntil - entry.shownAt)
                                 : QStringLiteral("held now");
        // The IP is padded to 15 characters, the length of the longest dotted IPv4 address, so the
        // later columns line up. leftJustified does not cut longer addresses. Province and city
        // are not printed in this form.
        PrintLine(QStringLiteral("%1  %2  %3  %4  %5  %6")
                      .arg(TimeText(entry.shownAt), shown(entry.ip).leftJustified(15),
                           shown(entry.location), shown(entry.host), shown(entry.protocol), held));
    }
    return 0;
}

int Main(const QStringList& arguments) {
    // No arguments is a usage error: the usage goes to stderr and the exit status is 2. --help or
    // -h as the first argument prints usage and help to stdout with exit 0, whatever follows.
    if (arguments.isEmpty() || arguments.front() == QStringLiteral("--help") ||
        arguments.front() == QStringLiteral("-h")) {
        std::fputs(kUsageText, arguments.isEmpty() ? stderr : stdout);
        if (!arguments.isEmpty()) {
            std::fputs(kHelpText, stdout);
        }
        return arguments.isEmpty() ? kUsage : 0;
    }
    // --version is accepted only on its own; "--version x" falls through to the unknown-command
    // check.
    if (arguments.size() == 1 && arguments.front() == QStringLiteral("--version")) {
        std::printf("tamsorctl %s\n", TAMSOR_VERSION);
        return 0;
    }
    const QString command = arguments.front();
    const QStringList known{QStringLiteral("status"),    QStringLiteral("switch"),
                            QStringLiteral("connect"),   QStringLiteral("disconnect"),
                            QStringLiteral("history"),   QStringLiteral("lines"),
                            QStringLiteral("killswitch")};
    // The command is checked before its options, so an unknown command is reported as itself
    // rather than through an option error.
    if (!known.contains(command)) {
        return Usage(QStringLiteral("unknown command ") + command);
    }
    // Needs no running program: the block outlives it.
    if (command == QStringLiteral("killswitch")) {
        return KillSwitchCommand(arguments.mid(1));
    }
    QString problem;
    // ParseOptions gets everything after the command. killswitch has already returned above, with
    // its arguments checked by KillSwitchCommand.
    const std::optional<Options> options = ParseOptions(command, arguments.mid(1), &problem);
    if (!options) {
        return Usage(problem);
    }
    // history reads a file, not the bus, so it is dispatched before the proxy is made and checked.
    if (command == QStringLiteral("history")) {
        return History(*options);
    }
    const ClientProxy proxy;
    // A non-empty reason means the service cannot be reached; every command below needs it.
    if (const QString unreachable = proxy.Unreachable(); !unreachable.isEmpty()) {
        return Fail(unreachable);
    }
    if (command == QStringLiteral("status")) {
        return Status(proxy, *options);
    }
    if (command == QStringLiteral("switch")) {
        // Without --wait the switch is only requested, and the command returns as soon as the call
        // does.
        return options->wait ? SwitchAndWait(proxy, *options)
                             : Act(proxy, QStringLiteral("SwitchIp"));
    }
    if (command == QStringLiteral("lines")) {
        return Lines(proxy, *options);
    }
    // Only connect can get here with fastest set, since ParseOptions accepts --fastest for connect
    // alone. What remains after this is connect or disconnect.
    if (options->fastest) {
        return ConnectFastest(proxy, *options);
    }
    return Act(proxy, command == QStringLiteral("connect") ? QStringLiteral("Connect")
                                                           : QStringLiteral("Disconnect"));
}

}  // namespace
}  // namespace tamsorctl

// The QCoreApplication has to exist before arguments() is read and before the bus is used; mid(1)
// drops the program name.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return tamsorctl::Main(QCoreApplication::arguments().mid(1));
}
