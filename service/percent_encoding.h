#pragma once
#include <string>
#include <string_view>

namespace tamsor::service {

// Percent-encodes a value for a URL query: the unreserved characters A-Z a-z 0-9
// "-" "." "_" "~" stay, every other byte becomes "%XX" (upper-case hex), so the
// server decodes exactly the bytes that went in.
std::string PercentEncode(std::string_view value);

}  // namespace tamsor::service
