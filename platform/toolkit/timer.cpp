#include "platform/toolkit/timer.h"

#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

Timer::Timer(QObject* parent, const std::string& name) : QObject(parent), timer_(this) {
    setObjectName(ToQt(name));
    connect(&timer_, &QTimer::timeout, this, [this] { Q_EMIT tick(); });
}

void Timer::SetPeriod(int ms) {
    ApplyWrite(this, [this, ms] {
        if (ms <= 0) {
            timer_.stop();
            timer_.setInterval(0);
        } else {
            timer_.start(ms);
        }
    });
}

int Timer::Period() const {
    return ApplyRead<int>(const_cast<Timer*>(this),
                          [this] { return timer_.isActive() ? timer_.interval() : 0; });
}

bool Timer::IsRunning() const {
    return ApplyRead<bool>(const_cast<Timer*>(this), [this] { return timer_.isActive(); });
}

}  // namespace tamsor::toolkit
