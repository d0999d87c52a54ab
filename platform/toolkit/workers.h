#pragma once
// Worker threads with stop tokens.
//
// A worker is never killed from outside: stopping it is a request that the worker
// observes. Control writes made on a stopped worker are dropped (window_thread.h),
// its waits for the window thread and its PumpingWait end, and its HTTP transfers
// abort. So a stopped worker returns soon, and whoever owns what it uses stops
// and joins it before those things die: nothing is detached or left behind.
// Workers are owned by one `Workers` object, which stops and joins every one of
// them when it is destroyed.
#include <chrono>
#include <condition_variable>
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
    // Requests the stop and waits until the body has returned and its captures
    // are destroyed. Safe on the window thread (the worker's waits for it end on
    // the stop); never call it on the worker itself.
    void StopAndJoin();

private:
    friend class Workers;
    struct State {
        std::stop_source stop;
        mutable std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };
    explicit WorkerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// A worker handle that one thread replaces while another reads or stops it (the
// sign-in slot: a click or the Enter trigger's worker starts a sign-in while the
// close control stops the one in flight).
class WorkerSlot {
public:
    WorkerSlot& operator=(WorkerHandle handle);
    WorkerHandle Get() const;
    bool Running() const;
    void RequestStop();
    bool StopRequested() const;

private:
    mutable std::mutex mutex_;
    WorkerHandle handle_;
};

class Workers {
public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    // Stops and joins every worker.
    ~Workers();

    // Starts `body` on a new thread. The body can read its stop token through
    // CurrentStopToken().
    WorkerHandle Start(std::function<void()> body);

    // Requests a stop of every worker.
    void StopAll();

    // Stops every worker and joins it, also those started meanwhile. The window
    // events are not served: nothing runs inside this call but the workers' ends.
    void StopAndJoinAll();

    // Waits until every worker has returned, at most `bound`, without stopping
    // them; on the window thread the window events keep flowing, so a worker
    // waiting for the window thread can finish. Returns whether all have returned.
    bool WaitAll(std::chrono::milliseconds bound);

    size_t RunningCount() const;

private:
    struct Entry {
        std::shared_ptr<WorkerHandle::State> state;
        std::jthread thread;
    };
    void Finished();
    void CollectFinished();
    size_t RunningCountLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<Entry> entries_;
    // Window-thread WaitAll calls in progress: a finished worker wakes them.
    int windowWaiters_ = 0;
    bool closing_ = false;
};

}  // namespace tamsor::toolkit
