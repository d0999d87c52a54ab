// The program entry. It takes no arguments but --help and --version, which
// need no display.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/crash_handler.h"
#include "app/script_control.h"
#include "app/windows.h"
#include "platform/remote_access/simulated_remote_access.h"
#include "platform/toolkit/pictures.h"
#include "platform/toolkit/qt_message_boxes.h"
#include "platform/toolkit/start_up_warm_up.h"
#include "platform/toolkit/translations.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status =
            tamsor::app::AnswerWithoutDisplay(argc, argv, TAMSOR_VERSION)) {
        return *status;
    }
    tamsor::toolkit::StartUpWarmUp warmUp;
    QApplication application(argc, argv);
    warmUp.ApplicationMade();
    // Ties the windows to the installed tamsor.desktop (the Wayland app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("tamsor"));
    // The program ends through EndProgram only, never because its windows are hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    // Stock buttons and dialogs in Chinese.
    tamsor::toolkit::InstallToolkitTranslation();
    if (const char* report = std::getenv(tamsor::app::kCrashReportVariable)) {
        tamsor::platform::QtMessageBoxes boxes;
        return tamsor::app::ShowCrashReport(report, boxes);
    }
    tamsor::platform::Configuration config = tamsor::platform::Configuration::FromEnvironment();
    config.windowPlatform = QGuiApplication::platformName().toStdString();
    tamsor::app::Process process(tamsor::platform::MakePlatform(config));
    // On the simulated dialer, `kill -USR1` drops the tunnel, to watch the
    // automatic reconnect without a real line.
    if (auto* simulated = dynamic_cast<tamsor::platform::SimulatedRemoteAccess*>(
            process.platform.remoteAccess.get())) {
        simulated->DropOnSignal();
    }
    tamsor::app::InstallCrashHandler(process.platform.processControl->ExecutablePath(),
                                     process.platform.tempDirectory->Path());
    warmUp.JoinFonts();
    tamsor::app::Windows windows(process);
    windows.Start();
    // Every window with the program's icon, from when the sign-in window is on
    // the screen: its seven sizes cost more to decode and hand to the display
    // than the window itself. Qt gives it to the windows already shown.
    windows.login.AfterFirstPaint([] { QApplication::setWindowIcon(tamsor::toolkit::LoadIcon()); });
    // Scripts reach the program on the user's session bus, from when the
    // sign-in window is on the screen; without a bus it runs on as before.
    tamsor::app::ScriptControl scripts(process, windows);
    windows.login.AfterFirstPaint([&scripts] {
        if (std::string error; !scripts.Offer({}, &error)) {
            std::fprintf(stderr, "tamsor: no control over the session bus (%s)\n", error.c_str());
        }
    });
    return QApplication::exec();
}
