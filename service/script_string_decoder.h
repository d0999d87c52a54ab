#pragma once
// The two decoding rules that service replies were written for, done without a
// script engine: the inside of a single-quoted script string literal, and the
// ECMAScript `unescape` function (ECMA-262 Annex B). Both work on UTF-16 code
// units, as the script language does.
#include <optional>
#include <string>

namespace tamsor::service {

// The value of the literal '<body>'; nullopt when the body cannot stand inside
// one: an unescaped quote or line break, a backslash at the very end (it would
// escape the closing quote), or a bad \x or \u escape.
std::optional<std::u16string> DecodeSingleQuotedBody(const std::u16string& body);

// "%uXXXX" becomes that code unit and "%XX" the character 0..255; every other
// "%" stays as it is.
std::u16string UnescapeAnnexB(const std::u16string& text);

}  // namespace tamsor::service
