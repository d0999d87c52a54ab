#pragma once
// `tamsorctl switch --wait`: listens to the program's signals, starts the switch
// and waits until the window shows a new public IP, or the switch fails, or the
// time is up.
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include "tools/tamsorctl/client_proxy.h"

namespace tamsorctl {

class SwitchWaiter : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool ok = false;
        QString ip;  // the new address when ok
        QString location;
        QString error;  // why not otherwise
    };

    SwitchWaiter(const ClientProxy& proxy, int timeoutSeconds);

    // Runs the switch and waits (an event loop) for its outcome.
    Outcome Run();

public Q_SLOTS:
    // Bus signals, connected by name (QtDBus knows no other way).
    void OnPublicIpChanged(const QString& ip, const QString& location);
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    void Finish(Outcome outcome);

    const ClientProxy& proxy_;
    int timeoutSeconds_;
    QString before_;  // the address shown before the switch
    QString lastShown_;
    // The program said it is connecting. It says so before it answers the call,
    // so what comes after is about this switch, and what came before (a report
    // or a hang-up of a moment ago, delivered late) is not.
    bool started_ = false;
    bool finished_ = false;
    Outcome outcome_;
    QDBusServiceWatcher ownerWatch_;
    QTimer deadline_;
};

}  // namespace tamsorctl
