// The crash handler, with real faults in a child process: the child ends and a
// fresh copy of it, in report-only mode, reports the fault.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>

#include "app/crash_handler.h"
#include "platform/system/simulated_system.h"
#include "tests/support/wait.h"

namespace tamsor::app {
namespace {

// One fault for the probe program to commit: the mode is its only argument, and the case names the
// signal and a text the report must hold.
struct CrashCase {
    std::string mode;
    int signal;            // the child's end, as the shell sees it: 128 + signal
    std::string expected;  // in the report's text
};

class CrashHandlerTest : public ::testing::TestWithParam<CrashCase> {};

// Reads the whole file byte for byte; a file that cannot be opened yields an empty string, so the
// wait below can start before the report exists.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_P(CrashHandlerTest, FaultEndsInAReportTitledWithTheCrashText) {
    const CrashCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string out = dir.path().toStdString() + "/report.txt";
    const std::string probe = CRASH_PROBE_PATH;
    // The child points TMPDIR into the temporary folder, names the report file through
    // CRASH_PROBE_OUT, then becomes the probe; execl returns only on failure, and _exit(127) then
    // ends the child without the test process's exit handlers.
    const pid_t child = fork();
    if (child == 0) {
        setenv("TMPDIR", dir.path().toUtf8().constData(), 1);
        setenv("CRASH_PROBE_OUT", out.c_str(), 1);
        execl(probe.c_str(), probe.c_str(), c.mode.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The probe must end by a normal exit, not by the signal itself: 128 plus the signal, e.g. 139
    // for SIGSEGV (11) on Linux.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    // The report may be written after the child has ended, so wait until a first full line has
    // arrived.
    ASSERT_TRUE(
        tamsor::testing::WaitUntil([&] { return ReadAll(out).find('\n') != std::string::npos; }));
    const std::string report = ReadAll(out);
    EXPECT_EQ(report.substr(0, report.find('\n')), "程序异常：");
    EXPECT_NE(report.find(c.expected), std::string::npos) << report;
}

// An uncaught exception, on the main thread or a worker, goes to std::terminate, which aborts,
// hence SIGABRT for both throw cases.
INSTANTIATE_TEST_SUITE_P(Faults, CrashHandlerTest,
                         ::testing::Values(CrashCase{"segv", SIGSEGV, "SIGSEGV"},
                                           CrashCase{"abort", SIGABRT, "SIGABRT"},
                                           CrashCase{"throw", SIGABRT, "deliberate fault"},
                                           CrashCase{"thread-throw", SIGABRT, "fault on a worker"}),
                         [](const auto& test) {
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphenated mode is renamed.
                             return test.param.mode == "thread-throw" ? std::string("threadThrow")
                                                                      : test.param.mode;
                         });

TEST(CrashReport, WithoutDetailsShowsTheFallbackText) {
    platform::SimulatedMessageBoxes boxes;
    // A details file that does not exist still gives one error box, with the fallback text, and a
    // result of 0.
    EXPECT_EQ(ShowCrashReport("/nonexistent/details.txt", boxes), 0);
    ASSERT_EQ(boxes.All().size(), 1u);
    EXPECT_EQ(boxes.All()[0].title, "程序异常：");
    EXPECT_EQ(boxes.All()[0].text, "程序发生严重错误，无法获取异常信息，程序准备关闭");
    EXPECT_EQ(boxes.All()[0].icon, platform::MessageIcon::Error);
}

}  // namespace
}  // namespace tamsor::app
