#include "platform/system/real_system.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>

#include "platform/system/executable_path.h"
#include "platform/toolkit/pictures.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::platform {

std::string RealTempDirectory::Path() {
    return toolkit::FromQt(QDir::tempPath());
}

void QtMessageBoxes::Show(const std::string& title, const std::string& text, MessageIcon icon) {
    toolkit::CallOnWindowThread([&] {
        QMessageBox box(icon == MessageIcon::Error     ? QMessageBox::Critical
                        : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                       : QMessageBox::Information,
                        toolkit::ToQt(title), toolkit::ToQt(text), QMessageBox::Ok,
                        // Centred over the window the user is looking at, if any.
                        QApplication::activeWindow());
        box.setWindowIcon(toolkit::LoadIcon());
        box.exec();
    });
}

void StderrMessageBoxes::Show(const std::string& title, const std::string& text, MessageIcon) {
    std::fprintf(stderr, "%s %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

void RealProcessControl::End(int code) {
    std::fflush(nullptr);
    // Workers still running end with the process; nothing waits for them.
    _exit(code);
}

std::string RealProcessControl::ExecutablePath() {
    return ExecutablePathFromLink("/proc/self/exe");
}

}  // namespace tamsor::platform
