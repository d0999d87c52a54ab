#include "supervision/drop_watch.h"

#include "platform/toolkit/window_thread.h"

namespace tamsor::supervision {

DropWatch::DropWatch(Services services)
    : services_(services), backstop_(this, "dropBackstop", services.clock) {
    connect(&backstop_, &toolkit::Timer::tick, this, [this] { Look(); });
    backstop_.SetPeriod(kDropBackstopPeriodMs);
    // The hint comes on the dialer's thread: the look is queued to the window
    // thread, behind what the dialer reported before it.
    services_.remoteAccess.SetConnectionsChanged([this] {
        if (!lookQueued_.exchange(true)) {
            toolkit::PostToWindowThread(this, [this] {
                lookQueued_ = false;
                Look();
            });
        }
    });
}

DropWatch::~DropWatch() {
    // Returns once a hint in flight has ended: none reaches this object after.
    services_.remoteAccess.SetConnectionsChanged({});
}

void DropWatch::Look() {
    // A click or a redial under way shows its own texts, and its hang-up is no
    // drop; what is left once it ends, the next hint or tick sees.
    if (services_.connection.Busy() || !services_.connection.IsAbnormalDrop()) {
        return;
    }
    if (ShouldWatch(services_.killSwitchValues)) {
        services_.killSwitch.Tick();
    } else if (services_.killSwitchValues.armed != "yes" && services_.reconnect.AutoReconnectOn()) {
        services_.reconnect.AutoReconnectTick();
    } else {
        services_.connection.ShowDrop();
    }
}

}  // namespace tamsor::supervision
