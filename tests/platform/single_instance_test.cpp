/*
 * Tests that UnixSingleInstance lets only one holder claim a name at a time, across processes and
 * within one. HoldingChild forks a child that claims a name, reports the outcome through one pipe,
 * and holds the name until the parent closes a second pipe or kills it. The tests show a name
 * freed when its holder exits, is killed or is destroyed, and refused to a child while the parent
 * holds it. They also check AbstractName's length and what it contains.
 */
#include "platform/system/unix_single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tamsor::platform {
namespace {

// Names unique to this test process, so parallel runs of other tests and a
// running program do not meet them.
std::string GuardName(const std::string& what) {
    // The pid part gives each test process names of its own.
    return "Tamsor禁止程序重复运行/" + what + "/" + std::to_string(::getpid());
}

// A child process that claims `name`, reports whether it got it, and holds it
// until told to go (or killed).
class HoldingChild {
public:
    // If a pipe cannot be made, pid_ stays -1 and Acquired() is false, so the test fails rather
    // than waits.
    explicit HoldingChild(const std::string& name) {
        int report[2];
        int release[2];
        if (::pipe(report) != 0 || ::pipe(release) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            ::close(release[1]);
            // The guard lives until _exit, which runs no destructors, so the name stays held while
            // the child blocks on its read.
            UnixSingleInstance guard;
            const char acquired = guard.TryAcquire(name) ? 'y' : 'n';
            (void)!::write(report[1], &acquired, 1);
            char ignored;
            (void)!::read(release[0], &ignored, 1);  // returns when the parent closes its end
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char answer = 0;
        // This read waits for the child's try; a child that dies before writing makes read return
        // 0, which counts as refused.
        acquired_ = ::read(report[0], &answer, 1) == 1 && answer == 'y';
        ::close(report[0]);
    }
    ~HoldingChild() { End(); }

    bool Acquired() const { return acquired_; }
    // Closing the write end gives the child end of file, then Reap waits, so the name is free once
    // End returns; a second call does nothing.
    void End() {
        if (releaseFd_ >= 0) {
            ::close(releaseFd_);
            releaseFd_ = -1;
        }
        Reap();
    }
    // SIGKILL leaves the child no step of its own, so a later acquire shows the name is freed by
    // the process ending alone.
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
        }
        Reap();
    }

private:
    void Reap() {
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool acquired_ = false;
};

TEST(UnixSingleInstanceTest, SecondProcessIsRefusedUntilTheFirstEnds) {
    const std::string name = GuardName("exit");
    HoldingChild first(name);
    ASSERT_TRUE(first.Acquired());

    UnixSingleInstance second;
    EXPECT_FALSE(second.TryAcquire(name));
    first.End();
    EXPECT_TRUE(second.TryAcquire(name));
}

TEST(UnixSingleInstanceTest, NameIsFreedWhenTheHolderIsKilled) {
    const std::string name = GuardName("kill");
    HoldingChild first(name);
    ASSERT_TRUE(first.Acquired());
    first.Kill();
    UnixSingleInstance second;
    EXPECT_TRUE(second.TryAcquire(name));
}

TEST(UnixSingleInstanceTest, HolderHereRefusesAChildProcess) {
    const std::string name = GuardName("parent");
    UnixSingleInstance guard;
    ASSERT_TRUE(guard.TryAcquire(name));
    HoldingChild child(name);
    EXPECT_FALSE(child.Acquired());
}

TEST(UnixSingleInstanceTest, NamesAreIndependentAndReleasedWithTheObject) {
    const std::string name = GuardName("object");
    {
        UnixSingleInstance guard;
        ASSERT_TRUE(guard.TryAcquire(name));
        EXPECT_FALSE(guard.TryAcquire(name));
        EXPECT_TRUE(guard.TryAcquire(name + "-other"));
        UnixSingleInstance another;
        EXPECT_FALSE(another.TryAcquire(name));
    }
    UnixSingleInstance later;
    EXPECT_TRUE(later.TryAcquire(name));
}

// Even a 4000-character name gives a short abstract name; one added character changes it, and the
// effective user id is part of it.
TEST(UnixSingleInstanceTest, AbstractNameFitsAndDependsOnTheName) {
    const std::string longName(4000, 'x');
    EXPECT_LT(UnixSingleInstance::AbstractName(longName).size(), 107u);
    EXPECT_NE(UnixSingleInstance::AbstractName("Tamsor禁止程序重复运行"),
              UnixSingleInstance::AbstractName("Tamsor禁止程序重复运行2"));
    EXPECT_NE(UnixSingleInstance::AbstractName("a").find(std::to_string(::geteuid())),
              std::string::npos);
}

}  // namespace
}  // namespace tamsor::platform
