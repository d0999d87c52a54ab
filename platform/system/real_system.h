#pragma once
// The system services of a Linux desktop that need no more than a few lines.
#include "platform/system/system_services.h"

namespace tamsor::platform {

class RealTempDirectory : public TempDirectory {
public:
    std::string Path() override;
};

// This platform answers as a workstation edition of version 10.0.
class RealOsVersion : public OsVersion {
public:
    OsVersionInfo Query() override { return {10, 0, true}; }
};

// Messages written to standard error instead of a window, for running without a
// display (TAMSOR_MESSAGE_BOXES=stderr).
class StderrMessageBoxes : public MessageBoxes {
public:
    void Show(const std::string& title, const std::string& text, MessageIcon icon) override;
};

class RealProcessControl : public ProcessControl {
public:
    [[noreturn]] void End(int code) override;
    std::string ExecutablePath() override;
};

}  // namespace tamsor::platform
