#pragma once
// The program's windows and how they call on each other.
#include "app/confirm_window.h"
#include "app/history_window.h"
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

    Process& process;
    TrayIcon tray;
    LoginWindow login;
    MainWindow main;
    ConfirmWindow confirm;
    supervision::AdapterWindow adapterPicker;
    HistoryWindow history;
};

}  // namespace tamsor::app
