#include <QTimer>
#include <condition_variable>
#include <mutex>

#include "platform/system/clock.h"

namespace tamsor::platform {

namespace {

class QtClockTimer : public ClockTimer {
public:
    explicit QtClockTimer(std::function<void()> action) : action_(std::move(action)) {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { action_(); });
    }
    void Start(std::chrono::milliseconds period, bool singleShot) override {
        timer_.setSingleShot(singleShot);
        timer_.start(period);
    }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }
    std::chrono::milliseconds Interval() const override { return timer_.intervalAsDuration(); }

private:
    std::function<void()> action_;
    QTimer timer_;
};

class RealClock : public Clock {
public:
    std::chrono::milliseconds Now() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    std::unique_ptr<ClockTimer> MakeTimer(std::function<void()> action) override {
        return std::make_unique<QtClockTimer>(std::move(action));
    }
    bool SleepFor(std::chrono::milliseconds duration, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
    }
};

}  // namespace

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

}  // namespace tamsor::platform
