#pragma once
#include <string>

#include "platform/system/system_services.h"

namespace tamsor::app {

struct Process;

// Claims the system-wide name for this copy. When another copy holds it, shows
// `text` under the title "友情提醒:" with `icon`, ends the program after the box is
// closed and returns false; the other copy is not told.
bool SingleInstanceGuard(Process& process, const std::string& name, const std::string& text,
                         platform::MessageIcon icon);

}  // namespace tamsor::app
