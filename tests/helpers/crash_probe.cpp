// A program that faults on purpose, for the crash handler's tests. In report-only
// mode it writes the report it would show into the file named by
// CRASH_PROBE_OUT instead of showing a window.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/crash_handler.h"

namespace {

class FileMessageBoxes : public tamsor::platform::MessageBoxes {
public:
    explicit FileMessageBoxes(std::string path) : path_(std::move(path)) {}
    void Show(const std::string& title, const std::string& text,
              tamsor::platform::MessageIcon) override {
        std::ofstream(path_, std::ios::binary) << title << '\n' << text;
    }

private:
    std::string path_;
};

// A real invalid store, kept from the undefined-behaviour and thread checkers
// so that the sanitizer builds fault the same way as the others instead of
// stopping first. The address is read from a volatile: an optimiser that sees
// a store through a constant null may drop the call as unreachable.
volatile std::uintptr_t invalidAddress = 0;

__attribute__((no_sanitize("undefined", "thread"), noinline)) void StoreThroughNull() {
    *reinterpret_cast<volatile int*>(invalidAddress) = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* report = std::getenv(tamsor::app::kCrashReportVariable)) {
        const char* out = std::getenv("CRASH_PROBE_OUT");
        FileMessageBoxes boxes(out != nullptr ? out : "/dev/null");
        return tamsor::app::ShowCrashReport(report, boxes);
    }
    const char* tmp = std::getenv("TMPDIR");
    tamsor::app::InstallCrashHandler("/proc/self/exe", tmp != nullptr ? tmp : "/tmp");
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "segv") {
        StoreThroughNull();
    } else if (mode == "throw") {
        throw std::runtime_error("deliberate fault");
    } else if (mode == "thread-throw") {
        std::thread([] { throw std::runtime_error("fault on a worker"); }).join();
    } else if (mode == "abort") {
        std::abort();
    }
    return 0;
}
