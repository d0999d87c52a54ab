#pragma once
#include <QObject>
#include <memory>
#include <string>

#include "platform/system/clock.h"

namespace tamsor::toolkit {

// A timer control: a period in milliseconds, 0 = stopped (its state at creation).
// SetPeriod may be called from any thread; `tick` fires on the window thread. Its
// time comes from `clock`, which tests move by hand.
class Timer : public QObject {
    Q_OBJECT
public:
    Timer(QObject* parent, const std::string& name,
          platform::Clock& clock = platform::SystemClock());

    void SetPeriod(int ms);
    int Period() const;
    bool IsRunning() const;

Q_SIGNALS:
    void tick();

private:
    std::unique_ptr<platform::ClockTimer> timer_;
};

}  // namespace tamsor::toolkit
