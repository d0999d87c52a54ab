#pragma once
// Hears NetworkManager remove a profile, which is how a block is lifted by
// another program (`tamsorctl killswitch off`, nmcli): the program's window
// then reads the block afresh instead of showing one that is gone.
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <functional>

namespace tamsor::platform {

class NetworkManagerBlockWatch : public QObject {
    Q_OBJECT
public:
    // `removed` runs on this object's thread, after the signal's delivery has
    // ended: a handler may call the daemon without running inside the bus's
    // own dispatch.
    NetworkManagerBlockWatch(QDBusConnection bus, std::function<void()> removed);
    ~NetworkManagerBlockWatch() override;

private Q_SLOTS:
    void OnConnectionRemoved(const QDBusObjectPath& path);

private:
    QDBusConnection bus_;
    std::function<void()> removed_;
};

}  // namespace tamsor::platform
