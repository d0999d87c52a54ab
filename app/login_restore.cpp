// Restoring and saving the sign-in values: the boxes, the option boxes and the
// remembered password.
//
// The password is kept in the secret store, and only while "remember" is ticked;
// the settings file never holds it. A password found in the file (written by an
// older version) is blanked there at once and handed to the store.
#include "app/login_settings.h"
#include "app/login_window.h"

#include <QPointer>

namespace tamsor::app {

void LoginWindow::Restore() {
    service::Settings settings = SettingsOf(process_);
    const std::string remember = settings.Read(service::kRememberPassword);
    process_.signIn.Update([&](SignInValues::Snapshot& v) { v.remember = remember; });
    // A password left in the file by an older version leaves the file now,
    // whatever happens next: kept in the store when one answers, typed again
    // next time when none does.
    const std::string plain = settings.Read(service::kPassword);
    if (!plain.empty()) {
        settings.ClearStoredPassword();
    }
    if (remember != "yes") {
        if (remember == "no") {
            rememberBox.Set(false);
        }
        return;
    }
    rememberBox.Set(true);
    const std::string account = settings.Read(service::kAccount);
    process_.signIn.Update([&](SignInValues::Snapshot& v) { v.account = account; });
    restoring_ = true;
    编辑框_帐号->SetText(account);
    restoring_ = false;
    const std::string autoLogin = settings.Read(service::kAutoSignIn);
    process_.signIn.Update([&](SignInValues::Snapshot& v) { v.autoLogin = autoLogin; });
    if (autoLogin == "yes") {
        autoLoginBox.Set(true);
    }
    autoSignInPending_ = autoLogin == "yes";
    if (!plain.empty()) {
        process_.platform.secretStore->Store(kPasswordSecretKey, plain, {});
        ApplyRememberedPassword(plain);
        return;
    }
    // The store may first ask the user for the keyring's password: the window is
    // up meanwhile, and the answer fills the box when it comes. It is asked once
    // the window is on the screen, as loading the store's libraries would compete
    // with drawing it; typing meanwhile makes the answer unwanted as before.
    passwordAwaited_ = true;
    AfterFirstPaint([this] {
        if (!passwordAwaited_) {
            return;
        }
        QPointer<LoginWindow> self(this);
        process_.platform.secretStore->Load(kPasswordSecretKey,
                                            [self](std::optional<std::string> stored) {
                                                if (self) {
                                                    self->OnRememberedPassword(std::move(stored));
                                                }
                                            });
    });
}

void LoginWindow::OnRememberedPassword(std::optional<std::string> stored) {
    // Typing a password or unticking "remember" while the store was asking made
    // the answer unwanted.
    if (!passwordAwaited_) {
        return;
    }
    passwordAwaited_ = false;
    ApplyRememberedPassword(stored.value_or(std::string()));
}

void LoginWindow::ApplyRememberedPassword(const std::string& password) {
    process_.signIn.Update([&](SignInValues::Snapshot& v) { v.password = password; });
    restoring_ = true;
    编辑框_密码->SetText(password);
    restoring_ = false;
    // The automatic sign-in waits for the password; unticking the box while
    // waiting cancels it.
    if (autoSignInPending_ && autoLoginBox.IsTicked()) {
        StartSignIn();
    }
    autoSignInPending_ = false;
}

void LoginWindow::OnAccountChanged() {
    const std::string account = 编辑框_帐号->Text();
    process_.signIn.Update([&](SignInValues::Snapshot& v) { v.account = account; });
    SettingsOf(process_).Write(service::kAccount, account);
}

void LoginWindow::OnPasswordChanged() {
    const std::string password = 编辑框_密码->Text();
    process_.signIn.Update([&](SignInValues::Snapshot& v) { v.password = password; });
    if (restoring_) {
        return;
    }
    passwordAwaited_ = false;
    if (rememberBox.IsTicked()) {
        process_.platform.secretStore->Store(kPasswordSecretKey, password, {});
    }
}

void LoginWindow::OnOptionPressed(OptionBox& box) {
    if (box.Toggle().empty()) {
        return;
    }
    const std::string account = 编辑框_帐号->Text();
    const std::string password = 编辑框_密码->Text();
    const std::string remember = rememberBox.Tag();
    const std::string autoLogin = autoLoginBox.Tag();
    process_.signIn.Update([&](SignInValues::Snapshot& v) {
        v.account = account;
        v.password = password;
        v.remember = remember;
        v.autoLogin = autoLogin;
    });
    service::Settings settings = SettingsOf(process_);
    settings.Write(service::kAccount, account);
    if (remember != "yes") {
        passwordAwaited_ = false;
        process_.platform.secretStore->Remove(kPasswordSecretKey, {});
    } else if (!passwordAwaited_) {
        // While the remembered password is still on its way, the store already
        // holds it, and the empty box must not overwrite it.
        process_.platform.secretStore->Store(kPasswordSecretKey, password, {});
    }
    settings.Write(service::kRememberPassword, remember);
    settings.Write(service::kAutoSignIn, autoLogin);
}

}  // namespace tamsor::app
