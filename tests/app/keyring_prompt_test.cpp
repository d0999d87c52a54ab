// The sign-in window while the desktop keyring asks the user for its password:
// the window is up and usable at once, the remembered password arrives when the
// user answers, however late, and nothing the user did meanwhile is lost.
#include <gtest/gtest.h>

#include <QTest>

#include "app/login_settings.h"
#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

class KeyringPromptTest : public AppFixture {
protected:
    // A remembered account whose password is in a locked keyring.
    void StartWithLockedKeyring(const std::string& autoLogin) {
        WriteSetting(service::kRememberPassword, "yes");
        WriteSetting(service::kAccount, "test");
        WriteSetting(service::kAutoSignIn, autoLogin);
        secrets().Put(kPasswordSecretKey, "test123");
        secrets().HoldAnswers();
        windows->Start();
        ASSERT_TRUE(WaitUntil([&] { return secrets().Waiting(); }));
    }
    void Press(OptionBox& box) {
        QTest::mouseClick(box.label, Qt::LeftButton, {}, box.label->rect().center());
    }
    std::string Password() { return windows->login.编辑框_密码->Text(); }
};

TEST_F(KeyringPromptTest, SignInWindowIsUpWhileTheKeyringAsks) {
    StartWithLockedKeyring("no");
    EXPECT_TRUE(windows->login.IsVisible());
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "test");
    EXPECT_EQ(Password(), "");
    EXPECT_EQ(windows->login.rememberBox.Tag(), "yes");
    secrets().AnswerPrompt(true);
    EXPECT_TRUE(WaitUntil([&] { return Password() == "test123"; }));
    EXPECT_EQ(process->signIn.Get().password, "test123");
}

TEST_F(KeyringPromptTest, TickingAutomaticSignInDuringThePromptIsKept) {
    StartWithLockedKeyring("no");
    Press(windows->login.autoLoginBox);
    EXPECT_EQ(windows->login.autoLoginBox.Tag(), "yes");
    EXPECT_EQ(ReadSetting(service::kAutoSignIn), "yes");
    secrets().AnswerPrompt(true);
    EXPECT_TRUE(WaitUntil([&] { return Password() == "test123"; }));
    // The empty box at the time of the tick did not overwrite the kept password.
    ASSERT_TRUE(WaitUntil([&] { return secrets().Idle(); }));
    EXPECT_EQ(secrets().Peek(kPasswordSecretKey), "test123");
    EXPECT_EQ(ReadSetting(service::kAutoSignIn), "yes");
    EXPECT_EQ(ReadSetting(service::kRememberPassword), "yes");
    EXPECT_EQ(windows->login.autoLoginBox.Tag(), "yes");
    // Ticked during this start, it signs in at the next one, not now.
    EXPECT_EQ(SignInRequests(), 0u);
}

TEST_F(KeyringPromptTest, AutomaticSignInWaitsForThePassword) {
    StartWithLockedKeyring("yes");
    EXPECT_EQ(SignInRequests(), 0u);
    secrets().AnswerPrompt(true);
    EXPECT_TRUE(
        WaitUntil([&] { return windows->Main().IsLoaded() && windows->Main().IsVisible(); }));
    EXPECT_EQ(SignInRequests(), 1u);
}

TEST_F(KeyringPromptTest, CancelledPromptLeavesThePasswordToTheUser) {
    StartWithLockedKeyring("yes");
    secrets().AnswerPrompt(false);
    EXPECT_TRUE(
        WaitUntil([&] { return windows->login.透明标签_登录状态->Text() == "请输入密码！"; }));
    EXPECT_EQ(Password(), "");
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(30)));
    EXPECT_EQ(SignInRequests(), 0u);
    EXPECT_EQ(secrets().Peek(kPasswordSecretKey), "test123");
}

TEST_F(KeyringPromptTest, PasswordTypedDuringThePromptWinsOverTheLateAnswer) {
    StartWithLockedKeyring("yes");
    QTest::keyClicks(windows->login.编辑框_密码, QStringLiteral("typed"));
    secrets().AnswerPrompt(true);
    EXPECT_TRUE(WaitUntil([&] { return secrets().Peek(kPasswordSecretKey) == "typed"; }));
    EXPECT_EQ(Password(), "typed");
    EXPECT_EQ(process->signIn.Get().password, "typed");
    // The user took over: no automatic sign-in with what the store had.
    EXPECT_EQ(SignInRequests(), 0u);
}

TEST_F(KeyringPromptTest, UntickingRememberDuringThePromptForgetsThePassword) {
    StartWithLockedKeyring("no");
    Press(windows->login.rememberBox);
    secrets().AnswerPrompt(true);
    EXPECT_TRUE(WaitUntil([&] { return !secrets().Peek(kPasswordSecretKey).has_value(); }));
    EXPECT_EQ(Password(), "");
    EXPECT_EQ(ReadSetting(service::kRememberPassword), "no");
}

TEST_F(KeyringPromptTest, AnswerAfterTheWindowIsGoneIsDropped) {
    StartWithLockedKeyring("yes");
    windows.reset();
    secrets().AnswerPrompt(true);
    ASSERT_TRUE(WaitUntil([&] { return secrets().Idle(); }));
    EXPECT_EQ(SignInRequests(), 0u);
}

// An older version left the password in the file in the clear: it leaves the
// file at the first start, whether or not a store takes it.
struct PlainPasswordCase {
    std::string name;
    bool storeAnswers;
    std::string afterRestart;
};

class PlainPasswordTest : public AppFixture,
                          public ::testing::WithParamInterface<PlainPasswordCase> {};

TEST_P(PlainPasswordTest, LeavesTheSettingsFile) {
    const PlainPasswordCase& c = GetParam();
    WriteSetting(service::kRememberPassword, "yes");
    WriteSetting(service::kAccount, "test");
    WriteSetting(service::kPassword, "old-plain");
    secrets().SetAvailable(c.storeAnswers);
    windows->Start();
    EXPECT_EQ(windows->login.编辑框_密码->Text(), "old-plain");
    EXPECT_EQ(ReadSetting(service::kPassword), "");
    ASSERT_TRUE(WaitUntil([&] { return secrets().Idle(); }));
    // The next start: the file has nothing, the store has what it took.
    auto store = std::move(process->platform.secretStore);
    windows.reset();
    process = std::make_unique<Process>(platform::MakeSimulatedPlatform(Config(), TempDir()));
    process->platform.secretStore = std::move(store);
    windows = std::make_unique<Windows>(*process);
    // Held, to see the restore ask once the window is drawn.
    secrets().HoldAnswers();
    windows->Start();
    ASSERT_TRUE(WaitUntil([&] { return secrets().Waiting(); }));
    secrets().AnswerPrompt(true);
    ASSERT_TRUE(WaitUntil([&] { return secrets().Idle(); }));
    EXPECT_EQ(windows->login.编辑框_密码->Text(), c.afterRestart);
    EXPECT_EQ(ReadSetting(service::kPassword), "");
}

INSTANTIATE_TEST_SUITE_P(Stores, PlainPasswordTest,
                         ::testing::Values(PlainPasswordCase{"StoreAnswers", true, "old-plain"},
                                           PlainPasswordCase{"NoStore", false, ""}),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace tamsor::app
