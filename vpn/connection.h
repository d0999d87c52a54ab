#pragma once
// What the program holds true about Tamsor's tunnel, apart from how the window
// draws it: the phase the last action or event left it in, and who hears of a
// change. The window's labels and button are drawn from these moves, never read
// back to learn them. Window thread only.
#include <functional>
#include <string>
#include <vector>

namespace tamsor::vpn {

enum class TunnelPhase {
    Idle,       // nothing up: never dialled, a dial that failed, or hung up by the user
    Dialing,    // a connect waits for its outcome
    Up,         // a connect brought the tunnel up and nothing has told of its end
    Dropped,    // it fell without being asked to, and the drop was shown or handled
    HangingUp,  // the user's disconnect or a redial's hang-up is under way
    Unknown,    // it was up, and the dialer cannot be asked now (slow, restarting, gone)
};

// "idle", "dialing", ... for logs and scripts.
const char* PhaseName(TunnelPhase phase);

class Connection {
public:
    // Called after each change, in the order the listeners were added.
    using Listener = std::function<void(TunnelPhase before, TunnelPhase now)>;

    TunnelPhase Phase() const { return phase_; }
    // The window shows the tunnel as up: it came up and no drop, hang-up or new
    // dial has been seen since. A dialer that cannot be asked leaves that as it
    // was: not knowing is no news of a drop.
    bool ShownUp() const { return phase_ == TunnelPhase::Up || phase_ == TunnelPhase::Unknown; }

    void MoveTo(TunnelPhase next);
    // What the dialer's list says of the tunnel, outside any action: a tunnel
    // found listed is up (unless a dial or hang-up is under way, whose end
    // decides), one that cannot be asked after is unknown, and one found up
    // again after that is up. A tunnel found missing changes nothing here: the
    // drop is the watchers' to handle.
    void Heard(bool listed, bool known);

    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }

private:
    TunnelPhase phase_ = TunnelPhase::Idle;
    std::vector<Listener> listeners_;
};

}  // namespace tamsor::vpn
