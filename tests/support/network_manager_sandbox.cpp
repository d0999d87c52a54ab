/*
 * Drives the nm-sandbox script as a child process and talks to it through a line protocol on its
 * standard input and output. Start hands the options over as environment variables, reads "bus",
 * "pid" and "user" lines until "ready", then opens a named D-Bus connection to the reported
 * address and polls NetworkManager until its primary connection is activated. Each later command
 * writes one line and expects "ok" back, all read through ReadLine from the same buffered output
 * of process_. StartInside and RunInside pass insidePid_ to nsenter, so they need a successful
 * Start first.
 */
#include "tests/support/network_manager_sandbox.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

#include "tests/support/child_process.h"
#include "tests/support/wait.h"

namespace tamsor::testing {

namespace {

// The scripts are taken from the source tree, with the path joined to the macro as a string
// literal at build time.
const QString kScriptDir = QStringLiteral(TAMSOR_SOURCE_DIR "/tests/support/networkmanager");

// True only when the program exits normally with code 0 within 30 s; a program that cannot start,
// crashes or hangs counts as failure.
bool Succeeds(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Reads one property through the standard Properties.Get call, blocking up to 2 s; any error or
// timeout gives an invalid QVariant, so a polling caller simply tries again.
QVariant Property(QDBusConnection& bus, const QString& path, const QString& interface,
                  const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), path,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    const QDBusReply<QVariant> reply = bus.call(call, QDBus::Block, 2000);
    return reply.isValid() ? reply.value() : QVariant();
}

}  // namespace

// The namespace probe runs `true` in a new network and mount namespace, which shows the kernel
// allows them beyond the process being root.
std::string NetworkManagerSandbox::Unavailable() {
    if (geteuid() != 0) {
        return "the NetworkManager sandbox needs root (network and mount namespaces)";
    }
    if (!QFileInfo(QStringLiteral("/usr/sbin/NetworkManager")).isExecutable()) {
        return "NetworkManager is not installed (scripts/install-deps installs network-manager)";
    }
    if (!Succeeds(QStringLiteral("unshare"),
                  {QStringLiteral("--net"), QStringLiteral("--mount"), QStringLiteral("true")})) {
        return "this machine cannot create network and mount namespaces";
    }
    return {};
}

// The directory is made from the template here, but its validity is only checked in Start.
NetworkManagerSandbox::NetworkManagerSandbox(std::vector<std::string> protocols)
    : protocols_(std::move(protocols)), work_(QStringLiteral("/tmp/tamsor-nm-XXXXXX")) {}

// The D-Bus connection is dropped first, while the bus it points at still exists; closing input
// then lets the script shut down, with 20 s before a kill.
NetworkManagerSandbox::~NetworkManagerSandbox() {
    if (bus_.isConnected()) {
        QDBusConnection::disconnectFromBus(bus_.name());
    }
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();  // end of input ends the daemons and namespaces
        if (!process_.waitForFinished(20000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

std::string NetworkManagerSandbox::EtcDir() const {
    return work_.path().toStdString() + "/etc";
}

// Kept in etc-upper, not under EtcDir.
std::string NetworkManagerSandbox::ResolvConfPath() const {
    return work_.path().toStdString() + "/etc-upper/resolv.conf";
}

std::string NetworkManagerSandbox::RunDir() const {
    return work_.path().toStdString() + "/run";
}

std::string NetworkManagerSandbox::Log() const {
    QFile log(work_.path() + QStringLiteral("/NetworkManager.log"));
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Only the last 6000 bytes, so an error message stays short; a log that cannot be opened gives
    // an empty string.
    return log.readAll().right(6000).toStdString();
}

std::string NetworkManagerSandbox::PolkitLog() const {
    QFile log(work_.path() + QStringLiteral("/polkitd.log"));
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    return log.readAll().right(6000).toStdString();
}

// Users not named on a "user" line during Start are unknown here and give -1.
long NetworkManagerSandbox::UserId(const std::string& name) const {
    const auto found = userIds_.find(name);
    return found == userIds_.end() ? -1 : found->second;
}

void NetworkManagerSandbox::StartInside(QProcess& process, const QString& program,
                                        const QStringList& arguments,
                                        const std::string& name) const {
    // nsenter and setpriv each replace themselves with the next program: the
    // process's id is the program's, as a polkit agent for it needs.
    QStringList command{QStringLiteral("-t"), QString::fromStdString(insidePid_),
                        QStringLiteral("-n"), QStringLiteral("-m"), QStringLiteral("--")};
    // setpriv runs after nsenter, so the user name is looked up inside the mount namespace, where
    // AddUser's users exist.
    if (!name.empty()) {
        const QString user = QString::fromStdString(name);
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=") + user
                << QStringLiteral("--regid=") + user << QStringLiteral("--init-groups")
                << QStringLiteral("--");
    }
    EndWithThisProgram(process);
    // nsenter -t enters the network (-n) and mount (-m) namespaces of the process insidePid_.
    process.start(QStringLiteral("nsenter"), command << program << arguments);
}

// The deadline is fixed once, so partial reads do not extend it: with 30000 ms and half a line
// after 10 s, the next wait gets about 20000 ms.
bool NetworkManagerSandbox::ReadLine(std::string& line, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!process_.canReadLine()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || process_.state() == QProcess::NotRunning ||
            !process_.waitForReadyRead(static_cast<int>(left.count()))) {
            // A line completed by the last wait, or buffered before the process stopped, is still
            // returned.
            if (!process_.canReadLine()) {
                return false;
            }
        }
    }
    // trimmed() drops the newline, so callers compare against bare words such as "ready" or "ok".
    line = process_.readLine().trimmed().toStdString();
    return true;
}

bool NetworkManagerSandbox::Start(std::string& error) {
    if (!work_.isValid()) {
        error = "no temporary directory";
        return false;
    }
    QStringList arguments{work_.path(), kScriptDir + QStringLiteral("/test_vpn_plugin.py")};
    for (const std::string& protocol : protocols_) {
        arguments << QString::fromStdString(protocol);
    }
    // Only standard output carries the protocol; the script's error output goes to the test's own.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The script takes its daemons and mounts down on exit.
    EndWithThisProgram(process_, SIGTERM);
    // Each chosen option is set to "yes"; one not chosen keeps whatever value the test's own
    // environment already gives it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (refuseNonRoot_) {
        environment.insert(QStringLiteral("NM_SANDBOX_POLKIT"), QStringLiteral("yes"));
    }
    if (writeResolvConf_) {
        environment.insert(QStringLiteral("NM_SANDBOX_RESOLV_CONF"), QStringLiteral("yes"));
    }
    if (separateInternet_) {
        environment.insert(QStringLiteral("NM_SANDBOX_INTERNET"), QStringLiteral("yes"));
    }
    if (polkitd_) {
        environment.insert(QStringLiteral("NM_SANDBOX_POLKITD"), QStringLiteral("yes"));
        // With no rules file the variable is still set, to an empty value.
        environment.insert(QStringLiteral("NM_SANDBOX_POLKIT_RULES"),
                           QString::fromStdString(polkitRules_));
    }
    QStringList users;
    for (const std::string& user : users_) {
        users << QString::fromStdString(user);
    }
    // Entries are "name" or "name:group" as AddUser made them, space separated; with no users the
    // variable is set but empty.
    environment.insert(QStringLiteral("NM_SANDBOX_USERS"), users.join(u' '));
    process_.setProcessEnvironment(environment);
    process_.start(kScriptDir + QStringLiteral("/nm-sandbox"), arguments);
    std::string line;
    // Every line gets its own 30 s, so startup as a whole has no single bound; lines of any other
    // kind are ignored.
    while (ReadLine(line, 30000) && line != "ready") {
        if (line.starts_with("bus ")) {
            busAddress_ = line.substr(4);
        } else if (line.starts_with("pid ")) {
            insidePid_ = line.substr(4);
        } else if (line.starts_with("user ")) {
            // "user NAME UID GID"
            const QStringList words = QString::fromStdString(line).split(u' ');
            // "user tester 1001 1001" splits into four words and maps tester to 1001; lines of
            // another shape are skipped.
            if (words.size() == 4) {
                userIds_[words[1].toStdString()] = words[2].toLong();
            }
        }
    }
    // A "ready" without an earlier "bus" line still counts as failure.
    if (line != "ready" || busAddress_.empty()) {
        error = "nm-sandbox did not start";
        return false;
    }
    // The work path makes the connection name distinct for each sandbox in this process.
    bus_ = QDBusConnection::connectToBus(QString::fromStdString(busAddress_),
                                         QStringLiteral("tamsor-sandbox-%1").arg(work_.path()));
    if (!bus_.isConnected() || !WaitReady()) {
        error = "NetworkManager did not become ready:\n" + Log();
        return false;
    }
    return true;
}

// Ready: NetworkManager is on the bus and the base connection is activated.
bool NetworkManagerSandbox::WaitReady() {
    // Polls for up to 60 s, stretched under sanitizer builds; NetworkManager reports "/" for no
    // primary connection, and active connection state 2 means activated.
    return WaitUntil(
        [this] {
            const QVariant active =
                Property(bus_, QStringLiteral("/org/freedesktop/NetworkManager"),
                         QStringLiteral("org.freedesktop.NetworkManager"),
                         QStringLiteral("PrimaryConnection"));
            const QString path = qvariant_cast<QDBusObjectPath>(active).path();
            if (path.isEmpty() || path == QStringLiteral("/")) {
                return false;
            }
            return Property(bus_, path,
                            QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"),
                            QStringLiteral("State"))
                       .toUInt() == 2;
        },
        std::chrono::seconds(60));
}

// One request, one reply: an answer left unread would be taken as the reply to the next command,
// so commands must go one at a time.
bool NetworkManagerSandbox::Command(const std::string& command) {
    process_.write(QByteArray::fromStdString(command + "\n"));
    std::string answer;
    return ReadLine(answer, 30000) && answer == "ok";
}

bool NetworkManagerSandbox::StopNetworkManager() {
    return Command("stop-networkmanager");
}

bool NetworkManagerSandbox::StartNetworkManager() {
    // Only starting waits for readiness; stopping returns as soon as the script answers.
    return Command("start-networkmanager") && WaitReady();
}

bool NetworkManagerSandbox::PauseNetworkManager() {
    return Command("pause-networkmanager");
}

bool NetworkManagerSandbox::ResumeNetworkManager() {
    return Command("resume-networkmanager");
}

bool NetworkManagerSandbox::RestartBus() {
    if (!Command("restart-bus")) {
        return false;
    }
    // The old connection points at the ended daemon; each new one takes a fresh name, such as "-1"
    // then "-2" after the work path.
    QDBusConnection::disconnectFromBus(bus_.name());
    bus_ = QDBusConnection::connectToBus(
        QString::fromStdString(busAddress_),
        QStringLiteral("tamsor-sandbox-%1-%2").arg(work_.path()).arg(++busGeneration_));
    return bus_.isConnected() && WaitReady();
}

// Unlike StartInside, the command always runs as root and through sh -c, so the string is parsed
// by the shell.
int NetworkManagerSandbox::RunInside(const std::string& command, std::string* output) {
    QProcess process;
    process.start(QStringLiteral("nsenter"),
                  {QStringLiteral("-t"), QString::fromStdString(insidePid_), QStringLiteral("-n"),
                   QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QString::fromStdString(command)});
    // -1 when it does not finish within 60 s or does not exit normally; a failing nsenter shows up
    // as its own nonzero exit code.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    if (output != nullptr) {
        *output = process.readAllStandardOutput().toStdString();
    }
    return process.exitCode();
}

}  // namespace tamsor::testing
