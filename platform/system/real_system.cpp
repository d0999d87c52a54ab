/*
 * Small Linux system services: the temporary folder from Qt, messages written to standard error,
 * ending the process, and the executable's path read from /proc.
 */
#include "platform/system/real_system.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "platform/system/executable_path.h"
#include "platform/toolkit/text.h"

namespace tamsor::platform {

std::string RealTempDirectory::Path() {
    return toolkit::FromQt(QDir::tempPath());
}

void StderrMessageBoxes::Show(const std::string& title, const std::string& text, MessageIcon) {
    std::fprintf(stderr, "%s %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

// _exit skips atexit handlers and stdio buffers, so every stream is flushed first.
void RealProcessControl::End(int code) {
    std::fflush(nullptr);
    // Workers still running end with the process; nothing waits for them.
    _exit(code);
}

std::string RealProcessControl::ExecutablePath() {
    return ExecutablePathFromLink("/proc/self/exe");
}

}  // namespace tamsor::platform
