/*
 * The yes/no window for logout and exit. Its question lives in
 * process_.windowValues.confirmPrompt: ShowPrompt copies it into the label, and OnConfirm compares
 * it with kLogoutPrompt and kExitPrompt to pick a hook. Because OnConfirm reads the prompt at
 * click time, the action follows the current prompt even if the label was not refreshed. Cancel
 * hides the window and calls showMainWindow. The close mark and a system close request only hide
 * the window.
 */
#include "app/confirm_window.h"

#include <QCloseEvent>

#include "app/main_window_texts.h"
#include "platform/toolkit/pictures.h"

namespace tamsor::app {

ConfirmWindow::ConfirmWindow(Process& process, Hooks hooks)
    : Window("ConfirmWindow", kSize),
      透明标签_提示信息(
          new toolkit::TransparentLabel(this, "透明标签_提示信息", {23, 120, 200, 20})),
      超级按钮_确认(new toolkit::ImageButton(this, "超级按钮_确认", {32, 151, 76, 30})),
      超级按钮_取消(new toolkit::ImageButton(this, "超级按钮_取消", {136, 151, 76, 30})),
      图片框_关闭(new toolkit::PictureBox(this, "图片框_关闭", {206, 17, 16, 16})),
      透明标签_关闭(new toolkit::TransparentLabel(this, "透明标签_关闭", {200, 12, 32, 24})),
      process_(process),
      hooks_(std::move(hooks)) {
    SetBackground(toolkit::LoadPicture("confirm_background", kSize));
    图片框_关闭->SetPicture(toolkit::LoadPicture("close_mark", {16, 16}));
    透明标签_提示信息->setAlignment(Qt::AlignCenter);
    透明标签_提示信息->setStyleSheet(QStringLiteral("color: #1B2B3C; font-size: 14px;"));
    // Only the normal and hot pictures are given; the other two states are left empty.
    超级按钮_确认->SetPictures({toolkit::LoadPicture("button_confirm_normal", {76, 30}),
                                toolkit::LoadPicture("button_confirm_hot", {76, 30}),
                                {},
                                {}});
    超级按钮_取消->SetPictures({toolkit::LoadPicture("button_cancel_normal", {76, 30}),
                                toolkit::LoadPicture("button_cancel_hot", {76, 30}),
                                {},
                                {}});
    透明标签_关闭->setCursor(Qt::PointingHandCursor);
    connect(超级按钮_确认, &QAbstractButton::clicked, this, [this] { OnConfirm(); });
    connect(超级按钮_取消, &QAbstractButton::clicked, this, [this] {
        SetVisible(false);
        if (hooks_.showMainWindow) {
            hooks_.showMainWindow();
        }
    });
    connect(透明标签_关闭, &toolkit::TransparentLabel::pressed, this,
            [this] { SetVisible(false); });
}

void ConfirmWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window object for the next question, and it is only hidden.
    event->ignore();
    SetVisible(false);
}

void ConfirmWindow::OnCreate() {
    ShowPrompt();
}

void ConfirmWindow::ShowPrompt() {
    透明标签_提示信息->SetText(process_.windowValues.confirmPrompt);
}

// Confirm does not hide this window itself. A prompt that matches neither text does nothing, and
// an unset hook is skipped.
void ConfirmWindow::OnConfirm() {
    const std::string& prompt = process_.windowValues.confirmPrompt;
    if (prompt == kLogoutPrompt) {
        if (hooks_.logout) {
            hooks_.logout();
        }
    } else if (prompt == kExitPrompt) {
        if (hooks_.exit) {
            hooks_.exit();
        }
    }
}

}  // namespace tamsor::app
