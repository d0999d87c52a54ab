/*
 * A clock for tests whose time moves only inside Advance. Each Timer adds itself to the clock's
 * list when made and takes itself out when destroyed, so the clock must outlive every timer it
 * makes. Advance keeps picking the earliest active timer due by the target, moves time to that due
 * time, schedules it again or stops it, and runs its action with the lock released. SleepFor waits
 * on `moved_` until time reaches its deadline. One mutex guards the time, the timer list and every
 * timer's fields.
 */
#include "platform/system/manual_clock.h"

#include <algorithm>

namespace tamsor::platform {

class ManualClock::Timer : public ClockTimer {
public:
    // Registers under the clock's mutex, so Advance never scans the list while it is being
    // changed.
    Timer(ManualClock& clock, std::function<void()> action)
        : clock_(clock), action_(std::move(action)) {
        std::lock_guard lock(clock_.mutex_);
        clock_.timers_.push_back(this);
    }
    ~Timer() override {
        std::lock_guard lock(clock_.mutex_);
        std::erase(clock_.timers_, this);
    }
    void Start(std::chrono::milliseconds period, bool singleShot) override {
        std::lock_guard lock(clock_.mutex_);
        // A negative period is taken as zero. A zero-period timer is due at once and fires on the
        // next Advance, even Advance(0), because its due time equals the target.
        period_ = std::max(period, std::chrono::milliseconds(0));
        singleShot_ = singleShot;
        // The due time counts from the clock's time at Start: Start(100ms) at 250 ms is due at 350
        // ms.
        due_ = clock_.now_ + period_;
        active_ = true;
    }
    void Stop() override {
        std::lock_guard lock(clock_.mutex_);
        active_ = false;
    }
    bool IsActive() const override {
        std::lock_guard lock(clock_.mutex_);
        return active_;
    }
    std::chrono::milliseconds Interval() const override {
        std::lock_guard lock(clock_.mutex_);
        return period_;
    }

private:
    friend class ManualClock;
    ManualClock& clock_;
    std::function<void()> action_;
    std::chrono::milliseconds period_{0};
    std::chrono::milliseconds due_{0};
    bool singleShot_ = false;
    bool active_ = false;
};

ManualClock::~ManualClock() = default;

std::chrono::milliseconds ManualClock::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::unique_ptr<ClockTimer> ManualClock::MakeTimer(std::function<void()> action) {
    return std::make_unique<Timer>(*this, std::move(action));
}

// Returns false when `stop` is requested before the deadline. The worker is counted in `sleepers_`
// for as long as it waits.
bool ManualClock::SleepFor(std::chrono::milliseconds duration, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // The deadline is fixed when the sleep starts: a sleep of 80 ms begun at 0 passes during the
    // second of two Advance(50) calls.
    const std::chrono::milliseconds until = now_ + duration;
    ++sleepers_;
    const bool passed = moved_.wait(lock, stop, [this, until] { return now_ >= until; });
    --sleepers_;
    return passed;
}

void ManualClock::Advance(std::chrono::milliseconds step) {
    std::unique_lock lock(mutex_);
    const std::chrono::milliseconds target = now_ + step;
    for (;;) {
        // The next timer due by the target; a timer that an action deletes or
        // stops is out of the list or inactive by the next look.
        Timer* next = nullptr;
        for (Timer* timer : timers_) {
            // The strict comparison keeps the first-listed timer when due times are equal, so
            // timers due together fire in the order they were made.
            if (timer->active_ && timer->due_ <= target &&
                (next == nullptr || timer->due_ < next->due_)) {
                next = timer;
            }
        }
        if (next == nullptr) {
            break;
        }
        now_ = std::max(now_, next->due_);
        if (next->singleShot_) {
            next->active_ = false;
        } else {
            // A zero period counts as one millisecond, so that Advance ends.
            next->due_ = now_ + std::max(next->period_, std::chrono::milliseconds(1));
        }
        // The action runs unlocked: it may make, start or delete timers.
        std::function<void()> action = next->action_;
        lock.unlock();
        // Sleepers are woken at each intermediate time, before the action runs, so a sleep that
        // ends at a timer's due time passes at that point.
        moved_.notify_all();
        action();
        lock.lock();
    }
    // Example: a repeating 30 ms timer started at 0 with Advance(100) fires at 30, 60 and 90 ms,
    // and time then ends at 100 ms.
    now_ = target;
    lock.unlock();
    moved_.notify_all();
}

size_t ManualClock::ActiveTimers() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](Timer* t) { return t->active_; }));
}

size_t ManualClock::Sleepers() const {
    std::lock_guard lock(mutex_);
    return sleepers_;
}

}  // namespace tamsor::platform
