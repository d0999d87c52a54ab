// Signing in against the stand-in service: the status texts, the opening of the
// main window, and what is remembered where.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/login_settings.h"
#include "platform/toolkit/pictures.h"
#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

// Sign-in tests that begin from a settled start, and can restart the program while the secret
// store lives on.
class SignInTest : public AppFixture {
protected:
    std::string Status() { return windows->login.透明标签_登录状态->Text(); }
    // A missing file yields an empty string, so find() still returns npos.
    std::string FileBytes() {
        std::ifstream file(SettingsFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    void StartAndSettle() {
        windows->Start();
        ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(30)));
        // Requests made during start-up are cleared, so the counts that follow begin with the
        // test's own sign-in.
        standin.ClearRequests();
    }
    // Ends this program and starts a new one on the same settings file and the
    // same secret store, as a restart of the user's session would.
    void Restart() {
        // Taken out before the process is destroyed, then handed to the new process before its
        // windows are built and started, so the start-up restores from the same store.
        auto store = std::move(process->platform.secretStore);
        windows.reset();
        process.reset();
        process = MakeProcess();
        process->platform.secretStore = std::move(store);
        windows = std::make_unique<Windows>(*process);
        windows->Start();
    }
    // The store answers from the event loop: wait until it holds `expected`.
    bool StoreHolds(const std::optional<std::string>& expected) {
        // Peek is compared on every wait step; std::nullopt means the key is absent from the
        // store.
        return WaitUntil([&] { return secrets().Peek(kPasswordSecretKey) == expected; });
    }
};

struct StatusCase {
    std::string name;
    std::string account;
    std::string password;
    std::string status;
    // How many sign-in requests reach the service: 0 when the window refuses before sending.
    size_t requests;
};

class SignInStatusTest : public SignInTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SignInStatusTest, ShowsTheStatusTextAndStaysOnTheSignInWindow) {
    const StatusCase& c = GetParam();
    StartAndSettle();
    SignIn(c.account, c.password);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(SignInRequests(), c.requests);
    EXPECT_FALSE(windows->Main().IsLoaded());
    EXPECT_TRUE(windows->login.IsVisible());
    // The account box keeps what was typed, leading blank included.
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), c.account);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SignInStatusTest,
    ::testing::Values(StatusCase{"BothEmpty", "", "", "请输入账号和密码！", 0},
                      StatusCase{"AccountOnly", "test", "", "请输入密码！", 0},
                      StatusCase{"PasswordOnly", "", "test123", "请输入账号！", 0},
                      StatusCase{"WrongPassword", "test", "nope", "密码错误", 1},
                      StatusCase{"ExpiredAccount", "bob", "bob-pass", "账号已过期", 1},
                      StatusCase{"BlanksAreSentAsTyped", " test", "test123", "用户不存在", 1}),
    [](const auto& test) { return test.param.name; });

TEST_F(SignInTest, RefusalMessageComesFromTheService) {
    StartAndSettle();
    standin.ReplaceBody(
        "/userinfo/",
        R"({"status": "error", "msg": "\u8d26\u53f7\u88ab\u51bb\u7ed3", "code": 103, "data": ""})");
    SignIn("test", "test123");
    EXPECT_EQ(Status(), "账号被冻结");
    EXPECT_EQ(process->signIn.Get().errorMessage, "账号被冻结");
    // The reply's numeric code 103 is kept as the text "103".
    EXPECT_EQ(process->signIn.Get().replyCode, "103");
}

// Anyone on the path of the plain-HTTP sign-in can send a reply of the largest
// size accepted, made of what the decoding rewrites: the sign-in still ends,
// with the refusal the reply carries.
TEST_F(SignInTest, HugeHostileReplyEndsTheSignIn) {
    StartAndSettle();
    std::string body =
        R"({"status": "error", "msg": "\u8d26\u53f7\u88ab\u51bb\u7ed3", "code": 103, "data": ""})";
    // 8 MiB = 8388608 bytes. Each pass adds 14 bytes, so the loop overshoots by at most 13, which
    // fits the 16 reserved.
    constexpr size_t kBodyBytes = size_t{8} * 1024 * 1024;
    body.reserve(kBodyBytes + 16);
    while (body.size() < kBodyBytes) {
        // The filler follows the closing brace of the JSON, so the refusal at the front is what
        // the status must show.
        body += "''\\u4e2d\r\n%41'";
    }
    standin.ReplaceBody("/userinfo/", body);
    SignIn("test", "test123");
    EXPECT_EQ(Status(), "账号被冻结");
    EXPECT_FALSE(windows->Main().IsLoaded());
    // The button is enabled again after the refusal.
    EXPECT_TRUE(windows->login.超级按钮_登录->IsEnabled());
}

