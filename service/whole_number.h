#pragma once
#include <string>

namespace tamsor::service {

// The leading whole number of a text: leading blanks and a sign allowed; text
// that does not start with a digit gives 0. Values beyond 32 bits are clamped.
int LeadingWholeNumber(const std::string& text);

}  // namespace tamsor::service
