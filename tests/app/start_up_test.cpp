// Start-up through the sign-in window's creation, the single-instance guard and
// the ways out of the sign-in window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <functional>
#include <utility>

#include "app/end_program.h"
#include "app/login_settings.h"
#include "app/login_texts.h"
#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

using StartUpTest = AppFixture;

TEST_F(StartUpTest, CreationRunsTheStartUpSequence) {
    // Another program's VPN, listed first, and Tamsor's tunnel left from an
    // earlier run: only Tamsor's is hung up.
    remoteAccess().AddConnection({0, "other-program", "VPN", "WAN Miniport (PPTP)"});
    remoteAccess().AddConnection({0, "Tamsor", "vpn", "WAN Miniport (PPTP)"});
    windows->Start();

    EXPECT_TRUE(windows->login.IsVisible());
    EXPECT_EQ(windows->login.Caption(), "Tamsor");
    EXPECT_EQ(windows->login.size(), LoginWindow::kSize);
    // The Enter trigger's key source opens once the window is drawn.
    EXPECT_TRUE(WaitUntil([&] { return process->hotkeys->Polling(); }));
    EXPECT_EQ(remoteAccess().HangUps().size(), 1u);
    ASSERT_EQ(remoteAccess().Connections().size(), 1u);
    EXPECT_EQ(remoteAccess().Connections()[0].entryName, "other-program");
    EXPECT_EQ(process->settingsPath, TempDir() + "/Tamsor.INI");
    EXPECT_TRUE(WaitUntil([&] { return CatalogueRequests(standin) == 2; }));
    EXPECT_EQ(internet().ProbeCount(), 1);
    EXPECT_TRUE(messageBoxes().All().empty());
    EXPECT_FALSE(processControl().Ended());
    // The restore found nothing: both boxes empty and unticked.
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "");
    EXPECT_EQ(windows->login.rememberBox.Tag(), "no");
    EXPECT_EQ(windows->login.autoLoginBox.Tag(), "no");
    EXPECT_EQ(windows->login.编辑框_密码->echoMode(), QLineEdit::Password);
    // Only the sign-in window is built at start; the others when first needed.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_NE(window->objectName(), QStringLiteral("MainWindow"));
        EXPECT_NE(window->objectName(), QStringLiteral("ConfirmWindow"));
    }
}

TEST_F(StartUpTest, WindowShowsBeforeTheProbeAnswersAndDownloadsWaitForIt) {
    // A silent probe host holds the probe for its whole time-out.
    internet().HoldProbes(true);
    windows->Start();
    EXPECT_TRUE(windows->login.IsVisible());
    EXPECT_EQ(windows->login.Caption(), "Tamsor");
    EXPECT_EQ(process->settingsPath, TempDir() + "/Tamsor.INI");
    ASSERT_TRUE(WaitUntil([&] { return internet().ProbeCount() == 1; }));
    EXPECT_EQ(CatalogueRequests(standin), 0u);
    internet().HoldProbes(false);
    EXPECT_TRUE(WaitUntil([&] { return CatalogueRequests(standin) == 2; }));
    EXPECT_EQ(internet().ProbeCount(), 1);
}

