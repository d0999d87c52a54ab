/*
 * Owns the program's windows and builds the main, confirm, history and adapter windows on first
 * use, wiring their hooks to each other, to the tray icon and to the sign-in state. The login
 * window's acceptance loads and shows the main window, then marks the session signed in. The
 * confirm window's hooks either return to login and sign out, or hang up and end the program, or
 * show the main window again. Panel listeners added before the main window exists wait in
 * panelListeners_ until Main() builds it. Session listeners run on every SetSignedIn.
 */
#include "app/windows.h"

#include "app/catalogue_jobs.h"
#include "app/end_program.h"
#include "app/tray_state.h"
#include "vpn/connections.h"

namespace tamsor::app {

Windows::Windows(Process& processValues)
    : process(processValues),
      login(process, {[this] {
                          // The main window is built here on first sign-in, and it is loaded and
                          // shown before session listeners hear of the sign-in.
                          Main().Load();
                          Main().SetVisible(true);
                          SetSignedIn(true);
                      },
                      [this] { StartSilentDownloads(process); }}),
      addressHook(process),
      notices(process),
      caretBlink_(process.clock) {}

Windows::~Windows() {
    // Workers may still be writing to these windows' controls: they end before
    // the windows do. No window event runs meanwhile.
    process.workers.StopAndJoinAll();
    tray.Remove();
}

void Windows::Start() {
    process.hotkeys =
        std::make_unique<HotkeyTable>(process.platform.keyStates.get(), process.workers);
    process.releaseRoutine = [this] { tray.Remove(); };
    login.Load();
}

MainWindow& Windows::Main() {
    // Built once. Its hooks call Main() again only later, when they run, and then find main_
    // already set.
    if (!main_) {
        main_ = std::make_unique<MainWindow>(
            process, MainWindow::Hooks{[this] {
                                           Confirm().Load();
                                           Confirm().SetVisible(true);
                                           Confirm().ShowPrompt();
                                       },
                                       [this] {
                                           tray.SetExitRequest([this] { Main().RequestExit(); });
                                           tray.OfferNewIpNotice(
                                               notices.NewIpNoticeOn(),
                                               [this](bool on) { notices.SetNewIpNoticeOn(on); });
                                           // The tray picture and tip are worked out before
                                           // Install, so the icon is made showing the tunnel's
                                           // current state rather than the defaults.
                                           ShowTunnelOnTray();
                                           tray.Install(Main());
                                       },
                                       [this] {
                                           AdapterPicker().Load();
                                           AdapterPicker().SetVisible(true);
                                       },
                                       [this] { tray.HideOwner(); },
                                       [this] {
                                           History().Refresh();
                                           History().Load();
                                           History().SetVisible(true);
                                       }});
        // Listeners are attached in this order: address hook, notifications, tray update, then
        // those queued before the window existed.
        main_->Connection().AddListener(addressHook.Listener());
        main_->Connection().AddListener(notices.Listener());
        main_->Connection().AddListener(
            {[this] { ShowTunnelOnTray(); },
             [this](const std::string&, const std::string&) { ShowTunnelOnTray(); }});
        for (auto& listener : panelListeners_) {
            main_->Connection().AddListener(std::move(listener));
        }
        // The queue is emptied so the moved-from listeners are never attached again.
        panelListeners_.clear();
    }
    return *main_;
}

ConfirmWindow& Windows::Confirm() {
    if (!confirm_) {
        confirm_ = std::make_unique<ConfirmWindow>(
            process, ConfirmWindow::Hooks{[this] {
                                              // The login window is shown before the others hide,
                                              // and only then do session listeners learn of the
                                              // sign-out.
                                              login.SetVisible(true);
                                              Confirm().SetVisible(false);
                                              Main().SetVisible(false);
                                              SetSignedIn(false);
                                          },
                                          [this] {
                                              // Before the program ends, the tunnel is hung up and
                                              // the held IP-history entry is closed at the current
                                              // time.
                                              vpn::HangUp(*process.platform.remoteAccess,
                                                          process.dialer, "");
                                              process.ipHistory.EndHeld(history::UnixNow());
                                              EndProgram(process);
                                          },
                                          [this] { Main().SetVisible(true); }});
        confirm_->SetOwner(&Main());
    }
    return *confirm_;
}

void Windows::ShowTunnelOnTray() {
    MainWindow& main = Main();
    // Example: with no dial and the connect button not tagged for disconnect, a kill-switch value
    // of "yes" gives CutOff, even while a reconnect retry waits.
    const TrayState state = TrayStateOf(
        {main.Connection().Dialing(), main.超级按钮_连接->Tag(), main.透明标签_连接状态->Text(),
         process.killSwitch.disabled == "yes", main.ReconnectWaiting()});
    tray.ShowTunnel(TrayPictureOf(state), TrayTipOf(state, main.透明标签_当前IP->Text()));
}

void Windows::AddPanelListener(vpn::ConnectionListener listener) {
    // Once the main window exists, listeners go straight to its panel; before that they are queued
    // for Main() to attach.
    if (main_) {
        main_->Connection().AddListener(std::move(listener));
    } else {
        panelListeners_.push_back(std::move(listener));
    }
}

void Windows::AddSessionListener(std::function<void()> listener) {
    sessionListeners_.push_back(std::move(listener));
}

void Windows::SetSignedIn(bool signedIn) {
    // The flag is set before the listeners run, so they read the new state. They all run on every
    // call, even when the value does not change.
    signedIn_ = signedIn;
    for (const auto& listener : sessionListeners_) {
        listener();
    }
}

HistoryWindow& Windows::History() {
    if (!history_) {
        history_ = std::make_unique<HistoryWindow>(process.ipHistory);
        // A window to work in beside the main window: it stays where the user
        // moved it when opened again.
        history_->SetOwner(&Main(), toolkit::Window::OwnerPlacement::FirstShow);
    }
    return *history_;
}

supervision::AdapterWindow& Windows::AdapterPicker() {
    if (!adapterPicker_) {
        // Arming the kill switch is left to the main window, through the hook.
        adapterPicker_ = std::make_unique<supervision::AdapterWindow>(
            process.killSwitch, *process.platform.adapters, *process.platform.networkBlock,
            supervision::AdapterWindow::Hooks{[this] { Main().ArmKillSwitch(); }});
        adapterPicker_->SetOwner(&Main());
    }
    return *adapterPicker_;
}

}  // namespace tamsor::app
