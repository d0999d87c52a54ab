#pragma once
// A session bus of the test program's own (dbus-daemon) with a fake tray host on
// it (python-dbusmock with the StatusNotifierWatcher template beside this file),
// for the life of the test program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace tamsor::testing {

class PrivateSessionBus {
public:
    ~PrivateSessionBus() {
        for (pid_t pid : {watcher_, daemon_}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }

    // False when dbus-daemon or python-dbusmock is missing or does not come up.
    bool Start(const std::string& watcherTemplate) {
        // The daemon stays our child (--nofork), so that it can be ended and reaped.
        int out[2];
        if (pipe(out) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const char* daemonArgv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1",
                                    nullptr};
        const int spawned = posix_spawnp(&daemon_, daemonArgv[0], &actions, nullptr,
                                         const_cast<char**>(daemonArgv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            daemon_ = 0;
            return false;
        }
        std::string address;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            address += c;
        }
        close(out[0]);
        if (address.empty()) {
            return false;
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        const char* watcherArgv[] = {"/usr/bin/python3",      "-m",   "dbusmock", "--template",
                                     watcherTemplate.c_str(), nullptr};
        // Its log of every call stays out of the test's output.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int started = posix_spawn(&watcher_, watcherArgv[0], &quiet, nullptr,
                                        const_cast<char**>(watcherArgv), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (started != 0) {
            watcher_ = 0;
            return false;
        }
        // Up once its name is on the bus; a generous bound for a busy machine.
        for (int i = 0; i < 800; ++i) {
            if (HasOwner("org.kde.StatusNotifierWatcher")) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

private:
    static bool HasOwner(const std::string& name) {
        const std::string command =
            "gdbus call --session --dest org.freedesktop.DBus --object-path / --method "
            "org.freedesktop.DBus.NameHasOwner " +
            name + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return false;
        }
        char buffer[64] = {};
        const bool answered = fgets(buffer, sizeof buffer, pipe) != nullptr;
        pclose(pipe);
        return answered && std::string(buffer).find("true") != std::string::npos;
    }

    pid_t daemon_ = 0;
    pid_t watcher_ = 0;
};

}  // namespace tamsor::testing