// Records, at the window's first paint event, what the start-up had begun.
class FirstPaintSnapshot : public QObject {
public:
    FirstPaintSnapshot(QWidget* window, std::function<void()> take) : take_(std::move(take)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && take_) {
            std::exchange(take_, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> take_;
};

TEST_F(StartUpTest, TheProbeThePasswordReadAndTheKeySourceWaitUntilTheWindowIsDrawn) {
    WriteSetting(service::kRememberPassword, "yes");
    WriteSetting(service::kAccount, "test");
    secrets().Put(kPasswordSecretKey, "test123");
    secrets().HoldAnswers();
    int probesWhenDrawn = -1;
    bool storeAskedWhenDrawn = true;
    bool keysReadWhenDrawn = true;
    FirstPaintSnapshot snapshot(&windows->login, [&] {
        probesWhenDrawn = internet().ProbeCount();
        storeAskedWhenDrawn = secrets().Waiting();
        keysReadWhenDrawn = process->hotkeys->Polling();
    });
    windows->Start();
    // The restore itself is done when the window shows; only the slow parts wait.
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "test");
    EXPECT_EQ(windows->login.rememberBox.Tag(), "yes");

    ASSERT_TRUE(WaitUntil([&] { return internet().ProbeCount() == 1 && secrets().Waiting(); }));
    EXPECT_EQ(probesWhenDrawn, 0);
    EXPECT_FALSE(storeAskedWhenDrawn);
    EXPECT_FALSE(keysReadWhenDrawn);
    EXPECT_TRUE(process->hotkeys->Polling());
    secrets().AnswerPrompt(true);
    EXPECT_TRUE(WaitUntil([&] { return windows->login.编辑框_密码->Text() == "test123"; }));
    EXPECT_TRUE(WaitUntil([&] { return CatalogueRequests(standin) == 2; }));
}

TEST_F(StartUpTest, OfflineAtStartDownloadsNothingAndProbesOnce) {
    internet().SetOnline(false);
    windows->Start();
    // The probe starts once the window is drawn.
    ASSERT_TRUE(WaitUntil([&] { return internet().ProbeCount() == 1; }));
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(20)));
    EXPECT_EQ(CatalogueRequests(standin), 0u);
    EXPECT_EQ(internet().ProbeCount(), 1);
    EXPECT_TRUE(windows->login.IsVisible());
}

TEST_F(StartUpTest, SecondCopyShowsTheMessageAndEndsBeforeAnythingElse) {
    singleInstance().HoldElsewhere(login_texts::kGuardName);
    remoteAccess().AddConnection({0, "Tamsor", "vpn", ""});
    windows->Start();

    ASSERT_EQ(messageBoxes().All().size(), 1u);
    EXPECT_EQ(messageBoxes().All()[0].title, "友情提醒:");
    EXPECT_EQ(messageBoxes().All()[0].text, "程序已运行，请勿重复打开！");
    EXPECT_EQ(messageBoxes().All()[0].icon, platform::MessageIcon::Error);
    EXPECT_TRUE(processControl().Ended());
    EXPECT_EQ(processControl().ExitCode(), 0);
    // The rest of the start-up did not run: the running copy's tunnel is left alone.
    EXPECT_TRUE(remoteAccess().HangUps().empty());
    EXPECT_FALSE(process->hotkeys->Polling());
    EXPECT_EQ(internet().ProbeCount(), 0);
}

TEST_F(StartUpTest, CloseControlEndsWithoutHangingUp) {
    windows->Start();
    remoteAccess().AddConnection({0, "Tamsor", "vpn", ""});
    int released = 0;
    process->releaseRoutine = [&released] { ++released; };
    windows->login.透明标签_关闭->pressed();
    EXPECT_TRUE(processControl().Ended());
    EXPECT_EQ(processControl().ExitCode(), 0);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(remoteAccess().HangUps().empty());
    EndProgram(*process);
    EXPECT_EQ(released, 1);
}

TEST_F(StartUpTest, CloseDuringASignInShowsNoResultOfIt) {
    windows->Start();
    standin.SetDelay(std::chrono::milliseconds(1500));
    windows->login.编辑框_帐号->SetText("test");
    windows->login.编辑框_密码->SetText("test123");
    windows->login.超级按钮_登录->click();
    ASSERT_TRUE(WaitUntil([&] { return SignInRequests() == 1; }));
    windows->login.透明标签_关闭->pressed();
    EXPECT_TRUE(processControl().Ended());
    // The sign-in ends without its reply; nothing of it is shown. (The start's
    // downloads, delayed as well, are not waited for.)
    ASSERT_TRUE(WaitUntil([&] { return !process->signInThreadSlot.Running(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(windows->Main().IsLoaded());
    EXPECT_TRUE(windows->login.IsVisible());
    EXPECT_EQ(windows->login.透明标签_登录状态->Text(), "");
}

TEST_F(StartUpTest, EnterAnywhereStartsASignIn) {
    windows->Start();
    windows->login.编辑框_帐号->SetText("test");
    windows->login.编辑框_密码->SetText("test123");
    keys().Press(platform::vk::kReturn);
    ASSERT_TRUE(WaitUntil([&] { return windows->Main().IsLoaded(); }));
    keys().Release(platform::vk::kReturn);
    EXPECT_EQ(SignInRequests(), 1u);
}

}  // namespace
}  // namespace tamsor::app
