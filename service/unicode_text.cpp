/*
 * Decodes UTF-8 one code point at a time and encodes code points as UTF-8 or UTF-16, turning
 * anything out of range into U+FFFD. The three whole-string converters are loops over these.
 * NextCodePoint checks each continuation byte against the range allowed at its position, so
 * overlong forms, surrogates and values above U+10FFFF are rejected as they are read.
 */
#include "service/unicode_text.h"

namespace tamsor::service {

char32_t NextCodePoint(std::string_view bytes, size_t& i) {
    // The lead byte is consumed first, so a rejected lead uses exactly one byte; callers must have
    // i < bytes.size().
    const auto lead = static_cast<unsigned char>(bytes[i++]);
    if (lead < 0x80) {
        return lead;
    }
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t codePoint = 0;
    // C0 and C1 could only start overlong two-byte forms, so 0xC2 is the lowest lead taken.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        // After E0 the second byte must be A0..BF (no overlong form) and after ED 80..9F (no
        // surrogates): ED A0 80 would be U+D800 and fails at A0.
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        // F0 needs 90..BF (no overlong form) and F4 needs 80..8F (nothing past U+10FFFF).
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return kReplacementCharacter;
    }
    for (size_t n = 1; n < length; ++n) {
        if (i >= bytes.size()) {
            return kReplacementCharacter;
        }
        const auto next = static_cast<unsigned char>(bytes[i]);
        // Returning before ++i leaves the bad byte unread, so the next call takes it as a new
        // lead.
        if (next < low || next > high) {
            return kReplacementCharacter;
        }
        // Only the second byte has a narrowed range; later ones are plain 80..BF.
        low = 0x80;
        high = 0xBF;
        // E4 B8 AD: 0x4, then 0x4<<6|0x38 = 0x138, then 0x138<<6|0x2D = 0x4E2D.
        codePoint = (codePoint << 6) | (next & 0x3F);
        ++i;
    }
    return codePoint;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    // Surrogates and values past U+10FFFF become U+FFFD first, so the output is always well-formed
    // UTF-8.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = kReplacementCharacter;
    }
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = kReplacementCharacter;
    }
    if (codePoint >= 0x10000) {
        // U+1F600: 0xF600 after the subtraction, high unit 0xD800+0x3D = 0xD83D, low unit
        // 0xDC00+0x200 = 0xDE00.
        out += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(codePoint);
    }
}

std::u16string Utf8ToUtf16Lossy(const std::string& bytes) {
    std::u16string units;
    units.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        AppendUtf16(units, NextCodePoint(bytes, i));
    }
    return units;
}

std::string Utf16ToUtf8Lossy(const std::u16string& units) {
    std::string out;
    out.reserve(units.size() * 3);
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            // Joins the pair: 0xD83D, 0xDE00 give 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, unit);  // a lone surrogate becomes U+FFFD here
        }
    }
    return out;
}

std::string Utf8Lossy(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    // Valid UTF-8 comes out unchanged; only ill-formed sequences are altered.
    while (i < bytes.size()) {
        AppendUtf8(out, NextCodePoint(bytes, i));
    }
    return out;
}

}  // namespace tamsor::service
