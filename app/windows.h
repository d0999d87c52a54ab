#pragma once
// The program's windows and how they call on each other.
#include <memory>

#include "app/confirm_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/process.h"
#include "app/tray_icon.h"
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

    Process& process;
    TrayIcon tray;
    LoginWindow login;

private:
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<ConfirmWindow> confirm_;
    std::unique_ptr<supervision::AdapterWindow> adapterPicker_;
};

}  // namespace tamsor::app
