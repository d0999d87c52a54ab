#include "platform/toolkit/window_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace tamsor::toolkit {

namespace {

thread_local std::stop_token currentStopToken;

// Work carried from other threads to the window thread. The work itself travels
// through this queue under a standard mutex rather than inside Qt's posted event:
// the event only wakes the window thread. That keeps one order for everything a
// thread sends, and it is a hand-over that ThreadSanitizer can see (Qt's own
// locks are invisible to it unless Qt itself was built for it).
struct WindowTask;
class WindowTasks;
WindowTasks& Tasks();

struct WindowTask {
    QPointer<QObject> context;  // the task is dropped when this has gone
    bool hasContext = false;
    std::stop_token stop;  // the task is dropped once this is requested
    // Called with true to run, with false when the task is dropped.
    std::function<void(bool)> run;
};

// Receives the wake-ups on the window thread. A wake-up is a plain QEvent that
// Qt itself deletes, so no memory of ours crosses the threads inside Qt's event.
class WakeReceiver : public QObject {
public:
    static QEvent::Type Type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    bool event(QEvent* event) override;
    // Set once the receiver lives on the window thread; the thread change itself
    // sends it an event on the thread that made it.
    std::atomic<bool> ready{false};
};

class WindowTasks {
public:
    void Post(WindowTask task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        Wake();
    }

    void Wake() {
        if (MakeReceiver()) {
            QCoreApplication::postEvent(receiver_, new QEvent(WakeReceiver::Type()));
        }
    }

    // The receiver of wake-ups, made by whichever thread needs it first and handed
    // to the window thread; it lives as long as the process. False without an
    // application.
    bool MakeReceiver() {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) {
            return false;
        }
        std::call_once(receiverMade_, [this, app] {
            auto* receiver = new WakeReceiver;
            receiver->moveToThread(app->thread());
            receiver->ready = true;
            receiver_ = receiver;
        });
        return true;
    }

    // Runs the tasks one at a time, so a task that pumps events (PumpingWait)
    // lets the next ones run in order inside it.
    void RunPending() {
        for (;;) {
            WindowTask task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty()) {
                    return;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            const bool contextGone = task.hasContext && task.context.isNull();
            task.run(!contextGone && !task.stop.stop_requested());
        }
    }

private:
    std::mutex mutex_;
    std::deque<WindowTask> tasks_;
    std::once_flag receiverMade_;
    WakeReceiver* receiver_ = nullptr;
};

WindowTasks& Tasks() {
    // Plumbing of the toolkit, shared by every window of the process; it holds no
    // program state beyond the tasks in flight.
    static WindowTasks tasks;
    return tasks;
}

bool WakeReceiver::event(QEvent* event) {
    // Every event runs what is pending, without reading the event here: it was
    // made on another thread and handed over inside Qt, out of ThreadSanitizer's
    // sight. Only wake-ups are sent to this receiver anyway.
    if (ready && QThread::currentThread() == thread()) {
        Tasks().RunPending();
    }
    return QObject::event(event);
}

// One blocking call from a worker: the worker waits for the window thread to run
// it, or gives it up when it is stopped before the window thread started it.
struct BlockingCall {
    enum class Phase { Pending, Running, Ran, Dropped, Abandoned };
    std::mutex mutex;
    std::condition_variable_any changed;
    Phase phase = Phase::Pending;
};

bool WaitForWindowThread(QObject* context, const std::function<void()>& fn) {
    auto call = std::make_shared<BlockingCall>();
    const std::stop_token stop = currentStopToken;
    if (stop.stop_requested()) {
        return false;
    }
    using Phase = BlockingCall::Phase;
    Tasks().Post(WindowTask{context, context != nullptr, stop, [call, &fn](bool run) {
                                {
                                    std::lock_guard lock(call->mutex);
                                    if (call->phase == Phase::Abandoned) {
                                        return;  // the worker has gone on; fn is gone too
                                    }
                                    call->phase = run ? Phase::Running : Phase::Dropped;
                                }
                                if (run) {
                                    fn();
                                    std::lock_guard lock(call->mutex);
                                    call->phase = Phase::Ran;
                                }
                                call->changed.notify_all();
                            }});
    std::unique_lock lock(call->mutex);
    const auto settled = [&call] {
        return call->phase == Phase::Ran || call->phase == Phase::Dropped;
    };
    if (!call->changed.wait(lock, stop, settled)) {
        if (call->phase == Phase::Pending) {
            call->phase = Phase::Abandoned;
            return false;
        }
        // Already running on the window thread: fn refers to this caller's
        // values, so the caller stays until it has returned.
        call->changed.wait(lock, settled);
    }
    return call->phase == Phase::Ran;
}

// Queues work that nobody waits for: it runs unless `context` or the stop came first.
void PostWork(QObject* context, std::stop_token stop, std::function<void()> work) {
    Tasks().Post(WindowTask{context, true, std::move(stop), [work = std::move(work)](bool run) {
                                if (run) {
                                    work();
                                }
                            }});
}

}  // namespace

bool IsWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

std::stop_token CurrentStopToken() {
    return currentStopToken;
}

void SetCurrentStopToken(std::stop_token token) {
    currentStopToken = std::move(token);
}

void PrepareWindowThreadWakeUps() {
    Tasks().MakeReceiver();
}

void WakeWindowThread() {
    Tasks().Wake();
}

bool CallOnWindowThread(const std::function<void()>& fn) {
    return CallOnWindowThreadFor(nullptr, fn);
}

bool CallOnWindowThreadFor(QObject* context, const std::function<void()>& fn) {
    if (IsWindowThread()) {
        fn();
        return true;
    }
    return WaitForWindowThread(context, fn);
}

void ApplyWrite(QObject* control, std::function<void()> write) {
    if (IsWindowThread()) {
        write();
        return;
    }
    std::stop_token token = currentStopToken;
    if (token.stop_requested()) {
        return;
    }
    PostWork(control, std::move(token), std::move(write));
}

void PostToWindowThread(QObject* context, std::function<void()> fn) {
    PostWork(context, {}, std::move(fn));
}

}  // namespace tamsor::toolkit