TEST_F(SignInTest, ReplyWithoutMarkersIsARefusalWithAnEmptyStatus) {
    StartAndSettle();
    standin.ReplaceBody("/userinfo/", "<html>maintenance</html>");
    SignIn("test", "test123");
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(windows->Main().IsLoaded());
}

TEST_F(SignInTest, DeadServiceLeavesAnEmptyStatus) {
    StartAndSettle();
    standin.SetCloseWithoutReply(true);
    SignIn("test", "test123");
    EXPECT_EQ(Status(), "");
    // With no reply at all, the recorded reply is empty.
    EXPECT_EQ(process->signIn.Get().lastReply, "");
    EXPECT_FALSE(windows->Main().IsLoaded());
}

TEST_F(SignInTest, OfflineAtBothProbesSaysSo) {
    StartAndSettle();
    internet().SetOnline(false);
    SignIn("test", "test123");
    EXPECT_EQ(Status(), "访问网络失败，当前你的电脑可能无网络，请联网后再试");
    // Offline at both probes, nothing is sent.
    EXPECT_EQ(SignInRequests(), 0u);
}

TEST_F(SignInTest, PasswordWithSpecialCharactersArrivesAsTyped) {
    StartAndSettle();
    // Includes &, #, %, + and a space; sign-in only succeeds if they arrive unchanged.
    SignIn("special", "p&ss #1%x y+z");
    EXPECT_TRUE(windows->Main().IsLoaded());
}

TEST_F(SignInTest, AcceptedOpensTheMainWindowWithTheDefaults) {
    StartAndSettle();
    SignIn("test", "test123");
    ASSERT_TRUE(windows->Main().IsLoaded());
    EXPECT_TRUE(windows->Main().IsVisible());
    EXPECT_FALSE(windows->login.IsVisible());
    EXPECT_EQ(Status(), "");
    EXPECT_TRUE(windows->login.超级按钮_登录->IsEnabled());
    MainWindow& main = windows->Main();
    EXPECT_EQ(main.Caption(), "Tamsor");
    EXPECT_EQ(main.透明标签_帐号->Text(), "test");
    EXPECT_EQ(main.透明标签_到期时间_内容->Text(), "2027-06-30 23:59:59");
    EXPECT_EQ(process->windowValues.protocol, "PPTP");
    EXPECT_EQ(process->windowValues.lineMode, "动态线路");
    EXPECT_EQ(process->windowValues.chosenServer, "default.lines.tamsor.example");
    EXPECT_EQ(main.透明标签_已选线路->Text(), "全国混播混合1");
    EXPECT_EQ(ReadSetting(service::kProtocol), "PPTP");
    EXPECT_EQ(ReadSetting(service::kLineMode), "动态线路");
    // The default line is held in windowValues but not written: the server and server name stay
    // empty in the file.
    EXPECT_EQ(ReadSetting(service::kServer), "");
    EXPECT_EQ(ReadSetting(service::kServerName), "");
    // Pictures are compared by their cache key, so the selected mark is loaded at the same 15 by
    // 15 size.
    const auto selected = toolkit::LoadPicture("radio_selected", {15, 15}).cacheKey();
    EXPECT_EQ(main.图片框_PPTP->PictureKey(), selected);
    EXPECT_NE(main.图片框_SSTP->PictureKey(), selected);
    EXPECT_EQ(main.图片框_动态线路->PictureKey(), selected);
    for (OptionBox* box : {&main.scheduledReconnectBox, &main.autoReconnectBox, &main.killSwitchBox,
                           &main.minimiseAfterConnectBox, &main.startWithSystemBox}) {
        EXPECT_EQ(box->Tag(), "no");
    }
    EXPECT_EQ(main.超级按钮_连接->Tag(), "连接");
    EXPECT_TRUE(windows->tray.Tip() == QStringLiteral("Tamsor - 已断开"));
}

