/*
 * Runs a test body in a forked child that first gets a network namespace of its own, directly or
 * inside a new user namespace. The child reports over a close-on-exec pipe as one text: "S" and
 * the reason, or "R" and the body's failure lines. The parent reads to end of file, reaps the
 * child and turns the text into a NamespaceRun. The other functions are tools a body uses inside
 * the child.
 */
#include "tests/adapters/network_namespace.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

extern char** environ;

namespace tamsor::testing {

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.flush();
    return static_cast<bool>(file);
}

// A namespace of our own: directly when we may (root), else inside a user
// namespace where we are root of our own, when the kernel allows that.
std::string EnterOwnNetworkNamespace() {
    if (unshare(CLONE_NEWNET) == 0) {
        return {};
    }
    // Kept as text now, because the next calls overwrite errno, and the final error names both
    // failures.
    const std::string direct = std::strerror(errno);
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    // Without privilege, a new user namespace makes us root there, and that is what lets the
    // network namespace be made with it.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        return "unshare(CLONE_NEWNET): " + direct +
               "; unshare(CLONE_NEWUSER | CLONE_NEWNET): " + std::strerror(errno);
    }
    // Root inside, so that programs we start keep their capabilities.
    if (!WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        // The kernel refuses gid_map from an unprivileged writer until setgroups is denied, so the
        // order of the three writes matters.
        return "cannot map our user into the new user namespace";
    }
    return {};
}

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0) {
            return;
        }
        done += static_cast<size_t>(wrote);
    }
}

}  // namespace

NamespaceRun RunInOwnNetworkNamespace(const std::function<void(std::string&)>& body) {
    NamespaceRun run;
    int channel[2];
    // O_CLOEXEC keeps the write end out of programs the body starts. Otherwise they would hold it
    // open, and the parent would not see end of file until they exit.
    if (pipe2(channel, O_CLOEXEC) != 0) {
        run.skipReason = "no pipe";
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string refused = EnterOwnNetworkNamespace();
        std::string report;
        if (!refused.empty()) {
            report = "S" + refused;
        } else {
            std::string failures;
            body(failures);
            report = "R" + failures;
        }
        WriteAll(channel[1], report);
        // _exit skips exit handlers and the stdio buffers copied from the test process. The exit
        // code is always 0, since the outcome travels in the report.
        _exit(0);
    }
    close(channel[1]);
    std::string report;
    char buffer[4096];
    ssize_t got;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0) {
        report.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    // A failed fork ends here too: both write ends are closed, the report is empty, and the run
    // counts as ran with a failure, status 0.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || report.empty()) {
        run.ran = true;
        run.failures =
            "the child in the namespace did not finish (status " + std::to_string(status) + ")";
        return run;
    }
    // Example: "Rlink down\n" gives ran true and failures "link down\n"; "Snot allowed" gives ran
    // false and skipReason "not allowed".
    run.ran = report[0] == 'R';
    (run.ran ? run.failures : run.skipReason) = report.substr(1);
    return run;
}

int RunProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

int InterfaceFlags(const std::string& name) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    const int result = ioctl(fd, SIOCGIFFLAGS, &request);
    close(fd);
    // ifr_flags is a short, so a set top bit would make it negative; the mask keeps flags in
    // 0..65535, leaving -1 for failure.
    return result == 0 ? request.ifr_flags & 0xffff : -1;
}

bool DropAllCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    // Version 3 takes two data words for 64 capability bits. All zero empties the effective,
    // permitted and inheritable sets of the calling thread.
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace tamsor::testing
