// The user's command after each new public IP: how its text is split, its
// arguments and environment, and a command that hangs.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/address_hook.h"
#include "app/hook_command.h"
#include "tests/app/app_fixture.h"
#include "tests/support/log_capture.h"

namespace tamsor::app {
namespace {

TEST(SplitCommandTest, SplitsLikeAShellButExpandsNothing) {
    using Words = std::vector<std::string>;
    // A nullopt result means the text gives no command: it is empty or blank, has an unclosed
    // quote, or ends in a backslash. Shell characters such as $, backquote, ; and | come through
    // as plain words.
    const struct {
        std::string text;
        std::optional<Words> words;
    } cases[] = {
        {"/usr/bin/notify", Words{"/usr/bin/notify"}},
        {"  run   a\tb  ", Words{"run", "a", "b"}},
        {"run 'two words' \"and more\"", Words{"run", "two words", "and more"}},
        {"run 'it''s'", Words{"run", "its"}},
        {R"(run "say \"hi\" \\ \n")", Words{"run", R"(say "hi" \ \n)"}},
        {R"(run a\ b \'c)", Words{"run", "a b", "'c"}},
        {"run $HOME `id` ; rm -rf * > out | x && y",
         Words{"run", "$HOME", "`id`", ";", "rm", "-rf", "*", ">", "out", "|", "x", "&&", "y"}},
        {"run ''", Words{"run", ""}},
        {"调用 '北京 联通'", Words{"调用", "北京 联通"}},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"run 'unclosed", std::nullopt},
        {"run \"unclosed", std::nullopt},
        {"run trailing\\", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitCommand(c.text), c.words) << c.text;
    }
}

// The cases expect that empty, zero, negative or non-numeric text falls back to 10. " 30s" reads
// as 30, and anything above 3600, even past int's range, is held at 3600.
TEST(SplitCommandTest, TimeOutSecondsFromTheSetting) {
    const std::pair<std::string, int> cases[] = {
        {"", 10},   {"5", 5},  {" 30s", 30},   {"0", 10},
        {"-4", 10}, {"x", 10}, {"7200", 3600}, {"99999999999999", 3600},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(HookTimeoutSeconds(text), seconds) << text;
    }
}

// kill with signal 0 fails once no such process exists. A zombie still answers it, so the state
// letter in /proc/<pid>/stat decides.
bool IsGone(pid_t pid) {
    if (::kill(pid, 0) != 0) {
        return true;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // rfind finds the last ')', since the command name may contain one. In "42 (sleep) Z 1", close
    // is 9 and line[11] is 'Z'.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

class AddressHookTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Dials take no time, so connecting and switching IP finish within the waits below.
        remoteAccess().SetStepDelay(std::chrono::milliseconds(0));
    }

    // An executable shell script in the test's folder.
    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = TempDir() + "/" + name;
        // The temporary stream is closed at the end of this statement, before the permissions are
        // set.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        QFile::setPermissions(QString::fromStdString(path),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void OpenAndConnect() {
        windows->Start();
        SignIn("test", "test123");
        QTest::mouseClick(windows->Main().超级按钮_连接, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return ShowsAddress(); }));
    }
    bool ShowsAddress() { return Ip().rfind("203.0.113.", 0) == 0; }
    std::string Ip() { return windows->Main().透明标签_当前IP->Text(); }
};

TEST_F(AddressHookTest, RunsWithTheAddressAsArgumentsAndEnvironmentWithoutAShell) {
    const std::string out = TempDir() + "/hook output";
    // A path with a space checks that the words are not split again. The script writes to a .part
    // file and then moves it, so the wait never sees a half-written file.
    const std::string hook = Script("record hook", R"(out="$1"; shift
{ echo "$#"; for a in "$@"; do echo "[$a]"; done
  echo "ip=$TAMSOR_IP"; echo "location=$TAMSOR_LOCATION"; } > "$out.part" && mv "$out.part" "$out"
)");
    // The third word holds $, ; and *, which a shell would expand and the program must pass as
    // they are.
    WriteSetting(kHookCommand, "'" + hook + "' '" + out + "' 'not $HOME; *'");
    OpenAndConnect();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(QString::fromStdString(out)); }));
    const std::string ip = Ip();
    const std::string location = windows->Main().透明标签_归属地->Text();
    // After the shift, four arguments remain: the user's word, then "--", the address and the
    // location appended by the program.
    EXPECT_EQ(Read(out), "4\n[not $HOME; *]\n[--]\n[" + ip + "]\n[" + location + "]\nip=" + ip +
                             "\nlocation=" + location + "\n");
}

