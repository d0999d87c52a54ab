#pragma once
// Starts Xvfb on a display number of its own choosing. The server takes the
// number by creating its lock file exclusively and writes it to us once it
// accepts connections, so two tests starting at once (or another program's
// Xvfb) never end up sharing one display, as a look for a free number and a
// start after it could: the loser's check then sees the winner's server answer,
// and the winner's end breaks the loser's windows.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>

namespace tamsor::testing {

// The display (":N") of the started server, or empty when it did not come up.
inline QString StartPrivateXvfb(QProcess& server) {
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    if (!server.waitForStarted(20000)) {
        return {};
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server.canReadLine()) {
        if (server.state() != QProcess::Running || std::chrono::steady_clock::now() > deadline) {
            return {};
        }
        server.waitForReadyRead(1000);
    }
    const QString number = QString::fromLatin1(server.readLine()).trimmed();
    return number.isEmpty() ? QString() : QStringLiteral(":") + number;
}

}  // namespace tamsor::testing
