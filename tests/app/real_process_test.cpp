// The real program in separate processes: a second copy is refused while the
// first runs, and may start once the first has ended. The copies started here
// live apart from whatever else runs on the machine (the user's own copy, other
// test runs): a single-instance scope, a temporary folder and a port of their own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/wait.h"

namespace tamsor::app {
namespace {

// A loopback port that this test holds bound but never listens on: a connection
// to it is refused at once, and nothing else can take it meanwhile.
class RefusingPort {
public:
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~RefusingPort() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// How a copy is started: in the tests' own world, or as the user's copy would be.
enum class Scope { OfThisTest, UsersOwn };

class RealProgram {
public:
    RealProgram(const std::string& tempDir, const std::string& name, int refusingPort,
                Scope scope = Scope::OfThisTest)
        : log_(tempDir + "/" + name) {
        // One scope per test process: the copies of one test meet each other only.
        const std::string instanceScope = "real-process-test-" + std::to_string(::getpid());
        const std::string probeUrl = "http://127.0.0.1:" + std::to_string(refusingPort) + "/";
        pid_ = fork();
        if (pid_ == 0) {
            if (scope == Scope::OfThisTest) {
                setenv("TAMSOR_INSTANCE_SCOPE", instanceScope.c_str(), 1);
            } else {
                unsetenv("TAMSOR_INSTANCE_SCOPE");
            }
            setenv("TMPDIR", tempDir.c_str(), 1);
            setenv("TAMSOR_SETTINGS_DIR", tempDir.c_str(), 1);
            setenv("HOME", tempDir.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("TAMSOR_DIALER", "simulated", 1);
            setenv("TAMSOR_ADAPTERS", "simulated", 1);
            setenv("TAMSOR_MESSAGE_BOXES", "stderr", 1);
            // Nothing answers here: the program starts offline.
            setenv("TAMSOR_ONLINE_PROBE_URL", probeUrl.c_str(), 1);
            // Without an X display the program says once that Enter works in its
            // sign-in window only, right after the guard has let it run: the
            // sign that it is up.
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
    bool IsUp() const {
        return Log().find("Enter signs in from the sign-in window only") != std::string::npos;
    }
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

// Runs the copies of one test: the first is up, a second is refused, and a
// third starts once the first has ended, even abruptly.
void SecondIsRefusedUntilTheFirstEnds(const std::string& temp, int port) {
    RealProgram first(temp, "first.log", port);
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return first.IsUp() || !first.Running(); }));
    ASSERT_TRUE(first.Running()) << first.Log();

    RealProgram second(temp, "second.log", port);
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return !second.Running(); }));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_NE(second.Log().find("友情提醒: 程序已运行，请勿重复打开！"), std::string::npos)
        << second.Log();
    EXPECT_FALSE(second.IsUp());
    EXPECT_TRUE(first.Running());

    first.Stop();
    RealProgram third(temp, "third.log", port);
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return third.IsUp() || !third.Running(); }));
    EXPECT_TRUE(third.Running()) << third.Log();
}

TEST(RealProcessTest, SecondCopyIsRefusedAndTheFirstIsUntouched) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RefusingPort port;
    ASSERT_NE(port.Port(), 0);
    SecondIsRefusedUntilTheFirstEnds(dir.path().toStdString(), port.Port());
}

// A copy of the user's own holds the program's real guard (started here, or
// already running on the machine, when this one is refused): the test's copies
// do not meet it.
TEST(RealProcessTest, TestCopiesRunBesideTheUsersOwnCopy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RefusingPort port;
    ASSERT_NE(port.Port(), 0);
    const std::string temp = dir.path().toStdString();
    RealProgram users(temp, "users.log", port.Port(), Scope::UsersOwn);
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return users.IsUp() || !users.Running(); }))
        << users.Log();

    SecondIsRefusedUntilTheFirstEnds(temp, port.Port());
    if (users.IsUp()) {
        EXPECT_TRUE(users.Running()) << users.Log();
    }
}

}  // namespace
}  // namespace tamsor::app