// The address is the service's text: only an IPv4 or IPv6 address reaches the
// command, and the log says why anything else did not.
TEST_F(AddressHookTest, RunsOnlyForAnAddress) {
    const std::string ran = TempDir() + "/ran";
    const std::string hook =
        Script("address hook", R"(for a in "$@"; do echo "[$a]"; done > "$0.part"
mv "$0.part" ")" + ran + "\"\n");
    WriteSetting(kHookCommand, "'" + hook + "'");
    const struct {
        std::string ip;
        bool runs;
    } cases[] = {
        {"--output=/x", false},
        {"1.2.3.4; id", false},
        {"", false},
        {" 203.0.113.5", false},
        {std::string("203.0.113.5") + '\0' + "--output=/x", false},
        {"203.0.113.256", false},
        {"203.0.113.5", true},
        {"2001:db8::7", true},
    };
    windows->Start();
    // Built directly on the process, so each case hands Run an address text of its choosing.
    AddressHook addressHook(*process);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        // Each case starts without the marker file, so a leftover from the case before cannot pass
        // it.
        QFile::remove(QString::fromStdString(ran));
        tamsor::testing::LogCapture log("tamsor.hook");
        addressHook.Run(c.ip, "-x 北京");
        // The hook runs on a worker, so the result is checked only once all workers are done.
        ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(20)));
        if (c.runs) {
            // The location, with its blank, arrives as one word after "--" and the address.
            EXPECT_EQ(Read(ran), "[--]\n[" + c.ip + "]\n[-x 北京]\n");
            EXPECT_TRUE(log.Lines().empty());
        } else {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(ran)));
            // Cases with a leading blank, an embedded NUL or an octet of 256 are each expected to
            // leave exactly one log line.
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_NE(log.Lines()[0].find("is not an IPv4 or IPv6 address"), std::string::npos)
                << log.Lines()[0];
        }
    }
}

// The same served by the service as the new public IP: shown, but never run.
TEST_F(AddressHookTest, AnOptionServedAsTheAddressDoesNotRun) {
    const std::string hook = Script("touch hook", "touch \"$0.ran\"\n");
    WriteSetting(kHookCommand, "'" + hook + "'");
    standin.SetPublicIpReply("--output=/x", "北京");
    tamsor::testing::LogCapture log("tamsor.hook");
    windows->Start();
    SignIn("test", "test123");
    QTest::mouseClick(windows->Main().超级按钮_连接, Qt::LeftButton);
    // The log line marks the hook's decision; waiting for the workers after it gives a wrongly
    // started command time to leave its file.
    ASSERT_TRUE(WaitUntil([&] { return !log.Lines().empty(); }));
    EXPECT_EQ(Ip(), "--output=/x");
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(20)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(hook + ".ran")));
}

TEST_F(AddressHookTest, NothingRunsWhenTheSettingIsNoCommand) {
    const std::string hook = Script("touch hook", "touch \"$0.ran\"\n");
    // SplitCommand gives nothing for this text, so no command runs.
    WriteSetting(kHookCommand, "'" + hook);  // an unclosed quote
    OpenAndConnect();
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(20)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(hook + ".ran")));
}

// A command that never ends is killed at its time-out with everything it
// started; the tunnel and the window go on as if it were not there.
TEST_F(AddressHookTest, AHangingCommandIsKilledWithItsGroupAndTheTunnelIsUntouched) {
    const std::string pids = TempDir() + "/pids";
    // The shell writes its own pid and the background sleep's pid, then waits, so both outlive the
    // one-second time-out unless killed.
    const std::string hook = Script("hanging hook", R"(sleep 300 &
echo "$$ $!" > "$1.part" && mv "$1.part" "$1"
wait
)");
    WriteSetting(kHookCommand, "'" + hook + "' '" + pids + "'");
    WriteSetting(kHookTimeoutSeconds, "1");
    OpenAndConnect();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(QString::fromStdString(pids)); }));
    pid_t shell = 0;
    pid_t sleeper = 0;
    std::istringstream(Read(pids)) >> shell >> sleeper;
    ASSERT_GT(shell, 0);
    ASSERT_GT(sleeper, 0);
    QFile::remove(QString::fromStdString(pids));

    // While it hangs, the window works: switch IP dials and shows a new address.
    const std::string first = Ip();
    // The switch works while the hook still hangs.
    QTest::mouseClick(windows->Main().超级按钮_切换IP, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return ShowsAddress() && Ip() != first; }));

    // Both pids must end, so the background sleep is killed with the shell.
    ASSERT_TRUE(WaitUntil([&] { return IsGone(shell) && IsGone(sleeper); }));
    EXPECT_EQ(windows->Main().超级按钮_连接->Tag(), "断开");
    EXPECT_EQ(windows->Main().透明标签_连接状态->Text(), "连接成功");
    EXPECT_EQ(remoteAccess().Connections().size(), 1u);
    // Still one connection, and two dials: the first connect and the switch.
    EXPECT_EQ(remoteAccess().Dials().size(), 2u);
}

}  // namespace
}  // namespace tamsor::app
