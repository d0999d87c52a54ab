// The supervision options wired to the main window: the kill-switch with its
// adapter picker, and taking the window off the screen after a connect.
#include "app/main_window_parts.h"

namespace tamsor::app {

supervision::KillSwitch::Controls MainWindow::Parts::KillSwitchControls(MainWindow& window) {
    return {window.killSwitchBox.box,     window.killSwitchBox.label, window.透明标签_恢复网卡,
            window.时钟_异常掉线禁用网卡, window.透明标签_连接状态,   window.透明标签_当前IP,
            window.透明标签_归属地,       window.超级按钮_连接};
}

supervision::KillSwitch::Services MainWindow::Parts::KillSwitchServices(
    MainWindow& window, Process& process, const vpn::ConnectButtonFaces& faces) {
    return {process.killSwitch,
            *process.platform.remoteAccess,
            *process.platform.adapters,
            process.dialer,
            faces,
            [&process] { return SettingsOf(process); },
            [&window](bool ticked) { window.killSwitchBox.Set(ticked); },
            [&window] {
                if (window.hooks_.openAdapterWindow) {
                    window.hooks_.openAdapterWindow();
                }
            }};
}

void MainWindow::ArmKillSwitch() {
    parts_->killSwitch.Arm();
}

void MainWindow::HideAfterConnect() {
    if (hooks_.hideAfterConnect) {
        hooks_.hideAfterConnect();
    }
}

}  // namespace tamsor::app
