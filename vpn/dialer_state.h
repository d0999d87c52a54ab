#pragma once
// What the dialer keeps between calls, process-wide.
#include <functional>
#include <mutex>
#include <string>

#include "platform/remote_access/remote_access.h"

namespace tamsor::vpn {

inline constexpr const char* kEntryName = "Tamsor";
inline constexpr size_t kConnectionRoom = 10;

// A pause of the given milliseconds during which the calling thread's events keep
// flowing. The program pauses with the toolkit's PumpingWait; tests and benchmarks
// put in one that skips the time, so a 100-second dial time-out runs in moments.
using Pause = std::function<void(int milliseconds)>;

struct DialerState {
    std::string lastEntryName;
    std::string phonebookPath;
    std::string phonebookResetFor;
    platform::ConnectionHandle dialHandle = 0;
    // True while a dial waits for its outcome; window thread only.
    bool dialing = false;
    // Empty: the toolkit's PumpingWait.
    Pause pause;

    // The latest progress text: written by the progress handler, read by the
    // waiting dial.
    void SetDialStatus(std::string text) {
        std::lock_guard lock(statusMutex_);
        dialStatus_ = std::move(text);
    }
    std::string DialStatus() const {
        std::lock_guard lock(statusMutex_);
        return dialStatus_;
    }

private:
    mutable std::mutex statusMutex_;
    std::string dialStatus_;
};

}  // namespace tamsor::vpn
