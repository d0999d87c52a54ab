#pragma once
// The program's process-wide values, created by the entry and handed by reference
// to every module. Tests make a fresh one per test.
#include <functional>
#include <memory>
#include <string>

#include "app/history_failure_notice.h"
#include "app/hotkey_table.h"
#include "app/main_window_values.h"
#include "app/settings_failure_notice.h"
#include "app/sign_in_values.h"
#include "history/history_file.h"
#include "history/ip_history_store.h"
#include "lines/line_records.h"
#include "platform/platform.h"
#include "platform/system/clock.h"
#include "platform/toolkit/workers.h"
#include "supervision/kill_switch_state.h"
#include "vpn/dialer_state.h"

namespace tamsor::app {

struct Process {
    // The profile file reports writes that fail (settings_failure_notice.h).
    explicit Process(platform::Platform platformServices,
                     platform::Clock& clockSource = platform::SystemClock())
        : platform(WithSettingsNotice(std::move(platformServices))),
          clock(clockSource),
          historyNotice(*platform.messageBoxes),
          ipHistory(history::HistoryFileIn(platform.config.dataHome), history::kDefaultRowLimit,
                    {[this](const history::HistoryFault& fault) { historyNotice.Report(fault); }}) {
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    platform::Platform platform;
    // The time of every timer and delay; tests pass a clock they move by hand.
    platform::Clock& clock;
    // Tells the user once when the IP history cannot be kept in its file.
    HistoryFailureNotice historyNotice;
    // Every public address shown, in the user's data folder (in memory when the
    // configuration names none, as in tests).
    history::IpHistoryStore ipHistory;

    // Computed once when the sign-in window is created.
    std::string settingsPath;
    SignInValues signIn;
    // The most recently started sign-in; only the close control reads it. Set from
    // the window thread (a click) and from the Enter trigger's worker, so locked.
    toolkit::WorkerSlot signInThreadSlot;
    vpn::DialerState dialer;
    lines::Catalogues catalogues;
    MainWindowValues windowValues;
    // Option values of the main window kept beside their boxes.
    std::string reconnectSeconds;
    supervision::KillSwitchValues killSwitch;

    // Run by EndProgram before the process ends.
    std::function<void()> releaseRoutine;
    bool ending = false;

    std::unique_ptr<HotkeyTable> hotkeys;

    // Declared last so that it is destroyed first: workers stop before the
    // values they use go away.
    toolkit::Workers workers;
};

}  // namespace tamsor::app
