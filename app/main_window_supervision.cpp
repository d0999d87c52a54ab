// The supervision options wired to the main window: the kill-switch with its
// adapter picker, the reconnect policies, and taking the window off the screen
// after a connect.
#include "app/main_window_parts.h"

namespace tamsor::app {

// The kill-switch box, its restore label, its timer and the three status labels it updates.
supervision::KillSwitch::Controls MainWindow::Parts::KillSwitchControls(MainWindow& window) {
    return {window.killSwitchBox.box,     window.killSwitchBox.label, window.透明标签_恢复网卡,
            window.时钟_异常掉线禁用网卡, window.透明标签_连接状态,   window.透明标签_当前IP,
            window.透明标签_归属地};
}

supervision::KillSwitch::Services MainWindow::Parts::KillSwitchServices(
    MainWindow& window, Process& process, vpn::ConnectionPanel& connection) {
    return {process.killSwitch,
            *process.platform.remoteAccess,
            *process.platform.adapters,
            *process.platform.networkBlock,
            process.dialer,
            connection,
            [&process] { return SettingsOf(process); },
            [&window](bool ticked) { window.killSwitchBox.Set(ticked); },
            [&window] {
                if (window.hooks_.openAdapterWindow) {
                    window.hooks_.openAdapterWindow();
                }
            }};
}

// Each option is wrapped with a setter that captures its OptionBox by reference, so the window
// must outlive the policies.
supervision::ReconnectPolicies::Controls MainWindow::Parts::ReconnectControls(MainWindow& window) {
    const auto optionOf = [](OptionBox& optionBox) {
        return supervision::ReconnectPolicies::Option{
            optionBox.box, optionBox.label, [&optionBox](bool ticked) { optionBox.Set(ticked); }};
    };
    return {optionOf(window.autoReconnectBox),
            optionOf(window.scheduledReconnectBox),
            optionOf(window.minimiseAfterConnectBox),
            window.编辑框_定时重连秒数,
            window.透明标签_定时重连错误提示,
            window.时钟_掉线自动重连,
            window.时钟_定时重连,
            window.透明标签_连接状态,
            window.透明标签_当前IP,
            window.透明标签_归属地};
}

supervision::ReconnectPolicies::Services MainWindow::Parts::ReconnectServices(
    Process& process, vpn::ConnectionPanel& connection) {
    // The scheduled interval is shared as process.reconnectSeconds, the same string OnCreate
    // restores.
    return {connection,         *process.platform.remoteAccess,
            process.killSwitch, process.reconnectSeconds,
            process.clock,      [&process] { return SettingsOf(process); }};
}

// Called from the adapter picker; it works only after Parts is built.
void MainWindow::ArmKillSwitch() {
    parts_->killSwitch.Arm();
}

// This answers from the reconnect policies' own retry state.
bool MainWindow::ReconnectWaiting() const {
    return parts_->reconnect.RetryWaiting();
}

void MainWindow::HideAfterConnect() {
    // With no hook set, the window stays as it is after a connect.
    if (hooks_.hideAfterConnect) {
        hooks_.hideAfterConnect();
    }
}

}  // namespace tamsor::app
