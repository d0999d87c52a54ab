/*
 * Starts dbus-daemon in the foreground, printing its address on standard output, and takes the
 * first line it prints as the bus address. Any failure leaves the address empty and the reason in
 * problem_. The destructor kills the daemon outright.
 */
#include "tests/support/private_bus.h"

#include <QStandardPaths>

#include "tests/support/child_process.h"

namespace tamsor::testing {

PrivateBus::PrivateBus(const QString& configFile) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        problem_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
    // An empty configFile gives the standard session configuration.
    arguments << (configFile.isEmpty() ? QStringLiteral("--session")
                                       : QStringLiteral("--config-file=") + configFile);
    daemon_.setProgram(program);
    daemon_.setArguments(arguments);
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    EndWithThisProgram(daemon_);
    daemon_.start();
    if (!daemon_.waitForStarted(10000)) {
        problem_ = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        return;
    }
    // The address is the first line it prints, once it listens.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    const QString line = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (line.isEmpty()) {
        problem_ = QStringLiteral("dbus-daemon printed no address");
        return;
    }
    address_ = line.toStdString();
}

PrivateBus::~PrivateBus() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.kill();
        daemon_.waitForFinished(10000);
    }
}

}  // namespace tamsor::testing
