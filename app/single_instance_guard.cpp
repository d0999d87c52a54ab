/*
 * Lets one copy run: if the system-wide name is already held, it shows the message, ends the
 * program and returns false.
 */
#include "app/single_instance_guard.h"

#include "app/end_program.h"
#include "app/process.h"

namespace tamsor::app {

bool SingleInstanceGuard(Process& process, const std::string& name, const std::string& text,
                         platform::MessageIcon icon) {
    if (process.platform.singleInstance->TryAcquire(name)) {
        return true;
    }
    process.platform.messageBoxes->Show("友情提醒:", text, icon);
    EndProgram(process);
    return false;
}

}  // namespace tamsor::app