TEST_F(SignInTest, PasswordNeverReachesTheSettingsFile) {
    StartAndSettle();
    windows->login.编辑框_帐号->SetText("test");
    windows->login.编辑框_密码->SetText("secret-one");
    // Before the remember box is ticked, the password is in neither the file nor the store.
    EXPECT_EQ(FileBytes().find("secret-one"), std::string::npos);
    EXPECT_FALSE(secrets().Peek(kPasswordSecretKey).has_value());
    windows->login.rememberBox.label->pressed();
    EXPECT_TRUE(StoreHolds("secret-one"));
    windows->login.编辑框_密码->SetText("secret-two");
    EXPECT_TRUE(StoreHolds("secret-two"));
    // "secret" covers both passwords, the first and the replacement.
    EXPECT_EQ(FileBytes().find("secret"), std::string::npos);
    EXPECT_EQ(ReadSetting(service::kAccount), "test");
    EXPECT_EQ(ReadSetting(service::kRememberPassword), "yes");
    EXPECT_EQ(ReadSetting(service::kAutoSignIn), "no");
    // Unticking forgets the password but keeps the account.
    windows->login.rememberBox.label->pressed();
    // Unticking removes the key rather than storing an empty password.
    EXPECT_TRUE(StoreHolds(std::nullopt));
    EXPECT_EQ(ReadSetting(service::kAccount), "test");
}

TEST_F(SignInTest, RememberAndAutomaticSignInWorkAcrossARestart) {
    StartAndSettle();
    windows->login.编辑框_帐号->SetText("test");
    windows->login.编辑框_密码->SetText("test123");
    windows->login.rememberBox.label->pressed();
    windows->login.autoLoginBox.label->pressed();
    Restart();
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "test");
    // The password comes back from the store through the event loop, so it is waited for.
    EXPECT_TRUE(WaitUntil([&] { return windows->login.编辑框_密码->Text() == "test123"; }));
    EXPECT_EQ(windows->login.rememberBox.Tag(), "yes");
    EXPECT_EQ(windows->login.autoLoginBox.Tag(), "yes");
    EXPECT_TRUE(WaitUntil([&] { return windows->Main().IsLoaded(); }));
}

TEST_F(SignInTest, AutomaticWithoutRememberRestoresNothing) {
    // Without remember, neither the written account nor the automatic sign-in is restored, and
    // nothing is sent.
    WriteSetting(service::kRememberPassword, "no");
    WriteSetting(service::kAccount, "test");
    WriteSetting(service::kAutoSignIn, "yes");
    StartAndSettle();
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "");
    EXPECT_EQ(windows->login.autoLoginBox.Tag(), "no");
    EXPECT_EQ(SignInRequests(), 0u);
}

TEST_F(SignInTest, PlainPasswordInTheFileMovesToTheSecretStore) {
    platform::IniProfileFile file;
    // A plain password written at section 密码, key Password, as an older file would hold it.
    ASSERT_TRUE(file.Write(SettingsFile(), "密码", "Password", "old-plain"));
    WriteSetting(service::kRememberPassword, "yes");
    WriteSetting(service::kAccount, "test");
    StartAndSettle();
    EXPECT_EQ(windows->login.编辑框_密码->Text(), "old-plain");
    EXPECT_TRUE(StoreHolds("old-plain"));
    // After the start, the file's copy is gone and the store holds it.
    EXPECT_EQ(ReadSetting(service::kPassword), "");
    EXPECT_EQ(FileBytes().find("old-plain"), std::string::npos);
}

TEST_F(SignInTest, WithoutASecretStoreTheAccountIsStillRemembered) {
    StartAndSettle();
    // The store is made unavailable before the box is ticked, so the later restart finds no
    // password but keeps the account.
    secrets().SetAvailable(false);
    windows->login.编辑框_帐号->SetText("test");
    windows->login.编辑框_密码->SetText("test123");
    windows->login.rememberBox.label->pressed();
    Restart();
    EXPECT_EQ(windows->login.编辑框_帐号->Text(), "test");
    EXPECT_EQ(windows->login.编辑框_密码->Text(), "");
}

}  // namespace
}  // namespace tamsor::app
