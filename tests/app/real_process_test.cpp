// The real program in separate processes: a second copy is refused while the
// first runs, and may start once the first has ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/wait.h"

namespace tamsor::app {
namespace {

class RealProgram {
public:
    RealProgram(const std::string& tempDir, const std::string& name) : log_(tempDir + "/" + name) {
        pid_ = fork();
        if (pid_ == 0) {
            setenv("TMPDIR", tempDir.c_str(), 1);
            setenv("HOME", tempDir.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("TAMSOR_DIALER", "simulated", 1);
            setenv("TAMSOR_ADAPTERS", "simulated", 1);
            setenv("TAMSOR_MESSAGE_BOXES", "stderr", 1);
            // Nothing answers here: the program starts offline.
            setenv("TAMSOR_ONLINE_PROBE_URL", "http://127.0.0.1:9/", 1);
            // Without a display the program says once that the Enter trigger is
            // off, right after the guard has let it run: the sign that it is up.
            unsetenv("DISPLAY");
            if (freopen(log_.c_str(), "w", stderr) == nullptr) {
                _exit(126);
            }
            execl(TAMSOR_PATH, TAMSOR_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~RealProgram() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    std::string Log() const {
        std::ifstream file(log_, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    bool IsUp() const { return Log().find("Enter key trigger is off") != std::string::npos; }
    bool Running() {
        if (exited_) {
            return false;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        return true;
    }
    int ExitCode() const { return exitCode_; }
    void Stop() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        exited_ = true;
    }

private:
    std::string log_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
};

TEST(RealProcessTest, SecondCopyIsRefusedAndTheFirstIsUntouched) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string temp = dir.path().toStdString();
    RealProgram first(temp, "first.log");
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return first.IsUp() || !first.Running(); }));
    ASSERT_TRUE(first.Running()) << first.Log();

    RealProgram second(temp, "second.log");
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return !second.Running(); }));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_NE(second.Log().find("友情提醒: 程序已运行，请勿重复打开！"), std::string::npos)
        << second.Log();
    EXPECT_FALSE(second.IsUp());
    EXPECT_TRUE(first.Running());

    // Once the first copy has ended, even abruptly, a new one starts.
    first.Stop();
    RealProgram third(temp, "third.log");
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return third.IsUp() || !third.Running(); }));
    EXPECT_TRUE(third.Running()) << third.Log();
}

}  // namespace
}  // namespace tamsor::app
