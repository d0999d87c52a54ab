#pragma once
// The values that the main window's handlers share. They are read and written on
// the window thread only.
#include <string>

#include "vpn/connection_values.h"

namespace tamsor::app {

struct MainWindowValues : vpn::ConnectionValues {
    std::string confirmPrompt;  // the question the confirm window shows
};

}  // namespace tamsor::app
