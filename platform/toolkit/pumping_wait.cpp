/*
 * Waits a span of milliseconds in one of two ways. On the window thread with an application
 * running, a nested QEventLoop runs until a single-shot timer quits it. Elsewhere the thread
 * blocks, and the wait ends early once CurrentStopToken is stopped. The clock overload does the
 * same with the given clock's timer and sleep.
 */
#include "platform/toolkit/pumping_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

void PumpingWait(int ms) {
    // Negative spans count as zero.
    if (ms < 0) {
        ms = 0;
    }
    if (IsWindowThread() && QCoreApplication::instance() != nullptr) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return;
    }
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate never holds and nothing notifies wake, so only the time running out or a stop
    // request ends this wait.
    wake.wait_for(lock, CurrentStopToken(), std::chrono::milliseconds(ms), [] { return false; });
}

void PumpingWait(platform::Clock& clock, int ms) {
    if (ms < 0) {
        ms = 0;
    }
    if (IsWindowThread() && QCoreApplication::instance() != nullptr) {
        QEventLoop loop;
        const auto timer = clock.MakeTimer([&loop] { loop.quit(); });
        timer->Start(std::chrono::milliseconds(ms), true);
        loop.exec();
        return;
    }
    clock.SleepFor(std::chrono::milliseconds(ms), CurrentStopToken());
}

}  // namespace tamsor::toolkit
