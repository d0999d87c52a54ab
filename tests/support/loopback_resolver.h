#pragma once
// Name lookups of this process through a name server on 127.0.0.1 (a
// LoopbackDnsResponder): in a mount namespace of its own, /etc/resolv.conf names
// that server and /etc/hosts only localhost, for this process and its children
// alone. Call inside a network namespace of the caller's own, before any thread
// starts (a thread of many cannot enter a mount namespace); loopback must be up.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace tamsor::testing {

// Returns why it could not, empty once the lookups go to 127.0.0.1.
inline std::string ResolveThroughLoopback() {
    if (unshare(CLONE_NEWNS) != 0) {
        return std::string("no mount namespace: ") + std::strerror(errno);
    }
    // Our mounts stay ours: none goes back to the namespace we came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("cannot make our mounts private: ") + std::strerror(errno);
    }
    char folder[] = "/tmp/tamsor-resolver-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return "cannot make a scratch folder";
    }
    const std::string hosts = std::string(folder) + "/hosts";
    const std::string resolver = std::string(folder) + "/resolv.conf";
    std::ofstream(hosts) << "127.0.0.1\tlocalhost\n";
    std::ofstream(resolver) << "nameserver 127.0.0.1\n";
    const bool mounted =
        mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0 &&
        mount(resolver.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    const int error = errno;
    // The mounts hold the files; their names are no longer needed.
    ::unlink(hosts.c_str());
    ::unlink(resolver.c_str());
    ::rmdir(folder);
    if (!mounted) {
        return std::string("cannot mount over /etc/hosts or /etc/resolv.conf: ") +
               std::strerror(error);
    }
    return {};
}

}  // namespace tamsor::testing
