#pragma once
// Worker threads with stop tokens.
//
// A worker is never killed from outside: stopping it is a request that the worker
// observes. Control writes made on a stopped worker are dropped (window_thread.h),
// and its HTTP transfers abort. Workers are owned by one `Workers` object, which
// stops and collects every one of them when it is destroyed; until then a stopped
// worker may still be finishing in the background.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace tamsor::toolkit {

class WorkerHandle {
public:
    WorkerHandle() = default;

    // False for an empty handle and once the worker's body has returned.
    bool Running() const;
    void RequestStop();
    bool StopRequested() const;

private:
    friend class Workers;
    struct State {
        std::stop_source stop;
        std::atomic<bool> done{false};
    };
    explicit WorkerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

class Workers {
public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers();

    // Starts `body` on a new thread. The body can read its stop token through
    // CurrentStopToken().
    WorkerHandle Start(std::function<void()> body);

    // Requests a stop of every worker.
    void StopAll();

    // Waits until every worker has returned, at most `bound`; on the window thread
    // the window events keep flowing, so a worker waiting for the window thread can
    // finish. Returns whether all have returned.
    bool WaitAll(std::chrono::milliseconds bound);

    size_t RunningCount() const;

private:
    void CollectFinished();

    struct Entry {
        std::shared_ptr<WorkerHandle::State> state;
        std::thread thread;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace tamsor::toolkit
