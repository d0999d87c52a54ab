// A settings file that cannot be saved: the user is told once, with the path and
// what to do, and every failed write is logged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <string>

#include "app/settings_failure_notice.h"
#include "tests/app/app_fixture.h"
#include "tests/support/log_capture.h"

namespace tamsor::app {
namespace {

// Uses AppFixture's settings file unchanged.
class SettingsNoticeTest : public AppFixture {};

TEST_F(SettingsNoticeTest, SettingsLogIsOffByDefault) {
    // The next test's LogCapture is made on this category, "tamsor.settings".
    EXPECT_FALSE(platform::lcSettings().isWarningEnabled());
    EXPECT_FALSE(platform::lcSettings().isInfoEnabled());
}

TEST_F(SettingsNoticeTest, UnsavableFileIsToldOnceAndEveryFailureLogged) {
    // A folder at the file's own path makes every write fail. mkdir returns 0 only if nothing was
    // there before.
    ASSERT_EQ(::mkdir(SettingsFile().c_str(), 0700), 0);
    testing::LogCapture log("tamsor.settings");
    windows->Start();
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(30)));
    // Start-up, including its workers, raises no notice.
    EXPECT_TRUE(messageBoxes().All().empty());

    QTest::keyClicks(windows->login.编辑框_帐号, QStringLiteral("abc"));
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "abc");

    const auto shown = messageBoxes().All();
    // Three keystrokes, but only one notice.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "友情提醒:");
    EXPECT_EQ(shown[0].text,
              "设置无法保存到文件：\n" + SettingsFile() +
                  "\n该位置是一个文件夹或特殊文件，而不是设置文件。请将它删除或改名。"
                  "\n在此之前，更改的设置不会被保存。");

    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);  // one a keystroke
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(SettingsFile()), std::string::npos) << line;
        EXPECT_NE(line.find("User"), std::string::npos) << line;
    }

    // Still refused: the folder stays as it was.
    struct stat info {};
    // lstat, so a link at the path is not followed.
    ASSERT_EQ(::lstat(SettingsFile().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(SettingsNoticeTest, ValueThatCannotStandInALineIsNotAFileProblem) {
    windows->Start();
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(30)));
    // A second Settings over the same profile file and path that the process uses.
    service::Settings settings(*process->platform.profileFile, process->settingsPath);
    // The write is refused, but no notice follows: a bad value is not a problem with the file.
    EXPECT_FALSE(settings.Write(service::kAccount, "two\nlines"));
    EXPECT_TRUE(messageBoxes().All().empty());
    EXPECT_TRUE(settings.Write(service::kAccount, "fine"));
}

}  // namespace
}  // namespace tamsor::app
