#pragma once
// The crash handler: fatal signals and uncaught exceptions on any thread end in
// a report titled "程序异常：", then the process ends.
//
// Nothing is drawn inside the fault: the handler writes what it knows to a file
// with async-signal-safe calls and starts a fresh copy of the program in
// report-only mode (the environment variable kCrashReportVariable names the
// file), which shows the report. The faulting process then ends at once.
#include <string>

#include "platform/system/system_services.h"

namespace tamsor::app {

inline constexpr const char* kCrashReportVariable = "TAMSOR_CRASH_REPORT";
inline constexpr const char* kCrashTitle = "程序异常：";
inline constexpr const char* kCrashFallbackText =
    "程序发生严重错误，无法获取异常信息，程序准备关闭";

// Installs the handler for the whole process. `reporter` is the program started
// in report-only mode (normally this executable); `reportDir` is where the
// details file goes.
void InstallCrashHandler(const std::string& reporter, const std::string& reportDir);

// Report-only mode: shows the report of the details file and returns the exit code.
// An unreadable or empty file gives the fallback text.
int ShowCrashReport(const std::string& detailsPath, platform::MessageBoxes& boxes);

}  // namespace tamsor::app
