/*
 * Runs a program from an argument vector and a merged environment, then waits for it against a
 * deadline and a stop token. RunChild builds null-terminated pointer arrays from string copies and
 * spawns the child into a new process group with stdin from /dev/null. WaitForEnd only watches and
 * never reaps, so the group can still be killed by the child's pid; Reaped then collects the
 * status once and turns it into a ChildOutcome.
 */
#include "platform/system/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace tamsor::platform {

namespace {

// How often a wait looks at the caller's stop token.
constexpr int kStopCheckMs = 50;

// Copies every inherited "NAME=value" entry except those whose name is in `added`, then appends
// each added pair. An inherited "A=0" with an added {"A","1"} gives "A=1" at the end; a name given
// twice in `added` is appended twice.
std::vector<std::string> EnvironmentWith(
    const std::vector<std::pair<std::string, std::string>>& added) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : added) {
            // Matching the name plus "=" at position 0 keeps "AB=..." when only "A" is added.
            replaced = replaced || text.rfind(name + "=", 0) == 0;
        }
        if (!replaced) {
            result.push_back(text);
        }
    }
    for (const auto& [name, value] : added) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// The pointers aim into the buffers of `texts`, so `texts` must stay alive and unchanged until the
// spawn has used them; the final nullptr ends the array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

ChildOutcome Reaped(pid_t pid, ChildOutcome::Kind kindIfKilled, bool killed) {
    int status = 0;
    // Retries after an interrupting signal, so the child is not left unreaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A killed child died of the SIGKILL sent by RunChild, so the caller's reason is reported
    // instead of its status.
    if (killed) {
        return {kindIfKilled, SIGKILL, {}};
    }
    if (WIFSIGNALED(status)) {
        return {ChildOutcome::Kind::Signalled, WTERMSIG(status), {}};
    }
    return {ChildOutcome::Kind::Exited, WEXITSTATUS(status), {}};
}

// Waits until the child has ended (true) or the time is up or the stop came
// (false); the child is not reaped here.
bool WaitForEnd(pid_t pid, std::chrono::milliseconds timeout, const std::stop_token& stop) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool ended = false;
    while (!ended && !stop.stop_requested()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        // Each wait lasts at most 50 ms so that a stop is seen quickly: a 120 ms timeout waits 50,
        // 50, then 20 ms.
        const int slice = static_cast<int>(std::min<long long>(left.count(), kStopCheckMs));
        if (pidfd >= 0) {
            pollfd entry{pidfd, POLLIN, 0};
            // A pidfd turns readable once the process has ended; a poll timeout or error leaves
            // `ended` false and the loop goes on.
            ended = ::poll(&entry, 1, slice) > 0;
        } else {
            // Without pidfd (an old kernel): look without reaping, then sleep.
            siginfo_t info{};
            ended =
                ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid;
            if (!ended) {
                ::usleep(static_cast<useconds_t>(slice) * 1000U);
            }
        }
    }
    if (pidfd >= 0) {
        ::close(pidfd);
    }
    return ended;
}

}  // namespace

ChildOutcome RunChild(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      std::chrono::milliseconds timeout, std::stop_token stop) {
    if (argv.empty() || argv.front().empty()) {
        return {ChildOutcome::Kind::NotStarted, 0, "no program given"};
    }
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = EnvironmentWith(environment);
    std::vector<char*> argumentPointers = Pointers(arguments);
    std::vector<char*> variablePointers = Pointers(variables);

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_init(&actions);
    // A group of its own, so that a time-out also ends whatever it started; and
    // the default signal handling, whatever this process has set.
    sigset_t defaults;
    ::sigfillset(&defaults);
    sigset_t none;
    ::sigemptyset(&none);
    ::posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, arguments.front().c_str(), &actions, &attributes,
                                       argumentPointers.data(), variablePointers.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        // posix_spawnp returns the error number itself rather than setting errno; it is kept as
        // `code`.
        return {ChildOutcome::Kind::NotStarted, spawned, std::strerror(spawned)};
    }

    if (WaitForEnd(pid, timeout, stop)) {
        return Reaped(pid, ChildOutcome::Kind::Exited, false);
    }
    // Checked again because the loop may have ended on its deadline instead; when both hold,
    // Stopped wins.
    const ChildOutcome::Kind why =
        stop.stop_requested() ? ChildOutcome::Kind::Stopped : ChildOutcome::Kind::TimedOut;
    ::kill(-pid, SIGKILL);
    return Reaped(pid, why, true);
}

}  // namespace tamsor::platform
