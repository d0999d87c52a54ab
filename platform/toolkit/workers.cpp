/*
 * Runs worker threads, each paired with a shared State (stop source, mutex, condition variable,
 * done flag) that both its WorkerHandle copies and its Workers entry point to, so either side can
 * stop it or wait for it. Start records the entry under the Workers mutex; the thread installs its
 * stop token as this thread's current one, runs the body, drops its captures, marks done and then
 * calls Finished to wake whoever waits on the Workers as a whole. CollectFinished joins and
 * removes finished entries at each Start and after each WaitAll, and StopAndJoinAll sets closing_
 * so that later Starts begin already stopped.
 */
#include "platform/toolkit/workers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

bool WorkerHandle::Running() const {
    // An empty (default-made) handle has no state and so reports no running worker.
    if (!state_) {
        return false;
    }
    std::lock_guard lock(state_->mutex);
    return !state_->done;
}

void WorkerHandle::RequestStop() {
    if (state_) {
        state_->stop.request_stop();
    }
}

bool WorkerHandle::StopRequested() const {
    return state_ && state_->stop.stop_requested();
}

void WorkerHandle::StopAndJoin() {
    if (!state_) {
        return;
    }
    state_->stop.request_stop();
    std::unique_lock lock(state_->mutex);
    // Waits on the done flag rather than joining: the thread itself stays owned by Workers and is
    // joined there. The predicate also covers a worker that was already done before the wait
    // began.
    state_->finished.wait(lock, [this] { return state_->done; });
}

WorkerSlot& WorkerSlot::operator=(WorkerHandle handle) {
    std::lock_guard lock(mutex_);
    handle_ = std::move(handle);
    return *this;
}

// Returns a copy so callers act on it outside the slot's lock; the copy shares the State, so the
// worker stays reachable even if the slot is replaced meanwhile.
WorkerHandle WorkerSlot::Get() const {
    std::lock_guard lock(mutex_);
    return handle_;
}

bool WorkerSlot::Running() const {
    return Get().Running();
}

void WorkerSlot::RequestStop() {
    Get().RequestStop();
}

bool WorkerSlot::StopRequested() const {
    return Get().StopRequested();
}

Workers::~Workers() {
    StopAndJoinAll();
}

WorkerHandle Workers::Start(std::function<void()> body) {
    CollectFinished();
    PrepareWindowThreadWakeUps();
    auto state = std::make_shared<WorkerHandle::State>();
    std::lock_guard lock(mutex_);
    // Read under mutex_, the same lock under which StopAndJoinAll sets closing_, so a Start either
    // lands in the entries that call will take or begins stopped.
    if (closing_) {
        // Started while the owner is going away: it starts stopped.
        state->stop.request_stop();
    }
    // The lambda captures this; the destructor's StopAndJoinAll joins every thread, so the Workers
    // object outlives each one.
    std::jthread thread([this, state, body = std::move(body)]() mutable {
        SetCurrentStopToken(state->stop.get_token());
        body();
        // The captures go before the worker counts as finished, so nothing they
        // hold outlives a join.
        body = nullptr;
        {
            std::lock_guard stateLock(state->mutex);
            // Set under the state mutex so Running, StopAndJoin and CollectFinished read it
            // consistently.
            state->done = true;
        }
        state->finished.notify_all();
        // Called after done is set, so a waiter woken here sees the lower running count. It locks
        // mutex_, which is why no one may join a thread while holding that mutex.
        Finished();
    });
    entries_.push_back(Entry{state, std::move(thread)});
    return WorkerHandle(state);
}

void Workers::Finished() {
    std::lock_guard lock(mutex_);
    finished_.notify_all();
    if (windowWaiters_ > 0) {
        // Wakes a WaitAll that serves the window events.
        WakeWindowThread();
    }
}

void Workers::StopAll() {
    std::lock_guard lock(mutex_);
    for (Entry& entry : entries_) {
        entry.state->stop.request_stop();
    }
}

// Loops because a body may call Start while the joins run; those later entries begin stopped
// (closing_) and are joined on the next pass. Joins happen outside mutex_, since each finishing
// worker locks it in Finished.
void Workers::StopAndJoinAll() {
    for (;;) {
        std::vector<Entry> entries;
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            entries.swap(entries_);
        }
        if (entries.empty()) {
            return;
        }
        for (Entry& entry : entries) {
            entry.state->stop.request_stop();
        }
        for (Entry& entry : entries) {
            entry.thread.join();
        }
    }
}

// The caller holds mutex_; each state mutex is taken inside it. A worker releases its state mutex
// before Finished takes mutex_, so the two locks are never taken in the opposite order.
size_t Workers::RunningCountLocked() const {
    size_t running = 0;
    for (const Entry& entry : entries_) {
        std::lock_guard stateLock(entry.state->mutex);
        running += entry.state->done ? 0 : 1;
    }
    return running;
}

size_t Workers::RunningCount() const {
    std::lock_guard lock(mutex_);
    return RunningCountLocked();
}

bool Workers::WaitAll(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock lock(mutex_);
    // IsWindowThread is also true when no application exists, so that case is sent to the plain
    // condition-variable wait here.
    if (!IsWindowThread() || QCoreApplication::instance() == nullptr) {
        const bool all =
            finished_.wait_until(lock, deadline, [this] { return RunningCountLocked() == 0; });
        lock.unlock();
        CollectFinished();
        return all;
    }
    // On the window thread: serve events until the last worker's wake-up or
    // the bound's timer arrives.
    ++windowWaiters_;
    // Makes processEvents return at the deadline even when no event arrives.
    QTimer bell;
    bell.setSingleShot(true);
    bell.setTimerType(Qt::PreciseTimer);
    bool all = RunningCountLocked() == 0;
    while (!all) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            break;
        }
        if (!bell.isActive()) {
            // Rounded up so the timer never fires before the deadline: 0.3 ms left gives 1 ms, not
            // a zero-length timer that would spin.
            bell.start(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
        }
        // Released while events are served, so a finishing worker's Finished can take the lock and
        // wake this loop.
        lock.unlock();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        lock.lock();
        all = RunningCountLocked() == 0;
    }
    --windowWaiters_;
    lock.unlock();
    CollectFinished();
    return all;
}

void Workers::CollectFinished() {
    std::vector<std::jthread> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            std::unique_lock stateLock(it->state->mutex);
            if (it->state->done) {
                // Unlocked before the erase, which may destroy the last owner of the State and
                // with it the mutex.
                stateLock.unlock();
                finished.push_back(std::move(it->thread));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Joined outside the lock; a done thread still has to run Finished, which takes mutex_.
    for (std::jthread& thread : finished) {
        thread.join();
    }
}

}  // namespace tamsor::toolkit
