/*
 * Keeps the switches and a stop flag under one mutex; Stop sets the flag and wakes every Sleep,
 * which cuts pending delays short.
 */
#include "standin_switches.h"

namespace tamsor::standin {

Switches SwitchBoard::Snapshot() const {
    std::lock_guard lock(mutex_);
    return switches_;
}

void SwitchBoard::Reset() {
    std::lock_guard lock(mutex_);
    switches_ = Switches();
}

bool SwitchBoard::Sleep(std::chrono::milliseconds delay) const {
    std::unique_lock lock(mutex_);
    // wait_for yields the predicate's value, true once stopping_ is set, so a stop makes Sleep
    // return false.
    return !stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

void SwitchBoard::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
}

bool SwitchBoard::Stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

}  // namespace tamsor::standin
