#pragma once
// A clock that moves only when told to, for tests: timers fire and sleeping
// workers wake inside Advance, in the order of their due times.
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/system/clock.h"

namespace tamsor::platform {

class ManualClock : public Clock {
public:
    ManualClock() = default;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    ~ManualClock() override;

    std::chrono::milliseconds Now() const override;
    std::unique_ptr<ClockTimer> MakeTimer(std::function<void()> action) override;
    bool SleepFor(std::chrono::milliseconds duration, std::stop_token stop) override;

    // Moves time forward by `step`, firing each timer that falls due on the way
    // at its due time (a repeating timer as often as it falls due) and waking the
    // workers whose sleep has passed. Window thread only.
    void Advance(std::chrono::milliseconds step);
    // Active timers, and workers inside SleepFor.
    size_t ActiveTimers() const;
    size_t Sleepers() const;

private:
    class Timer;
    friend class Timer;

    mutable std::mutex mutex_;
    std::condition_variable_any moved_;
    std::chrono::milliseconds now_{0};
    std::vector<Timer*> timers_;
    size_t sleepers_ = 0;
};

}  // namespace tamsor::platform
