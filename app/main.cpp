// The program entry. It takes no arguments.
#include <QApplication>
#include <cstdlib>

#include "app/crash_handler.h"
#include "app/windows.h"
#include "platform/system/real_system.h"
#include "platform/toolkit/pictures.h"
#include "platform/toolkit/translations.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The program ends through EndProgram only, never because its windows are hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    // Stock buttons and dialogs in Chinese, and every window with the program's icon.
    tamsor::toolkit::InstallToolkitTranslation();
    QApplication::setWindowIcon(tamsor::toolkit::LoadIcon());
    if (const char* report = std::getenv(tamsor::app::kCrashReportVariable)) {
        tamsor::platform::QtMessageBoxes boxes;
        return tamsor::app::ShowCrashReport(report, boxes);
    }
    tamsor::app::Process process(
        tamsor::platform::MakePlatform(tamsor::platform::Configuration::FromEnvironment()));
    tamsor::app::InstallCrashHandler(process.platform.processControl->ExecutablePath(),
                                     process.platform.tempDirectory->Path());
    tamsor::app::Windows windows(process);
    windows.Start();
    return QApplication::exec();
}
