#pragma once
// Network and mount namespaces of the benchmark's own, so that its probes reach
// only addresses it makes: loopback is up, and names are looked up through a
// resolver at 127.0.0.1 (a LoopbackDnsResponder the benchmark starts).
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/loopback_resolver.h"

extern char** environ;

namespace tamsor::bench {

// Runs a program found on PATH with `arguments`, without a shell; its exit code,
// or -1 when it could not run.
inline int RunCommand(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Call first in main, before any thread starts (a mount namespace cannot be
// entered by one thread of many). Returns why it could not, empty once inside.
inline std::string EnterOwnNamespaces() {
    if (unshare(CLONE_NEWNET) != 0) {
        return std::string("network namespaces cannot be made here (root only): ") +
               std::strerror(errno);
    }
    const std::string refused = testing::ResolveThroughLoopback();
    if (!refused.empty()) {
        return refused;
    }
    if (RunCommand({"ip", "link", "set", "lo", "up"}) != 0) {
        return "cannot bring loopback up (ip link set lo up)";
    }
    return {};
}

}  // namespace tamsor::bench
