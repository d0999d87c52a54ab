#include "service/text_encodings.h"

#include <string_view>

#include "platform/system/ascii_case.h"
#include "platform/system/gb18030.h"
#include "service/script_string_decoder.h"
#include "service/unicode_text.h"

namespace tamsor::service {

namespace {

// CR LF pairs ride through the decoding as this mark: a line break cannot stand
// inside the string literal.
constexpr std::string_view kLineBreakMark = "{$}";
// Apostrophes ride through as U+2019, since one would end the literal.
constexpr std::string_view kRightSingleQuote = "\xE2\x80\x99";

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    size_t at = text.find(from);
    while (at != std::string::npos) {
        text.replace(at, from.size(), to);
        at = text.find(from, at + to.size());
    }
    return text;
}

// Text never holds a zero byte: what follows one is not part of it.
std::string UpToFirstZero(std::string text) {
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) {
        text.resize(zero);
    }
    return text;
}

// Byte offset of `needle` in `haystack` at or after `from`, or npos. An empty
// needle is never found.
size_t Find(const std::string& haystack, const std::string& needle, size_t from, bool ignoreCase) {
    if (needle.empty() || from > haystack.size()) {
        return std::string::npos;
    }
    if (!ignoreCase) {
        return haystack.find(needle, from);
    }
    for (size_t at = from; at + needle.size() <= haystack.size(); ++at) {
        size_t n = 0;
        while (n < needle.size() &&
               platform::AsciiLower(haystack[at + n]) == platform::AsciiLower(needle[n])) {
            ++n;
        }
        if (n == needle.size()) {
            return at;
        }
    }
    return std::string::npos;
}

}  // namespace

std::string UnescapeReply(const std::string& text) {
    std::string prepared = ReplaceAll(text, "\r\n", kLineBreakMark);
    if (!prepared.empty() && prepared.front() == '\r') {
        prepared.erase(0, 1);
    }
    // "\u" is handed to unescape as "%u" rather than read by the literal.
    prepared = ReplaceAll(std::move(prepared), "\\u", "%u");
    prepared = ReplaceAll(std::move(prepared), "'", kRightSingleQuote);

    std::string result;
    if (const auto literal = DecodeSingleQuotedBody(Utf8ToUtf16Lossy(prepared))) {
        result = UpToFirstZero(Utf16ToUtf8Lossy(UnescapeAnnexB(*literal)));
    }
    if (result.empty()) {
        result = BytesAsUnicodeText(prepared);
    }
    result = ReplaceAll(std::move(result), kRightSingleQuote, "'");
    return ReplaceAll(std::move(result), kLineBreakMark, "\r\n");
}

std::string BytesAsUnicodeText(const std::string& bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Two bytes to a code unit, low byte first; an odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return UpToFirstZero(Utf16ToUtf8Lossy(units));
}

std::string Utf8ToLocalText(const std::string& bytes) {
    return Utf8Lossy(bytes);
}

std::string ReplyBytesToLocalText(const std::string& bytes) {
    if (platform::IsValidUtf8(bytes)) {
        return bytes;
    }
    return platform::Gb18030ToUtf8Lossy(bytes);
}

std::string TextBetween(const std::string& text, const std::string& left, const std::string& right,
                        size_t from, bool ignoreCase) {
    const std::string leftMarker = ReplaceAll(left, kQuoteToken, "\"");
    const std::string rightMarker = ReplaceAll(right, kQuoteToken, "\"");
    const size_t start = from < 1 ? 0 : from - 1;
    const size_t leftAt = Find(text, leftMarker, start, ignoreCase);
    if (leftAt == std::string::npos) {
        return std::string();
    }
    const size_t valueAt = leftAt + leftMarker.size();
    const size_t rightAt = Find(text, rightMarker, valueAt, ignoreCase);
    if (rightAt == std::string::npos) {
        return std::string();
    }
    return text.substr(valueAt, rightAt - valueAt);
}

}  // namespace tamsor::service
