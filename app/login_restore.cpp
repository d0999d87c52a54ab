// Restoring and saving the sign-in values: the boxes, the option boxes and the
// remembered password.
//
// The password is kept in the secret store, and only while "remember" is ticked;
// the settings file never holds it. A password found in the file (written by an
// older version) is moved to the store and its key blanked.
#include "app/login_settings.h"
#include "app/login_window.h"

namespace tamsor::app {

void LoginWindow::Restore() {
    service::Settings settings = SettingsOf(process_);
    const std::string remember = settings.Read(service::kRememberPassword);
    process_.signIn.Update([&](SignInValues::Snapshot& v) { v.remember = remember; });
    if (remember == "yes") {
        rememberBox.Set(true);
        const std::string account = settings.Read(service::kAccount);
        std::string password;
        if (auto stored = process_.platform.secretStore->Load(kPasswordSecretKey)) {
            password = *stored;
        }
        const std::string plain = settings.Read(service::kPassword);
        if (!plain.empty()) {
            if (password.empty()) {
                password = plain;
            }
            if (process_.platform.secretStore->Store(kPasswordSecretKey, password)) {
                settings.ClearStoredPassword();
            }
        }
        process_.signIn.Update([&](SignInValues::Snapshot& v) {
            v.account = account;
            v.password = password;
        });
        restoring_ = true;
        编辑框_帐号->SetText(account);
        编辑框_密码->SetText(password);
        restoring_ = false;
        const std::string autoLogin = settings.Read(service::kAutoSignIn);
        process_.signIn.Update([&](SignInValues::Snapshot& v) { v.autoLogin = autoLogin; });
        if (autoLogin == "yes") {
            autoLoginBox.Set(true);
            StartSignIn();
        }
    } else {
        if (remember == "no") {
            rememberBox.Set(false);
        }
        // A password left in the file by an older version is not kept in the
        // clear, and not remembered either since "remember" is off.
        if (!settings.Read(service::kPassword).empty()) {
            settings.ClearStoredPassword();
        }
    }
}

void LoginWindow::OnAccountChanged() {
    const std::string account = 编辑框_帐号->Text();
    process_.signIn.Update([&](SignInValues::Snapshot& v) { v.account = account; });
    SettingsOf(process_).Write(service::kAccount, account);
}

void LoginWindow::OnPasswordChanged() {
    const std::string password = 编辑框_密码->Text();
    process_.signIn.Update([&](SignInValues::Snapshot& v) { v.password = password; });
    if (!restoring_ && rememberBox.IsTicked()) {
        process_.platform.secretStore->Store(kPasswordSecretKey, password);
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
    if (remember == "yes") {
        process_.platform.secretStore->Store(kPasswordSecretKey, password);
    } else {
        process_.platform.secretStore->Remove(kPasswordSecretKey);
    }
    settings.Write(service::kRememberPassword, remember);
    settings.Write(service::kAutoSignIn, autoLogin);
}

}  // namespace tamsor::app
