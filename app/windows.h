#pragma once
// The program's windows and how they call on each other.
#include <functional>
#include <memory>
#include <vector>

#include "app/address_hook.h"
#include "app/confirm_window.h"
#include "app/history_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/process.h"
#include "app/tray_icon.h"
#include "app/tunnel_notices.h"
#include "platform/toolkit/caret_blink.h"
#include "supervision/adapter_window.h"

namespace tamsor::app {

class Windows {
public:
    explicit Windows(Process& process);
    ~Windows();

    // Program start after the toolkit is up: the key trigger table, the release
    // routine and the sign-in window.
    void Start();

    // The windows behind the sign-in window are built when first needed, so that
    // the sign-in window shows without waiting for them. Window thread only.
    MainWindow& Main();
    ConfirmWindow& Confirm();
    supervision::AdapterWindow& AdapterPicker();
    HistoryWindow& History();
    bool MainBuilt() const { return main_ != nullptr; }
    // Listens to the main window's connection panel, from when it is built on.
    void AddPanelListener(vpn::ConnectionListener listener);
    // From the sign-in's opening of the main window until a logout.
    bool SignedIn() const { return signedIn_; }
    // Runs after each sign-in and each logout. Window thread.
    void AddSessionListener(std::function<void()> listener);

    Process& process;
    TrayIcon tray;
    LoginWindow login;
    // The user's command after each new public IP.
    AddressHook addressHook;
    // The notification after each new public IP, when asked for.
    TunnelNotices notices;

private:
    void SetSignedIn(bool signedIn);
    // The tray icon's picture and tip follow what the main window shows.
    void ShowTunnelOnTray();

    bool signedIn_ = false;
    std::vector<std::function<void()>> sessionListeners_;
    // The caret of the edit boxes rests after 10 s without input.
    toolkit::CaretBlinkTimeout caretBlink_;
    std::vector<vpn::ConnectionListener> panelListeners_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<ConfirmWindow> confirm_;
    std::unique_ptr<supervision::AdapterWindow> adapterPicker_;
    std::unique_ptr<HistoryWindow> history_;
};

}  // namespace tamsor::app
