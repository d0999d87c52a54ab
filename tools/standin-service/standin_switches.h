#pragma once
// The switches with which a test makes the stand-in misbehave. Every setter is
// safe from any thread; a request works with a snapshot taken when it arrives.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tamsor::standin {

struct Switches {
    std::chrono::milliseconds delay{0};    // before answering
    int forcedStatus = 0;                  // 0: each endpoint's own status
    bool brokenBody = false;               // a body that is not JSON
    size_t oversizedMiB = 0;               // 0: off; else a body of that many MiB
    bool closeWithoutReply = false;        // reset the connection once the request is read
    std::optional<size_t> breakBodyAfter;  // announce the whole body, send this many bytes, reset
    std::string onlyPath;                  // the switches above apply to this path only; "" = all

    std::map<std::string, std::string> replacedBodies;  // path -> body, always applied
    std::vector<std::pair<std::string, std::string>> extraResponseHeaders;
    std::optional<std::pair<std::string, std::string>> publicIp;  // ip, location

    bool AppliesTo(const std::string& path) const { return onlyPath.empty() || onlyPath == path; }
};

class SwitchBoard {
public:
    Switches Snapshot() const;
    // Changes the switches under the lock.
    template <class Change>
    void Update(Change&& change) {
        std::lock_guard lock(mutex_);
        change(switches_);
    }
    void Reset();

    // Sleeps for `delay` unless the service stops first; false when it stopped.
    bool Sleep(std::chrono::milliseconds delay) const;
    void Stop();
    bool Stopping() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable stopped_;
    Switches switches_;
    bool stopping_ = false;
};

}  // namespace tamsor::standin
