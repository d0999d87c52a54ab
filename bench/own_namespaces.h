#pragma once
// Network and mount namespaces of the benchmark's own, so that its probes reach
// only addresses it makes: loopback is up, and /etc/hosts and /etc/resolv.conf
// are replaced, for this process alone, by a hosts file that names localhost and
// a resolver at 127.0.0.1 (a LoopbackDnsResponder the benchmark starts).
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        return std::string("network namespaces cannot be made here (root only): ") +
               std::strerror(errno);
    }
    // Our mounts stay ours: none goes back to the namespace we came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("cannot make our mounts private: ") + std::strerror(errno);
    }
    char folder[] = "/tmp/tamsor-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return "cannot make a scratch folder";
    }
    const std::string hosts = std::string(folder) + "/hosts";
    const std::string resolver = std::string(folder) + "/resolv.conf";
    std::ofstream(hosts) << "127.0.0.1\tlocalhost\n";
    std::ofstream(resolver) << "nameserver 127.0.0.1\n";
    if (mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0 ||
        mount(resolver.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        return std::string("cannot mount over /etc/hosts or /etc/resolv.conf: ") +
               std::strerror(errno);
    }
    // The mounts hold the files; their names are no longer needed.
    ::unlink(hosts.c_str());
    ::unlink(resolver.c_str());
    ::rmdir(folder);
    if (RunCommand({"ip", "link", "set", "lo", "up"}) != 0) {
        return "cannot bring loopback up (ip link set lo up)";
    }
    return {};
}

}  // namespace tamsor::bench
