#pragma once
#include <QObject>
#include <QTimer>
#include <string>

namespace tamsor::toolkit {

// A timer control: a period in milliseconds, 0 = stopped (its state at creation).
// SetPeriod may be called from any thread; `tick` fires on the window thread.
class Timer : public QObject {
    Q_OBJECT
public:
    Timer(QObject* parent, const std::string& name);

    void SetPeriod(int ms);
    int Period() const;
    bool IsRunning() const;

Q_SIGNALS:
    void tick();

private:
    QTimer timer_;
};

}  // namespace tamsor::toolkit
