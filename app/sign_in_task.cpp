// A sign-in: checks the boxes, makes sure the machine is online, asks the
// service and, when it accepts, opens the main window and hides this one. Runs on
// a worker; every control access is carried over to the window thread, and a
// sign-in abandoned at close shows nothing more.
#include "app/login_texts.h"
#include "app/login_window.h"
#include "platform/toolkit/window_thread.h"
#include "service/service_client.h"

namespace tamsor::app {

namespace texts = login_texts;

void LoginWindow::StartSignIn() {
    process_.signInThreadSlot = process_.workers.Start([this] { SignInTask(); });
}

void LoginWindow::SignInTask() {
    超级按钮_登录->SetEnabled(true);
    const std::string account = 编辑框_帐号->Text();
    const std::string password = 编辑框_密码->Text();
    if (account.empty() && password.empty()) {
        透明标签_登录状态->SetText(texts::kEnterBoth);
    } else {
        if (account.empty()) {
            透明标签_登录状态->SetText(texts::kEnterAccount);
        }
        if (password.empty()) {
            透明标签_登录状态->SetText(texts::kEnterPassword);
        }
    }

    platform::Internet& internet = *process_.platform.internet;
    if (!internet.IsOnline()) {
        if (!internet.IsOnline()) {
            透明标签_登录状态->SetText(texts::kOffline);
        }
        return;
    }
    if (编辑框_帐号->Text().empty() || 编辑框_密码->Text().empty()) {
        return;
    }
    service::ServiceClient client(internet, *process_.platform.osVersion, process_.platform.config);
    const service::SignInReply reply = client.SignIn(编辑框_帐号->Text(), 编辑框_密码->Text());
    if (toolkit::CurrentStopToken().stop_requested()) {
        return;
    }
    process_.signIn.Update([&](SignInValues::Snapshot& v) {
        v.lastReply = reply.replyText;
        v.replyCode = reply.code;
    });
    透明标签_登录状态->SetText(reply.replyText.empty() ? texts::kHttpsUnreachable
                                                       : texts::kHttpsReachable);
    if (reply.code != texts::kSignInAccepted) {
        process_.signIn.Update([&](SignInValues::Snapshot& v) { v.errorMessage = reply.message; });
        透明标签_登录状态->SetText(reply.message);
        return;
    }
    透明标签_登录状态->SetText("");
    process_.signIn.Update([&](SignInValues::Snapshot& v) { v.expiryTime = reply.expiry; });
    超级按钮_登录->SetEnabled(false);
    // The stop can come while this worker waits for the window thread: the
    // opening is then skipped there.
    const std::stop_token stop = toolkit::CurrentStopToken();
    toolkit::CallOnWindowThread([this, stop] {
        if (!stop.stop_requested() && hooks_.openMainWindow) {
            hooks_.openMainWindow();
        }
    });
    SetVisible(false);
    超级按钮_登录->SetEnabled(true);
}

}  // namespace tamsor::app
