#pragma once
// A session bus of the test's own: a dbus-daemon started for the test and ended
// with it, so that nothing the test registers meets the user's own session.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace tamsor::testing {

class PrivateBus {
public:
    // `configFile`: a bus configuration of the test's; empty for the standard
    // session bus configuration.
    explicit PrivateBus(const QString& configFile = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon could not be started (dbus-daemon missing).
    const std::string& Address() const { return address_; }
    // Why not, when Address() is empty.
    const QString& Problem() const { return problem_; }

private:
    QProcess daemon_;
    std::string address_;
    QString problem_;
};

}  // namespace tamsor::testing
