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
    process.platform.processControl->End(0);
}

}  // namespace tamsor::app
