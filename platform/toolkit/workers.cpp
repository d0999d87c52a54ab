#include "platform/toolkit/workers.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

bool WorkerHandle::Running() const {
    return state_ && !state_->done.load();
}

void WorkerHandle::RequestStop() {
    if (state_) {
        state_->stop.request_stop();
    }
}

bool WorkerHandle::StopRequested() const {
    return state_ && state_->stop.stop_requested();
}

Workers::~Workers() {
    StopAll();
    WaitAll(std::chrono::seconds(30));
    std::lock_guard lock(mutex_);
    for (Entry& entry : entries_) {
        // A worker that did not return in time is left to the process end.
        if (entry.state->done.load()) {
            entry.thread.join();
        } else {
            entry.thread.detach();
        }
    }
}

WorkerHandle Workers::Start(std::function<void()> body) {
    CollectFinished();
    auto state = std::make_shared<WorkerHandle::State>();
    std::thread thread([state, body = std::move(body)] {
        SetCurrentStopToken(state->stop.get_token());
        body();
        state->done.store(true);
    });
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{state, std::move(thread)});
    return WorkerHandle(state);
}

void Workers::StopAll() {
    std::lock_guard lock(mutex_);
    for (Entry& entry : entries_) {
        entry.state->stop.request_stop();
    }
}

size_t Workers::RunningCount() const {
    std::lock_guard lock(mutex_);
    size_t running = 0;
    for (const Entry& entry : entries_) {
        running += entry.state->done.load() ? 0 : 1;
    }
    return running;
}

bool Workers::WaitAll(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const bool pump = IsWindowThread() && QCoreApplication::instance() != nullptr;
    while (RunningCount() > 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (pump) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    CollectFinished();
    return true;
}

void Workers::CollectFinished() {
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->state->done.load()) {
                finished.push_back(std::move(it->thread));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& thread : finished) {
        thread.join();
    }
}

}  // namespace tamsor::toolkit
