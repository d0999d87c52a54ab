#include "service/text_encodings.h"

#include <array>
#include <initializer_list>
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

struct Replacement {
    std::string_view from;
    std::string_view to;
};

// Replaces every occurrence of each rule's `from` in one left-to-right pass that
// builds the output: where several rules match, the first listed wins, and what
// a rule put in is never searched again. Linear in the text, however many
// matches a reply holds.
std::string ReplaceEach(std::string_view text, std::initializer_list<Replacement> rules) {
    std::array<bool, 256> startsARule{};
    for (const Replacement& rule : rules) {
        startsARule[static_cast<unsigned char>(rule.from.front())] = true;
    }
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t at = 0;
    while (at < text.size()) {
        size_t plain = at;
        while (plain < text.size() && !startsARule[static_cast<unsigned char>(text[plain])]) {
            ++plain;
        }
        out.append(text.substr(at, plain - at));
        at = plain;
        if (at == text.size()) {
            break;
        }
        const Replacement* match = nullptr;
        for (const Replacement& rule : rules) {
            if (text.substr(at, rule.from.size()) == rule.from) {
                match = &rule;
                break;
            }
        }
        if (match != nullptr) {
            out.append(match->to);
            at += match->from.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

// The reply made ready to stand inside the literal, as UTF-16 code units, in
// one pass: CR LF pairs become the line-break mark, "\u" becomes "%u" (it is
// left to unescape rather than to the literal) and apostrophes become U+2019. A
// CR at the start that does not begin a CR LF pair is dropped. The rules match
// ASCII only, which UTF-8 decoding never takes into another character.
std::u16string PreparedUnits(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    size_t i = text.size() > 0 && text[0] == '\r' && text.substr(0, 2) != "\r\n" ? 1 : 0;
    while (i < text.size()) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\r' && next == '\n') {
            units += u"{$}";
            i += 2;
        } else if (c == '\\' && next == 'u') {
            units += u"%u";
            i += 2;
        } else if (c == '\'') {
            units += u'\u2019';
            ++i;
        } else if (static_cast<unsigned char>(c) < 0x80) {
            units += static_cast<char16_t>(c);
            ++i;
        } else {
            AppendUtf16(units, NextCodePoint(text, i));
        }
    }
    return units;
}

// The same preparation on bytes, for the fallback that reads them as UTF-16.
std::string PreparedBytes(std::string_view text) {
    if (!text.empty() && text.front() == '\r' && text.substr(0, 2) != "\r\n") {
        text.remove_prefix(1);
    }
    return ReplaceEach(text, {{"\r\n", kLineBreakMark}, {"\\u", "%u"}, {"'", kRightSingleQuote}});
}

// Two bytes to a code unit, low byte first; an odd last byte is dropped.
std::u16string UnitsOfBytes(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return units;
}

// The units as UTF-8 text, in one pass: the text ends at the first zero unit
// (text never holds a zero byte), a lone surrogate becomes U+FFFD, and when
// `restoreMarks` is set U+2019 comes out as an apostrophe and the line-break
// mark as CR LF.
std::string TextOfUnits(const std::u16string& units, bool restoreMarks) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit == 0) {
            break;
        }
        if (restoreMarks && unit == u'\u2019') {
            out += '\'';
        } else if (restoreMarks && unit == u'{' && units.compare(i, 3, u"{$}") == 0) {
            out += "\r\n";
            i += 2;
        } else if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, unit);  // a lone surrogate becomes U+FFFD here
        }
    }
    return out;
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
    std::u16string units = PreparedUnits(text);
    if (DecodeSingleQuotedBody(units)) {
        UnescapeAnnexB(units);
        if (std::string result = TextOfUnits(units, true); !result.empty()) {
            return result;
        }
    }
    return TextOfUnits(UnitsOfBytes(PreparedBytes(text)), true);
}

std::string BytesAsUnicodeText(const std::string& bytes) {
    return TextOfUnits(UnitsOfBytes(bytes), false);
}

std::string Utf8ToLocalText(const std::string& bytes) {
    return Utf8Lossy(bytes);
}

std::string ReplyBytesToLocalText(std::string bytes) {
    if (platform::IsValidUtf8(bytes)) {
        return bytes;
    }
    return platform::Gb18030ToUtf8Lossy(bytes);
}

std::string TextBetween(const std::string& text, const std::string& left, const std::string& right,
                        size_t from, bool ignoreCase) {
    const std::string leftMarker = ReplaceEach(left, {{kQuoteToken, "\""}});
    const std::string rightMarker = ReplaceEach(right, {{kQuoteToken, "\""}});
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
