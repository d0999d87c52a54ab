/*
 * Wraps a clock timer as a timer control. Each expiry of the clock timer emits tick. Setting and
 * reading the period go through ApplyWrite and ApplyRead on this object.
 */
#include "platform/toolkit/timer.h"

#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

Timer::Timer(QObject* parent, const std::string& name, platform::Clock& clock)
    : QObject(parent), timer_(clock.MakeTimer([this] { Q_EMIT tick(); })) {
    setObjectName(ToQt(name));
}

void Timer::SetPeriod(int ms) {
    ApplyWrite(this, [this, ms] {
        // Zero or a negative period stops the timer rather than starting it.
        if (ms <= 0) {
            timer_->Stop();
        } else {
            timer_->Start(std::chrono::milliseconds(ms), false);
        }
    });
}

int Timer::Period() const {
    return ApplyRead<int>(const_cast<Timer*>(this), [this] {
        // A stopped timer reports 0 whatever interval it last had, so SetPeriod(0) reads back as
        // 0.
        return timer_->IsActive() ? static_cast<int>(timer_->Interval().count()) : 0;
    });
}

bool Timer::IsRunning() const {
    return ApplyRead<bool>(const_cast<Timer*>(this), [this] { return timer_->IsActive(); });
}

}  // namespace tamsor::toolkit
