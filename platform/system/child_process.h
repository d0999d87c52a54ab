#pragma once
// Running another program without a shell, bounded in time: the command a user
// asks to run after each new public IP.
#include <chrono>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tamsor::platform {

struct ChildOutcome {
    enum class Kind {
        Exited,      // ended by itself; `code` is its exit status
        Signalled,   // ended by a signal of its own; `code` is the signal
        TimedOut,    // still running at the time-out: its process group was killed
        Stopped,     // the caller's stop came first: its process group was killed
        NotStarted,  // could not be started; `error` says why
    };
    Kind kind = Kind::NotStarted;
    int code = 0;
    std::string error;
};

// Runs argv[0] (a path, or a name looked up on PATH) with the arguments that
// follow, exactly as given: no shell sees them. `environment` is added to ours
// (replacing values of the same names). The program runs in a process group of
// its own with standard input from /dev/null; when it has not ended after
// `timeout`, or `stop` is requested, the whole group is killed. Blocks until the
// program has ended: call it on a worker.
ChildOutcome RunChild(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      std::chrono::milliseconds timeout, std::stop_token stop);

}  // namespace tamsor::platform
