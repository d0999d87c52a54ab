// The opening of the main window: what it restores from the settings and what it
// starts, in a fixed order.
#include "app/catalogue_jobs.h"
#include "app/main_window.h"
#include "app/main_window_parts.h"
#include "app/main_window_texts.h"
#include "supervision/reconnect_rules.h"

namespace tamsor::app {

// Settings are read in one pass and applied to the boxes and timers before the defaults are
// settled. The protocol, server and line mode are final only at the end, where they go to the
// protocol marks, the connect button and the line list. For example, a stored "L2TP" with the
// static line mode reaches SetProtocol as "SSTP".
void MainWindow::OnCreate() {
    MainWindowValues& values = process_.windowValues;
    StartSilentDownloads(process_);
    if (hooks_.installTrayIcon) {
        hooks_.installTrayIcon();
    }
    SetCaption(kCaption);
    const SignInValues::Snapshot signIn = process_.signIn.Get();
    透明标签_帐号->SetText(signIn.account);
    透明标签_到期时间_内容->SetText(signIn.expiryTime);
    values.lineFilter.clear();

    service::Settings settings = SettingsOf(process_);
    values.protocol = settings.Read(service::kProtocol);
    values.chosenServer = settings.Read(service::kServer);
    std::string lineName = settings.Read(service::kServerName);
    values.lineMode = settings.Read(service::kLineMode);
    const bool minimiseAfterConnect = service::IsYes(settings.Read(service::kMinimiseAfterConnect));
    const bool scheduledReconnect = service::IsYes(settings.Read(service::kScheduledReconnect));
    const bool startWithSystem = service::IsYes(settings.Read(service::kStartWithSystem));
    const bool killSwitchArmed = service::IsYes(settings.Read(service::kKillSwitch));
    process_.killSwitch.adapter = settings.Read(service::kKillSwitchAdapter);
    // Only a stored value that IsYes accepts is kept as "yes"; any other text is written back as
    // "no".
    process_.killSwitch.blockAll =
        service::IsYes(settings.Read(service::kKillSwitchBlockAll)) ? "yes" : "no";
    const bool autoReconnect = service::IsYes(settings.Read(service::kAutoReconnect));

    if (killSwitchArmed) {
        // Only a stored armed state is restored, but ShowLeftBlock runs on every opening.
        parts_->killSwitch.RestoreArmed();
    }
    parts_->killSwitch.ShowLeftBlock();
    if (startWithSystem) {
        startWithSystemBox.Set(true);
        // The start-with-system entry is registered again on each opening while the option is
        // stored on.
        RegisterStartWithSystem();
    }
    if (scheduledReconnect) {
        // The stored interval is applied as it is: the 15-second floor holds only
        // when the user switches the option on.
        const std::string seconds = settings.Read(service::kScheduledReconnectSeconds);
        process_.reconnectSeconds = seconds;
        编辑框_定时重连秒数->SetText(seconds);
        scheduledReconnectBox.Set(true);
        // The timer's period is derived from the stored seconds text by IntervalPeriodMs.
        时钟_定时重连->SetPeriod(supervision::IntervalPeriodMs(seconds));
    }
    if (minimiseAfterConnect) {
        minimiseAfterConnectBox.Set(true);
    }
    if (autoReconnect) {
        autoReconnectBox.Set(true);
        时钟_掉线自动重连->SetPeriod(supervision::kAutoReconnectPeriodMs);
    }
    parts_->newIp.Restore();
    if (values.protocol.empty()) {
        values.protocol = "PPTP";
    }
    if (values.chosenServer.empty()) {
        // With no stored server, the configured default is used and its fixed name replaces any
        // stored line name.
        values.chosenServer = process_.platform.config.defaultServer;
        lineName = kDefaultLineName;
    }
    透明标签_当前线路->SetText(lineName);
    透明标签_已选线路->SetText(lineName);
    if (values.lineMode.empty()) {
        values.lineMode = lines::kDynamicMode;
    }
    if (values.lineMode == lines::kStaticMode) {
        // The static line mode forces SSTP whatever protocol was stored.
        values.protocol = "SSTP";
    }
    parts_->protocol.SetProtocol(values.protocol);
    parts_->connection.RefreshConnectButton();
    parts_->lineView.SwitchLineMode(values.lineMode);
    // The list is filled after a delay of 2000, not during the opening itself.
    parts_->lineView.StartDelayedRefill(2000);
}

}  // namespace tamsor::app
