#pragma once
// The values that the connection panel reads and the protocol choice writes,
// besides the chosen line. They are read and written on the window thread only.
#include <string>

#include "lines/line_view_values.h"

namespace tamsor::vpn {

struct ConnectionValues : lines::LineViewValues {
    std::string protocol;  // "PPTP", "L2TP" or "SSTP"
};

}  // namespace tamsor::vpn
