#include "app/login_window.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "app/end_program.h"
#include "app/login_texts.h"
#include "app/single_instance_guard.h"
#include "platform/toolkit/pictures.h"
#include "platform/toolkit/window_thread.h"
#include "service/settings.h"
#include "vpn/connections.h"

namespace tamsor::app {

namespace texts = login_texts;

LoginWindow::LoginWindow(Process& process, Hooks hooks)
    : Window("LoginWindow", kSize),
      编辑框_帐号(new toolkit::EditBox(this, "编辑框_帐号", {59, 222, 262, 22})),
      编辑框_密码(new toolkit::EditBox(this, "编辑框_密码", {61, 276, 262, 22})),
      超级按钮_登录(new toolkit::ImageButton(this, "超级按钮_登录", {19, 373, 310, 45})),
      透明标签_登录状态(
          new toolkit::TransparentLabel(this, "透明标签_登录状态", {24, 345, 304, 20})),
      rememberBox(this, "图片框_记住密码", {32, 320, 15, 15}, "透明标签_记住密码",
                  {29, 318, 80, 20}, texts::kRememberCaption),
      autoLoginBox(this, "图片框_自动登录", {245, 320, 15, 15}, "透明标签_自动登录",
                   {242, 318, 80, 20}, texts::kAutoLoginCaption),
      透明标签_关闭(new toolkit::TransparentLabel(this, "透明标签_关闭", {312, 11, 24, 16})),
      标签1(new toolkit::TransparentLabel(this, "标签1", {16, 9, 20, 20})),
      process_(process),
      hooks_(std::move(hooks)) {
    StyleControls();
    connect(编辑框_帐号, &toolkit::EditBox::changed, this, [this] { OnAccountChanged(); });
    connect(编辑框_密码, &toolkit::EditBox::changed, this, [this] { OnPasswordChanged(); });
    connect(超级按钮_登录, &QAbstractButton::clicked, this, [this] { StartSignIn(); });
    connect(rememberBox.label, &toolkit::TransparentLabel::pressed, this,
            [this] { OnOptionPressed(rememberBox); });
    connect(autoLoginBox.label, &toolkit::TransparentLabel::pressed, this,
            [this] { OnOptionPressed(autoLoginBox); });
    connect(透明标签_关闭, &toolkit::TransparentLabel::pressed, this, [this] { OnClosePressed(); });
    // The icon sits in the title area.
    DragBy(标签1);
}

void LoginWindow::StyleControls() {
    // The pictures are rendered when first drawn, not before the window shows.
    SetBackground(std::string("login_background"));
    const QString editStyle = QStringLiteral(
        "QLineEdit { border: none; background: transparent; color: #1B2B3C; font-size: 14px; "
        "selection-background-color: #134F8C; }");
    编辑框_帐号->setStyleSheet(editStyle);
    编辑框_密码->setStyleSheet(editStyle);
    编辑框_帐号->setPlaceholderText(QStringLiteral("账号"));
    编辑框_密码->setPlaceholderText(QStringLiteral("密码"));
    // The password is never shown as typed.
    编辑框_密码->SetMasked(true);
    超级按钮_登录->SetPictures("button_login", {310, 45});
    透明标签_登录状态->setAlignment(Qt::AlignCenter);
    透明标签_登录状态->setStyleSheet(QStringLiteral("color: #C0392B; font-size: 12px;"));
    for (toolkit::TransparentLabel* caption : {rememberBox.label, autoLoginBox.label}) {
        caption->setStyleSheet(QStringLiteral("color: #3C4B5C; font-size: 12px;"));
    }
    透明标签_关闭->setCursor(Qt::PointingHandCursor);
}

void LoginWindow::OnCreate() {
    if (!SingleInstanceGuard(process_, texts::kGuardName, texts::kAlreadyRunning,
                             platform::MessageIcon::Error)) {
        return;
    }
    // The trigger takes its place in the table now; the key source behind it
    // opens once the window is on the screen, as its display connection and
    // event selection would hold the window back by some ms.
    process_.hotkeys->ListenLater();
    process_.hotkeys->Register(platform::vk::kReturn, 0, this, [this] { StartSignIn(); });
    AfterFirstPaint([this] { process_.hotkeys->Listen(); });
    vpn::ClearEarlierRun(*process_.platform.remoteAccess, process_.dialer);
    // The probe may take its full 8 s against a silent host: it runs beside the
    // window, and the downloads still start only once it has answered online.
    // It starts once the window is on the screen, as loading the network
    // library would compete with drawing it.
    AfterFirstPaint([this] {
        process_.workers.Start([this] {
            if (process_.platform.internet->IsOnline() && hooks_.startCatalogueDownloads &&
                !toolkit::CurrentStopToken().stop_requested()) {
                hooks_.startCatalogueDownloads();
            }
        });
    });
    SetCaption(texts::kTitle);
    process_.settingsPath =
        service::PrepareSettingsPath(process_.platform.config, *process_.platform.tempDirectory);
    Restore();
}

void LoginWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnClosePressed();
}

void LoginWindow::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries the keypad mark, which is no modifier.
    const bool alone = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!enter || process_.hotkeys == nullptr || process_.hotkeys->Live()) {
        Window::keyPressEvent(event);
        return;
    }
    // A held key repeats its press: only the first one counts.
    if (alone && !event->isAutoRepeat()) {
        StartSignIn();
    }
    event->accept();
}

void LoginWindow::OnClosePressed() {
    // The sign-in in flight is abandoned: its control writes and the opening of
    // the main window are dropped once the stop is requested.
    process_.signInThreadSlot.RequestStop();
    EndProgram(process_);
}

}  // namespace tamsor::app
