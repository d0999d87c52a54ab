#pragma once
// Programs that tests start beside them (buses, services, sandboxes, displays) go
// when the test program goes, also when it dies on a failed check or a sanitizer's
// report. Left running, they would keep the test runner's output pipe open, and
// the runner would wait for its time-out before it reports the failure.
#include <QProcess>
#include <csignal>

#include <sys/prctl.h>

namespace tamsor::testing {

// Call before `process.start()`. `signal`: SIGTERM for a script that cleans up
// after itself on exit.
inline void EndWithThisProgram(QProcess& process, int signal = SIGKILL) {
    process.setChildProcessModifier([signal] { ::prctl(PR_SET_PDEATHSIG, signal); });
}

}  // namespace tamsor::testing
