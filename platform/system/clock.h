#pragma once
// The program's time: its timers and its delays go through one clock, so that
// tests move time by hand (ManualClock) instead of waiting for it.
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace tamsor::platform {

// A timer made by a Clock. It calls its action on the window thread, each period
// or once; destroying it stops it. Use it on the window thread only.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void Start(std::chrono::milliseconds period, bool singleShot) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual std::chrono::milliseconds Interval() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time since an arbitrary start.
    virtual std::chrono::milliseconds Now() const = 0;
    // A stopped timer that calls `action` when it runs out. Window thread only.
    virtual std::unique_ptr<ClockTimer> MakeTimer(std::function<void()> action) = 0;
    // On a worker: returns after `duration`, or earlier once `stop` is requested;
    // true when the whole duration passed.
    virtual bool SleepFor(std::chrono::milliseconds duration, std::stop_token stop) = 0;
};

// Real time: Qt's timers and the steady clock. It holds no state.
Clock& SystemClock();

}  // namespace tamsor::platform
