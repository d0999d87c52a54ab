#pragma once
#include <functional>
#include <optional>
#include <string>

#include "app/option_box.h"
#include "app/process.h"
#include "platform/toolkit/edit_box.h"
#include "platform/toolkit/image_button.h"
#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/window.h"

namespace tamsor::app {

// The sign-in window, the program's first window. Its creation runs the rest of
// start-up: the single-instance guard, the Enter trigger, the hang-up of a
// tunnel left from an earlier run, the silent catalogue downloads when online,
// the settings path and the restore of the remembered sign-in values.
class LoginWindow : public toolkit::Window {
    Q_OBJECT
public:
    static constexpr QSize kSize{349, 455};

    struct Hooks {
        // Loads the main window and makes it visible; runs on the window thread.
        std::function<void()> openMainWindow;
        // Starts the two silent catalogue downloads.
        std::function<void()> startCatalogueDownloads;
    };

    LoginWindow(Process& process, Hooks hooks);

    // Starts a sign-in on a new worker and keeps it in SignInThreadSlot.
    void StartSignIn();

    toolkit::EditBox* 编辑框_帐号;
    toolkit::EditBox* 编辑框_密码;
    toolkit::ImageButton* 超级按钮_登录;
    toolkit::TransparentLabel* 透明标签_登录状态;
    OptionBox rememberBox;   // 图片框_记住密码 under 透明标签_记住密码
    OptionBox autoLoginBox;  // 图片框_自动登录 under 透明标签_自动登录
    toolkit::TransparentLabel* 透明标签_关闭;
    toolkit::TransparentLabel* 标签1;

protected:
    void OnCreate() override;
    // A close request from the system (Alt+F4) does what the close control does.
    void closeEvent(QCloseEvent* event) override;
    // Where no system-wide keyboard can be read (Wayland), Enter typed into
    // this window signs in, by the trigger's rule: alone, once per press.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Restore();
    void OnRememberedPassword(std::optional<std::string> stored);
    void ApplyRememberedPassword(const std::string& password);
    void OnAccountChanged();
    void OnPasswordChanged();
    void OnOptionPressed(OptionBox& box);
    void OnClosePressed();
    void SignInTask();
    void StyleControls();

    Process& process_;
    Hooks hooks_;
    // Box changes made by Restore itself write the same values back; this keeps
    // the password out of the store while the remember box is not yet restored.
    bool restoring_ = false;
    // The remembered password has been asked of the secret store and is still wanted.
    bool passwordAwaited_ = false;
    // Both keys said "yes" at the restore: sign in once the password is there.
    bool autoSignInPending_ = false;
};

}  // namespace tamsor::app
