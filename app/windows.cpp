#include "app/windows.h"

#include "app/catalogue_jobs.h"
#include "app/end_program.h"
#include "vpn/connections.h"

namespace tamsor::app {

Windows::Windows(Process& processValues)
    : process(processValues),
      login(process, {[this] {
                          main.Load();
                          main.SetVisible(true);
                      },
                      [this] { StartSilentDownloads(process); }}),
      main(process, {[this] {
                         confirm.Load();
                         confirm.SetVisible(true);
                         confirm.ShowPrompt();
                     },
                     [this] { tray.Install(main); },
                     [this] {
                         adapterPicker.Load();
                         adapterPicker.SetVisible(true);
                     },
                     [this] { tray.HideOwner(); },
                     [this] {
                         history.Refresh();
                         history.Load();
                         history.SetVisible(true);
                     }}),
      confirm(process, {[this] {
                            login.SetVisible(true);
                            confirm.SetVisible(false);
                            main.SetVisible(false);
                        },
                        [this] {
                            vpn::HangUp(*process.platform.remoteAccess, process.dialer, "");
                            process.ipHistory.EndHeld(history::UnixNow());
                            EndProgram(process);
                        },
                        [this] { main.SetVisible(true); }}),
      adapterPicker(process.killSwitch, *process.platform.adapters,
                    {[this] { main.ArmKillSwitch(); }}),
      history(process.ipHistory) {
    confirm.SetOwner(&main);
    history.SetOwner(&main);
    adapterPicker.SetOwner(&main);
}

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

}  // namespace tamsor::app
