// Starting with the user's session: the option box of the main window and the
// registration of the running executable.
#include <filesystem>

#include "app/login_settings.h"
#include "app/main_window.h"

namespace tamsor::app {

namespace {
std::string EntryName(const std::string& executablePath) {
    return std::filesystem::path(executablePath).filename().string();
}
}  // namespace

void MainWindow::RegisterStartWithSystem() {
    const std::string executable = process_.platform.processControl->ExecutablePath();
    std::error_code error;
    if (executable.empty() || !std::filesystem::exists(executable, error)) {
        return;
    }
    process_.platform.autostart->Register(EntryName(executable), executable);
}

void MainWindow::OnStartWithSystemPressed() {
    const std::string tag = startWithSystemBox.Toggle();
    if (tag.empty()) {
        return;
    }
    SettingsOf(process_).Write(service::kStartWithSystem, tag);
    if (tag == "yes") {
        RegisterStartWithSystem();
    } else {
        process_.platform.autostart->Cancel(
            EntryName(process_.platform.processControl->ExecutablePath()));
    }
}

}  // namespace tamsor::app
