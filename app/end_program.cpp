#include "app/end_program.h"

#include "app/process.h"

namespace tamsor::app {

void EndProgram(Process& process) {
    if (process.ending) {
        return;
    }
    process.ending = true;
    if (process.releaseRoutine) {
        process.releaseRoutine();
    }
    // The process ends without unwinding: the history's queued rows go first,
    // for a bounded time (a file locked by another program does not hold the end).
    process.ipHistory.WaitWritten(history::kFlushAtEnd);
    process.platform.processControl->End(0);
}

}  // namespace tamsor::app
