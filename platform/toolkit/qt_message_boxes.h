#pragma once
// Messages shown in a window, over the window the user is looking at.
#include "platform/system/system_services.h"

namespace tamsor::platform {

class QtMessageBoxes : public MessageBoxes {
public:
    void Show(const std::string& title, const std::string& text, MessageIcon icon) override;
};

}  // namespace tamsor::platform
