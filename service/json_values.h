#pragma once
// How a JSON value reads as a number or as text. JsonDocument and the catalogue
// reader both go through these, so a member read by path and the same member read
// while walking the array give the same result.
#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsor::service {

// A number the way a script engine prints it: shortest round-trip digits, plain
// notation from 1e-6 up to below 1e21, exponent form outside ("1e+21", "1e-7"),
// "0" for both zeros.
std::string ScriptNumberText(double value);

// Truncates toward zero and wraps into 32 bits, as a script engine converts a
// number to a 32-bit integer; NaN and infinities give 0.
std::int32_t TruncateToInt32(double value);

// The numeric value of a JSON number (integers as the double they round to);
// nothing for every other kind.
std::optional<double> NumberOf(const simdjson::dom::element& value);

// A text member as read: strings as they are, numbers as ScriptNumberText, every
// other kind (true, false, null, objects, arrays) as empty text.
std::string TextOf(const simdjson::dom::element& value);

// The member `key` of `object`; when a key repeats, the last one counts, as in a
// script engine's object. Nothing when absent.
std::optional<simdjson::dom::element> MemberOf(const simdjson::dom::object& object,
                                               std::string_view key);

}  // namespace tamsor::service
