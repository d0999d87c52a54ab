/*
 * Turns fatal signals and std::terminate into a details file and a detached reporter process.
 * InstallCrashHandler fills the process-wide PreparedReport with the reporter path, a pid-based
 * details path and an environment carrying the report variable. It then installs OnFatalSignal for
 * five signals and OnTerminate. Both handlers write the details file and call StartReporterAndEnd,
 * which double-forks, execs the reporter and ends with the given exit code. ShowCrashReport is the
 * reporter's side: it reads the file, shows it in an error box and deletes it.
 */
#include "app/crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

namespace tamsor::app {

namespace {

// Everything the signal handler needs is prepared at installation, so that the
// handler itself only writes, forks and execs.
struct PreparedReport {
    std::string reporter;
    std::string detailsPath;
    std::string variable;  // "TAMSOR_CRASH_REPORT=<detailsPath>"
    // Null-terminated envp for execve. Apart from the last two entries, its pointers point into
    // environ's strings as they were at installation.
    std::vector<char*> environment;
    bool installed = false;
};

// The handler of an asynchronous fault can reach nothing but process-wide state.
PreparedReport prepared;  // NOLINT: read by the signal handler

// Loops because write may accept fewer bytes than asked; an error or a zero-byte write just stops.
void WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void WriteText(int fd, const char* text) {
    WriteAll(fd, text, strlen(text));
}

// Formats without printf or std::to_string so it stays usable in the handler. Digits are collected
// least-significant first and written back in reverse: -305 collects "503", then writes "-", "3",
// "0", "5".
void WriteNumber(int fd, long value) {
    char digits[24];
    size_t n = 0;
    unsigned long magnitude =
        value < 0 ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 && n < sizeof digits);
    if (value < 0) {
        WriteAll(fd, "-", 1);
    }
    while (n > 0) {
        WriteAll(fd, &digits[--n], 1);
    }
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV (段错误，非法内存访问)";
        case SIGABRT:
            return "SIGABRT (程序中止)";
        case SIGFPE:
            return "SIGFPE (算术错误)";
        case SIGILL:
            return "SIGILL (非法指令)";
        case SIGBUS:
            return "SIGBUS (总线错误)";
        default:
            // Only the five installed signals reach the handler; any other number gets an empty
            // name.
            return "";
    }
}

// Starts the reporter and ends this process.
[[noreturn]] void StartReporterAndEnd(int exitCode) {
    // The parent waits only for the middle child, which exits right after its own fork; the
    // reporter itself is never waited for here.
    const pid_t child = fork();
    if (child == 0) {
        // A second fork detaches the reporter, so it outlives this process
        // without becoming its zombie.
        if (fork() == 0) {
            char* arguments[] = {prepared.reporter.data(), nullptr};
            // If execve fails, the grandchild falls through to _exit(0) like the middle child.
            execve(prepared.reporter.c_str(), arguments, prepared.environment.data());
        }
        _exit(0);
    }
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
    // _exit skips atexit handlers and stdio flushing, which are not async-signal-safe.
    _exit(exitCode);
}

int OpenDetails() {
    // O_TRUNC replaces an earlier file at the path, O_NOFOLLOW refuses a symbolic link there, and
    // mode 0600 limits a new file to its owner.
    return open(prepared.detailsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                0600);
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    // A fault inside the handler ends the process with the default action.
    struct sigaction restore {};
    restore.sa_handler = SIG_DFL;
    sigaction(signal, &restore, nullptr);
    const int fd = OpenDetails();
    if (fd >= 0) {
        WriteText(fd, "信号 ");
        WriteNumber(fd, signal);
        WriteText(fd, " ");
        WriteText(fd, SignalName(signal));
        // si_addr is meaningful only for SIGSEGV and SIGBUS, so other signals omit the address
        // line.
        if (info != nullptr && (signal == SIGSEGV || signal == SIGBUS)) {
            WriteText(fd, "\n地址 ");
            WriteNumber(fd, static_cast<long>(reinterpret_cast<uintptr_t>(info->si_addr)));
        }
        WriteText(fd, "\n进程 ");
        WriteNumber(fd, getpid());
        WriteText(fd, "\n");
        close(fd);
    }
    // Follows the shell convention of 128 plus the signal number, e.g. 139 for SIGSEGV (11).
    StartReporterAndEnd(128 + signal);
}

void OnTerminate() {
    const int fd = OpenDetails();
    if (fd >= 0) {
        // Unlike the signal path, this one builds a std::string, since std::terminate is reached
        // as an ordinary call.
        std::string details = "未处理的异常";
        // Rethrowing is the portable way to reach the exception's message. With no active
        // exception, only the base text is written.
        if (std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& error) {
                details += "：";
                details += error.what();
            } catch (...) {
                details += "：未知类型";
            }
        }
        details += "\n";
        WriteAll(fd, details.data(), details.size());
        close(fd);
    }
    // 134 is 128 + 6, the status a SIGABRT ending gives.
    StartReporterAndEnd(134);
}

}  // namespace

void InstallCrashHandler(const std::string& reporter, const std::string& reportDir) {
    prepared.reporter = reporter;
    // E.g. reportDir "/tmp" and pid 4242 give "/tmp/tamsor-crash-4242.txt".
    prepared.detailsPath = reportDir + "/tamsor-crash-" + std::to_string(getpid()) + ".txt";
    prepared.variable = std::string(kCrashReportVariable) + "=" + prepared.detailsPath;
    prepared.environment.clear();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        // Drops every inherited entry that begins with the variable's name, so the reporter sees
        // only the value appended below. The prefix test also drops longer names that start with
        // the same text.
        if (std::strncmp(*entry, kCrashReportVariable, std::strlen(kCrashReportVariable)) != 0) {
            prepared.environment.push_back(*entry);
        }
    }
    prepared.environment.push_back(prepared.variable.data());
    prepared.environment.push_back(nullptr);
    // A stale file from an earlier process with the same id must not be reported.
    unlink(prepared.detailsPath.c_str());

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO makes the kernel pass siginfo_t, which OnFatalSignal reads for the fault address.
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) {
        sigaction(signal, &action, nullptr);
    }
    std::set_terminate(OnTerminate);
    prepared.installed = true;
}

int ShowCrashReport(const std::string& detailsPath, platform::MessageBoxes& boxes) {
    std::string details;
    if (std::ifstream file(detailsPath, std::ios::binary); file) {
        details.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Trailing line ends are trimmed. A missing or unreadable file leaves details empty, which
    // brings the fallback text.
    while (!details.empty() && (details.back() == '\n' || details.back() == '\r')) {
        details.pop_back();
    }
    boxes.Show(kCrashTitle, details.empty() ? kCrashFallbackText : details,
               platform::MessageIcon::Error);
    // The details file is deleted after Show, and the exit code is always 0.
    unlink(detailsPath.c_str());
    return 0;
}

}  // namespace tamsor::app
