#pragma once
// The two decoding rules that service replies were written for, done without a
// script engine: the inside of a single-quoted script string literal, and the
// ECMAScript `unescape` function (ECMA-262 Annex B). Both work on UTF-16 code
// units, as the script language does.
#include <string>

namespace tamsor::service {

// Both decode in place, in one pass: what they write never outgrows what they
// have read, so the text is its own output.

// Turns `text` into the value of the literal '<text>'; false, with `text` left
// half decoded, when it cannot stand inside one: an unescaped quote or line
// break, a backslash at the very end (it would escape the closing quote), or a
// bad \x or \u escape.
bool DecodeSingleQuotedBody(std::u16string& text);

// "%uXXXX" becomes that code unit and "%XX" the character 0..255; every other
// "%" stays as it is.
void UnescapeAnnexB(std::u16string& text);

}  // namespace tamsor::service
