#pragma once
// Carrying control access over to the window thread.
//
// Writes from a worker are queued to the window thread; Qt keeps one posted-event
// queue per thread, so the writes of one worker arrive in the order written, across
// controls. A write made by a worker whose stop was requested is dropped, also when
// it was queued before the request and has not run yet. Reads from a worker block
// until the window thread answers; the window thread answers them from inside its
// event loop, including the nested loops of PumpingWait.
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <optional>
#include <stop_token>

namespace tamsor::toolkit {

// True on the thread that runs the window event loop (or when no application exists).
bool IsWindowThread();

// The stop token of the worker running on this thread; a never-stopping token elsewhere.
std::stop_token CurrentStopToken();
void SetCurrentStopToken(std::stop_token token);

// Runs fn on the window thread and returns once it has run.
void CallOnWindowThread(const std::function<void()>& fn);

// Applies a write to a control now (window thread) or queued (worker).
void ApplyWrite(QObject* control, std::function<void()> write);

// Runs a read on the window thread and returns its value.
template <class T>
T ApplyRead(QObject* control, const std::function<T()>& read) {
    if (IsWindowThread()) {
        return read();
    }
    std::optional<T> result;
    QMetaObject::invokeMethod(
        control, [&result, &read] { result = read(); }, Qt::BlockingQueuedConnection);
    return result ? std::move(*result) : T{};
}

}  // namespace tamsor::toolkit
