#pragma once
// The conversions that service replies need, and the marker search.
// All text is UTF-8 std::string; positions count bytes from 1.
#include <string>

namespace tamsor::service {

// "#引号": stands for one double quote inside the markers given to TextBetween.
inline constexpr const char* kQuoteToken = "#引号";

// Decodes a reply: the text is read as the inside of a single-quoted string
// literal of the script language (backslash escapes), then through ECMAScript
// Annex B `unescape` ("%uXXXX", "%XX"); CR LF pairs and apostrophes come out as
// they went in. Falls back to BytesAsUnicodeText where the literal is not valid.
std::string UnescapeReply(const std::string& text);

// The bytes read as UTF-16LE code units, as UTF-8 text.
std::string BytesAsUnicodeText(const std::string& bytes);

// Reply bytes as local text: UTF-8 decoding with invalid sequences as U+FFFD.
std::string Utf8ToLocalText(const std::string& bytes);

// Reply bytes as local text: kept when valid UTF-8, otherwise decoded from GB18030
// (and what is still undecodable becomes U+FFFD).
std::string ReplyBytesToLocalText(std::string bytes);

// The text between `left` and the next `right` after it, searching from byte
// position `from` (1-based); empty when either marker is missing.
std::string TextBetween(const std::string& text, const std::string& left, const std::string& right,
                        size_t from = 1, bool ignoreCase = false);

}  // namespace tamsor::service
