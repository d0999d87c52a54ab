#pragma once
#include <functional>

#include "app/process.h"
#include "platform/toolkit/image_button.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/window.h"

namespace tamsor::app {

// The small yes/no window of logout and exit. Not modal: a second request
// replaces the question before the user answers.
class ConfirmWindow : public toolkit::Window {
    Q_OBJECT
public:
    static constexpr QSize kSize{240, 209};

    struct Hooks {
        std::function<void()> logout;  // shows the sign-in window, hides the main window
        std::function<void()> exit;    // hangs up and ends the program
        std::function<void()> showMainWindow;
    };

    ConfirmWindow(Process& process, Hooks hooks);

    // Writes the current question into its label.
    void ShowPrompt();

    toolkit::TransparentLabel* 透明标签_提示信息;
    toolkit::ImageButton* 超级按钮_确认;
    toolkit::ImageButton* 超级按钮_取消;
    toolkit::PictureBox* 图片框_关闭;
    toolkit::TransparentLabel* 透明标签_关闭;

protected:
    void OnCreate() override;
    // A close request from the system only hides it, as its close mark does.
    void closeEvent(QCloseEvent* event) override;

private:
    void OnConfirm();

    Process& process_;
    Hooks hooks_;
};

}  // namespace tamsor::app
