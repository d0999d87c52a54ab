#pragma once
// Conversions between the program's UTF-8 text and GB18030, the encoding of the
// settings file (it reads and writes every code-page-936 byte the same).
#include <optional>
#include <string>

namespace tamsor::platform {

bool IsValidUtf8(const std::string& bytes);
// GB18030 bytes to UTF-8; nullopt when the bytes are not valid GB18030.
std::optional<std::string> Gb18030ToUtf8(const std::string& bytes);
// UTF-8 to GB18030; nullopt when the text is not valid UTF-8.
std::optional<std::string> Utf8ToGb18030(const std::string& text);
// GB18030 bytes to UTF-8 where every undecodable byte, and a sequence cut off at
// the end, becomes U+FFFD.
std::string Gb18030ToUtf8Lossy(const std::string& bytes);

}  // namespace tamsor::platform
