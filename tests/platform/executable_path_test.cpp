// The executable path of a real running process while its file is replaced
// under it, the way a package upgrade replaces an installed program.
#include "platform/system/executable_path.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/wait.h"

namespace tamsor::platform {
namespace {

namespace fs = std::filesystem;

// A copy of sleep(1) at `path`, running until the object goes.
class SleepingProgram {
public:
    explicit SleepingProgram(const std::string& path) {
        fs::copy_file("/bin/sleep", path);
        pid_ = fork();
        if (pid_ == 0) {
            execl(path.c_str(), path.c_str(), "600", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~SleepingProgram() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::string ExeLink() const { return "/proc/" + std::to_string(pid_) + "/exe"; }

private:
    pid_t pid_ = -1;
};

// Installs a fresh copy at `path` by renaming it over the old one.
void ReplaceByRename(const std::string& path) {
    const std::string fresh = path + ".new";
    fs::copy_file("/bin/sleep", fresh);
    ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
}

TEST(ExecutablePathTest, ReplacedProgramIsFoundAtItsPathAndARemovedOneIsNot) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/tamsor";
    SleepingProgram program(path);
    ASSERT_TRUE(
        testing::WaitUntil([&] { return ExecutablePathFromLink(program.ExeLink()) == path; }));

    ReplaceByRename(path);
    EXPECT_EQ(ExecutablePathFromLink(program.ExeLink()), path);

    ASSERT_TRUE(fs::remove(path));
    EXPECT_FALSE(fs::exists(ExecutablePathFromLink(program.ExeLink())));
}

TEST(ExecutablePathTest, ProgramWhoseNameEndsInTheMarkKeepsItsName) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/tamsor (deleted)";
    SleepingProgram program(path);
    ASSERT_TRUE(
        testing::WaitUntil([&] { return ExecutablePathFromLink(program.ExeLink()) == path; }));
}

TEST(ExecutablePathTest, UnreadableLinkGivesAnEmptyPath) {
    EXPECT_EQ(ExecutablePathFromLink("/proc/0/exe"), "");
}

}  // namespace
}  // namespace tamsor::platform
