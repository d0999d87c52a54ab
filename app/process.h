#pragma once
// The program's process-wide values, created by the entry and handed by reference
// to every module. Tests make a fresh one per test.
#include "platform/platform.h"
#include "platform/toolkit/workers.h"

namespace tamsor::app {

struct Process {
    explicit Process(platform::Platform platformServices) : platform(std::move(platformServices)) {}
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    platform::Platform platform;
    // Declared last so that it is destroyed first: workers stop before the
    // values they use go away.
    toolkit::Workers workers;
};

}  // namespace tamsor::app
