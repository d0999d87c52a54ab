#pragma once
// Sees a tunnel that fell without anyone asking: at once, on the dialer's hint
// that its connections changed, and on a backstop tick for a hint that never
// came. The drop goes to the first that takes it: the armed kill-switch, then the
// automatic reconnect when it is on; with neither, the window shows it, so that
// it never reads "连接成功" over a tunnel that is gone.
#include <QObject>
#include <atomic>

#include "platform/remote_access/remote_access.h"
#include "platform/system/clock.h"
#include "platform/toolkit/timer.h"
#include "supervision/kill_switch.h"
#include "supervision/reconnect_policies.h"
#include "vpn/connection_panel.h"

namespace tamsor::supervision {

// The backstop's period: the same as the option watchers' ticks.
inline constexpr int kDropBackstopPeriodMs = 5000;

class DropWatch : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::RemoteAccess& remoteAccess;
        vpn::ConnectionPanel& connection;
        KillSwitch& killSwitch;
        const KillSwitchValues& killSwitchValues;
        ReconnectPolicies& reconnect;
        platform::Clock& clock;
    };

    explicit DropWatch(Services services);
    ~DropWatch() override;
    DropWatch(const DropWatch&) = delete;
    DropWatch& operator=(const DropWatch&) = delete;

    // Looks for a drop now and hands it on. Window thread.
    void Look();
    // The backstop timer, for tests that fire it.
    toolkit::Timer* Backstop() { return &backstop_; }

private:
    Services services_;
    toolkit::Timer backstop_;
    // A look is queued: hints that come meanwhile add none.
    std::atomic<bool> lookQueued_{false};
};

}  // namespace tamsor::supervision
