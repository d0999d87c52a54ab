/*
 * Runs an IP switch over the bus and waits for its result. Run records the public address from
 * before the switch and subscribes to the address and property signals and to the service leaving
 * the bus. It then calls SwitchIp, arms a single-shot deadline and spins a local event loop. The
 * slots, the watcher and the timer all end in Finish. Finish keeps the first outcome, stops the
 * timer and changes the object name, whose change signal quits the loop so Run can return that
 * outcome.
 */
#include "tools/tamsorctl/switch_waiter.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tamsorctl {

SwitchWaiter::SwitchWaiter(const ClientProxy& proxy, int timeoutSeconds)
    : proxy_(proxy), timeoutSeconds_(timeoutSeconds) {
    // Single-shot, so the deadline can end the wait at most once.
    deadline_.setSingleShot(true);
}

SwitchWaiter::Outcome SwitchWaiter::Run() {
    QDBusConnection bus = proxy_.Bus();
    QString error;
    const std::optional<QVariantMap> properties = proxy_.Properties(&error);
    if (!properties) {
        return {false, {}, {}, error};
    }
    // A later report of this same address does not count as a new IP.
    before_ = properties->value(QStringLiteral("PublicIp")).toString();

    // Listening first, so that nothing the program says after the call is missed.
    const bool listening =
        bus.connect(kService, kPath, kInterface, QStringLiteral("PublicIpChanged"), this,
                    SLOT(OnPublicIpChanged(QString, QString))) &&
        bus.connect(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    if (!listening) {
        return {false, {}, {}, QStringLiteral("cannot listen to Tamsor's signals")};
    }
    ownerWatch_.setConnection(bus);
    ownerWatch_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    ownerWatch_.addWatchedService(kService);
    // If the service leaves the bus, the wait ends at once instead of running on to the deadline.
    connect(&ownerWatch_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        Finish({false, {}, {}, QStringLiteral("Tamsor ended during the switch")});
    });
    connect(&deadline_, &QTimer::timeout, this, [this] {
        QString why = QStringLiteral("no new IP within %1 s").arg(timeoutSeconds_);
        // The timeout message says so when the last address reported was the old one, which tells
        // a repeat apart from silence.
        if (!lastShown_.isEmpty() && lastShown_ == before_) {
            why += QStringLiteral(" (the same address %1 came again)").arg(lastShown_);
        }
        Finish({false, {}, {}, why});
    });

    if (!proxy_.Call(QStringLiteral("SwitchIp"), &error)) {
        return {false, {}, {}, error};
    }
    // The deadline starts only after the call succeeds. Seconds are turned into milliseconds, so
    // 120 gives 120000.
    deadline_.start(timeoutSeconds_ * 1000);
    QEventLoop loop;
    connect(this, &QObject::objectNameChanged, &loop, &QEventLoop::quit);
    // If Finish ran before the quit connection was made, its name change was missed and exec would
    // wait for the deadline that Finish has already stopped; the flag prevents that.
    if (!finished_) {
        loop.exec();
    }
    return outcome_;
}

void SwitchWaiter::OnPublicIpChanged(const QString& ip, const QString& location) {
    // Reports that arrive before State turns to connecting are ignored, and so are empty
    // addresses.
    if (!started_ || ip.isEmpty()) {
        return;
    }
    lastShown_ = ip;
    // The same address again is no new IP: the program may still dial again
    // (when it is asked to make sure of a new one), so the wait goes on.
    if (ip != before_) {
        Finish({true, ip, location, {}});
    }
}

void SwitchWaiter::OnPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList& invalidated) {
    (void)invalidated;
    if (interface != kInterface || !changed.contains(QStringLiteral("State"))) {
        return;
    }
    const QString state = changed.value(QStringLiteral("State")).toString();
    // Only connecting, disconnected and signed-out matter here; any other state leaves the wait
    // running.
    if (state == QStringLiteral("connecting")) {
        started_ = true;
    } else if (started_ && state == QStringLiteral("disconnected")) {
        Finish({false, {}, {}, QStringLiteral("the switch failed: no tunnel is up")});
    } else if (started_ && state == QStringLiteral("signed-out")) {
        Finish({false, {}, {}, QStringLiteral("the switch failed: signed out")});
    }
}

void SwitchWaiter::Finish(Outcome outcome) {
    // Only the first outcome counts; later signals or a late timeout are dropped, and the name is
    // set only once.
    if (finished_) {
        return;
    }
    finished_ = true;
    outcome_ = std::move(outcome);
    deadline_.stop();
    // Ends the loop of Run.
    setObjectName(QStringLiteral("finished"));
}

}  // namespace tamsorctl
