#pragma once
// Conversions between the program's UTF-8 text and code page 936 as Windows
// reads and writes it, the encoding of the settings file: GB18030 (which reads
// and writes every other code-page-936 byte the same), except that the single
// byte 0x80 is the euro sign both ways.
#include <optional>
#include <string>

namespace tamsor::platform {

bool IsValidUtf8(const std::string& bytes);
// GB18030 bytes to UTF-8; nullopt when the bytes are not valid GB18030. A
// 0x80 where a character starts reads as the euro sign, as does A2 E3.
std::optional<std::string> Gb18030ToUtf8(const std::string& bytes);
// UTF-8 to GB18030, the euro sign as 0x80; nullopt when the text is not valid
// UTF-8.
std::optional<std::string> Utf8ToGb18030(const std::string& text);
// GB18030 bytes to UTF-8 where every undecodable byte, and a sequence cut off at
// the end, becomes U+FFFD.
std::string Gb18030ToUtf8Lossy(const std::string& bytes);

}  // namespace tamsor::platform
