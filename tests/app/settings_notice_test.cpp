// A settings file that cannot be saved: the user is told once, with the path and
// what to do, and every failed write is logged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLoggingCategory>
#include <QTest>
#include <mutex>
#include <string>
#include <vector>

#include "app/settings_failure_notice.h"
#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

// Collects the messages of the settings log while it lives.
class SettingsLogCapture {
public:
    SettingsLogCapture() {
        std::lock_guard lock(mutex_);
        lines_.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("tamsor.settings.warning=true"));
        previous_ = qInstallMessageHandler(&SettingsLogCapture::Handle);
    }
    ~SettingsLogCapture() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (context.category != nullptr && std::string(context.category) == "tamsor.settings") {
            std::lock_guard lock(mutex_);
            lines_.push_back(text.toStdString());
        }
    }

    static inline std::mutex mutex_;
    static inline std::vector<std::string> lines_;
    QtMessageHandler previous_ = nullptr;
};

class SettingsNoticeTest : public AppFixture {};

TEST_F(SettingsNoticeTest, SettingsLogIsOffByDefault) {
    EXPECT_FALSE(platform::lcSettings().isWarningEnabled());
    EXPECT_FALSE(platform::lcSettings().isInfoEnabled());
}

TEST_F(SettingsNoticeTest, UnsavableFileIsToldOnceAndEveryFailureLogged) {
    ASSERT_EQ(::mkdir(SettingsFile().c_str(), 0700), 0);
    SettingsLogCapture log;
    windows->Start();
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(30)));
    EXPECT_TRUE(messageBoxes().All().empty());

    QTest::keyClicks(windows->login.编辑框_帐号, "abc");
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "abc");

    const auto shown = messageBoxes().All();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "友情提醒:");
    EXPECT_EQ(shown[0].text,
              SettingsFailureText(SettingsFile(), platform::ProfileWriteError::NotAFile));
    EXPECT_NE(shown[0].text.find(SettingsFile()), std::string::npos);
    EXPECT_NE(shown[0].text.find("请将它删除或改名"), std::string::npos);

    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);  // one a keystroke
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(SettingsFile()), std::string::npos) << line;
        EXPECT_NE(line.find("User"), std::string::npos) << line;
    }

    // Still refused: the folder stays as it was.
    struct stat info {};
    ASSERT_EQ(::lstat(SettingsFile().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(SettingsNoticeTest, ValueThatCannotStandInALineIsNotAFileProblem) {
    windows->Start();
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(30)));
    service::Settings settings(*process->platform.profileFile, process->settingsPath);
    EXPECT_FALSE(settings.Write(service::kAccount, "two\nlines"));
    EXPECT_TRUE(messageBoxes().All().empty());
    EXPECT_TRUE(settings.Write(service::kAccount, "fine"));
}

}  // namespace
}  // namespace tamsor::app
