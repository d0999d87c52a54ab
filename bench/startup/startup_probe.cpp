// Starts one program on the X display and reports what its start cost:
//
//   startup_probe [--idle-seconds S] [--rest-after R] [--log FILE] -- program [arguments...]
//
// prints one line "mapped_ms=<ms> rss_kb=<kB> wakeups_per_s=<n> rested_wakeups_per_s=<n>":
// the time from
// just before the program is started until the X server maps its first
// top-level window (the MapNotify seen on the root window), its resident memory
// once it has gone quiet after that (no CPU time used for half a second), and,
// with S > 0, how often its threads woke up over S seconds after that (voluntary
// and involuntary context switches of every thread); with R > 0 as well, how
// often over S seconds from R seconds after the map on, once a text caret has
// stopped blinking for want of input. The program is killed afterwards. Meant for a display of its
// own, where nothing else maps windows.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kMapLimit = std::chrono::seconds(30);
constexpr auto kQuietStep = std::chrono::milliseconds(100);
constexpr int kQuietSteps = 5;
constexpr auto kQuietLimit = std::chrono::seconds(5);

struct Options {
    double idleSeconds = 0;
    double restAfter = 0;
    std::string log = "/dev/null";
    std::vector<char*> command;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        if (name == "--idle-seconds") {
            options.idleSeconds = std::atof(argv[++i]);
        } else if (name == "--rest-after") {
            options.restAfter = std::atof(argv[++i]);
        } else if (name == "--log") {
            options.log = argv[++i];
        } else {
            return false;
        }
    }
    for (++i; i < argc; ++i) {
        options.command.push_back(argv[i]);
    }
    options.command.push_back(nullptr);
    return options.command.size() > 1;
}

pid_t Spawn(const Options& options) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(options.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execvp(options.command[0], options.command.data());
        _exit(127);
    }
    return pid;
}

// The process id a window says it belongs to, or 0 when it says none.
long WindowPid(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1) {
            pid = *reinterpret_cast<long*>(data);
        }
        XFree(data);
    }
    return pid;
}

// Waits for the first top-level window of `pid` to be mapped; false on a time-out
// or when the program ended first.
bool WaitForMap(Display* display, pid_t pid) {
    const auto deadline = Clock::now() + kMapLimit;
    pollfd connection{XConnectionNumber(display), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect) {
                continue;
            }
            const long owner = WindowPid(display, event.xmap.window);
            if (owner == 0 || owner == pid) {
                return true;
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return false;
        }
        poll(&connection, 1, 50);
    }
    return false;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A "Name:  value" field of a /proc status file, as a number.
long StatusField(const std::string& status, const std::string& name) {
    const size_t at = status.find("\n" + name + ":");
    if (at == std::string::npos) {
        return 0;
    }
    return std::atol(status.c_str() + at + name.size() + 2);
}

// User and system CPU time of the whole process, in clock ticks.
long CpuTicks(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    // Fields 3..13 come first; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 13; ++i) {
        fields >> field;
    }
    fields >> utime >> stime;
    return utime + stime;
}

void WaitUntilQuiet(pid_t pid) {
    const auto deadline = Clock::now() + kQuietLimit;
    long last = CpuTicks(pid);
    int quiet = 0;
    while (quiet < kQuietSteps && Clock::now() < deadline) {
        std::this_thread::sleep_for(kQuietStep);
        const long now = CpuTicks(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

// Context switches of each thread, by thread id.
std::map<std::string, long> Switches(pid_t pid) {
    std::map<std::string, long> counts;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
        return counts;
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string status = ReadFile(tasks + "/" + entry->d_name + "/status");
        counts[entry->d_name] = StatusField(status, "voluntary_ctxt_switches") +
                                StatusField(status, "nonvoluntary_ctxt_switches");
    }
    closedir(dir);
    return counts;
}

double WakeupsPerSecond(pid_t pid, double seconds) {
    const std::map<std::string, long> before = Switches(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    long total = 0;
    for (const auto& [thread, count] : Switches(pid)) {
        const auto earlier = before.find(thread);
        total += count - (earlier == before.end() ? 0 : earlier->second);
    }
    return static_cast<double>(total) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(
            "usage: startup_probe [--idle-seconds S] [--rest-after R] [--log FILE] -- program "
            "[args...]\n",
            stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("startup_probe: no display\n", stderr);
        return 2;
    }
    XSelectInput(display, XDefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t pid = Spawn(options);
    const bool mapped = pid > 0 && WaitForMap(display, pid);
    const auto mappedAt = Clock::now();
    int result = 0;
    if (mapped) {
        WaitUntilQuiet(pid);
        const long rss = StatusField(ReadFile("/proc/" + std::to_string(pid) + "/status"), "VmRSS");
        const double wakeups =
            options.idleSeconds > 0 ? WakeupsPerSecond(pid, options.idleSeconds) : -1;
        double rested = -1;
        if (options.idleSeconds > 0 && options.restAfter > 0) {
            std::this_thread::sleep_until(mappedAt +
                                          std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(options.restAfter)));
            rested = WakeupsPerSecond(pid, options.idleSeconds);
        }
        std::printf("mapped_ms=%.1f rss_kb=%ld wakeups_per_s=%.2f rested_wakeups_per_s=%.2f\n",
                    std::chrono::duration<double, std::milli>(mappedAt - start).count(), rss,
                    wakeups, rested);
    } else {
        std::fprintf(stderr, "startup_probe: %s never mapped a window\n", options.command[0]);
        result = 1;
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(display);
    return result;
}
