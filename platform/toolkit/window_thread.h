#pragma once
// Carrying control access over to the window thread.
//
// Writes from a worker are queued to the window thread; Qt keeps one posted-event
// queue per thread, so the writes of one worker arrive in the order written, across
// controls. A write made by a worker whose stop was requested is dropped, also when
// it was queued before the request and has not run yet. Reads from a worker block
// until the window thread answers; the window thread answers them from inside its
// event loop, including the nested loops of PumpingWait.
//
// Every queued write and read is delivered to its control: Qt drops it with the
// control, so it never runs on a control that has gone. What this cannot guard is
// the worker's own call on a control that its window has already deleted; the
// rule that covers it is that a worker's owner stops and joins the worker before
// the controls it uses die (Workers, WorkerHandle::StopAndJoin).
//
// Every wait of a worker for the window thread ends when the worker is stopped,
// so a window thread that stops a worker may join it without serving events.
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

// Runs fn on the window thread and returns once it has run; returns whether it
// ran. On a worker whose stop is requested before fn starts, fn does not run and
// the call returns at once (a stop that comes while fn runs waits for its end).
bool CallOnWindowThread(const std::function<void()>& fn);

// Runs fn on the window thread as an event of `context`, as CallOnWindowThread
// does; fn does not run either when `context` is deleted before it could.
bool CallOnWindowThreadFor(QObject* context, const std::function<void()>& fn);

// Wakes the window thread's event loop (a wait for more events returns).
void WakeWindowThread();

// Makes what wakes the window thread now, on the calling thread. Workers calls it
// before a worker starts, so that the window thread's wake-ups are never first
// made on a worker, whose hand-over of them through Qt ThreadSanitizer cannot see.
void PrepareWindowThreadWakeUps();

// Applies a write to a control now (window thread) or queued (worker).
void ApplyWrite(QObject* control, std::function<void()> write);

// Queues fn to run on the window thread as an event of `context`, after all the
// work queued before it from any thread, the window thread included (which also
// queues rather than runs at once). fn is dropped when `context` is gone by then;
// the caller's stop token plays no part.
void PostToWindowThread(QObject* context, std::function<void()> fn);

// Runs a read on the window thread and returns its value; a default value when
// the calling worker is stopped or the control went before the read ran.
template <class T>
T ApplyRead(QObject* control, const std::function<T()>& read) {
    if (IsWindowThread()) {
        return read();
    }
    std::optional<T> result;
    CallOnWindowThreadFor(control, [&result, &read] { result = read(); });
    return result ? std::move(*result) : T{};
}

}  // namespace tamsor::toolkit
