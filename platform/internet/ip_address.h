#pragma once
// Telling an address from any other text, as the socket interface reads one.
#include <string>

namespace tamsor::platform {

// Whether `text` is, whole, an IPv4 address in dotted decimal or an IPv6
// address: no blanks around it, no leading '-', no zero byte inside.
bool IsIpAddress(const std::string& text);

}  // namespace tamsor::platform
