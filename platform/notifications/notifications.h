#pragma once
// Desktop notifications: a short message that reaches the user wherever the
// program's windows are (hidden to the tray, behind others, on another desktop).
#include <string>

namespace tamsor::platform {

class Notifications {
public:
    virtual ~Notifications() = default;
    // Shows `body` under `title` and returns at once; a desktop without a
    // notification service shows nothing. Each one takes the place of the one
    // before it, so that a series (the retries of a redial) does not pile up.
    // Window thread.
    virtual void Show(const std::string& title, const std::string& body) = 0;
};

}  // namespace tamsor::platform
