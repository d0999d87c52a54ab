#include "service/script_string_decoder.h"

namespace tamsor::service {

namespace {

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// The value of `count` hex digits at `at`, or -1 when they are not all there.
long HexDigits(const std::u16string& text, size_t at, size_t count) {
    if (at + count > text.size()) {
        return -1;
    }
    long value = 0;
    for (size_t i = at; i < at + count; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

bool IsLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

bool IsOctalDigit(char16_t c) {
    return c >= u'0' && c <= u'7';
}

// The escape whose character follows the backslash at `i`: writes its value
// (if any) at `w` and moves `i` to its last unit. False when the escape is not
// valid. `w` stays behind `i`, so the units still to be read are untouched.
bool DecodeEscape(std::u16string& body, size_t& i, size_t& w) {
    const auto out = [&body, &w](char16_t unit) { body[w++] = unit; };
    const char16_t c = body[i];
    switch (c) {
        case u'b':
            out(u'\b');
            return true;
        case u'f':
            out(u'\f');
            return true;
        case u'n':
            out(u'\n');
            return true;
        case u'r':
            out(u'\r');
            return true;
        case u't':
            out(u'\t');
            return true;
        case u'v':
            out(u'\v');
            return true;
        case u'x':
        case u'u': {
            const size_t digits = c == u'x' ? 2 : 4;
            const long value = HexDigits(body, i + 1, digits);
            if (value < 0) {
                return false;
            }
            out(static_cast<char16_t>(value));
            i += digits;
            return true;
        }
        case u'\r':  // line continuation; CR LF counts as one break
            if (i + 1 < body.size() && body[i + 1] == u'\n') {
                ++i;
            }
            return true;
        case u'\n':
        case u'\u2028':
        case u'\u2029':
            return true;
        default:
            break;
    }
    if (IsOctalDigit(c)) {
        // Legacy octal escapes: \0 alone is NUL; up to three digits from 0-3,
        // up to two from 4-7.
        int value = c - u'0';
        const size_t maxDigits = c <= u'3' ? 3 : 2;
        for (size_t n = 1; n < maxDigits && i + 1 < body.size() && IsOctalDigit(body[i + 1]); ++n) {
            value = value * 8 + (body[++i] - u'0');
        }
        out(static_cast<char16_t>(value));
        return true;
    }
    out(c);  // \' \" \\ \/ and every other character stand for themselves
    return true;
}

}  // namespace

bool DecodeSingleQuotedBody(std::u16string& text) {
    size_t w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\'' || IsLineTerminator(c)) {
            return false;
        }
        if (c != u'\\') {
            text[w++] = c;
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        if (!DecodeEscape(text, i, w)) {
            return false;
        }
    }
    text.resize(w);
    return true;
}

void UnescapeAnnexB(std::u16string& text) {
    size_t w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'%') {
            if (i + 1 < text.size() && text[i + 1] == u'u') {
                if (const long unit = HexDigits(text, i + 2, 4); unit >= 0) {
                    text[w++] = static_cast<char16_t>(unit);
                    i += 5;
                    continue;
                }
            }
            if (const long byte = HexDigits(text, i + 1, 2); byte >= 0) {
                text[w++] = static_cast<char16_t>(byte);
                i += 2;
                continue;
            }
        }
        text[w++] = c;
    }
    text.resize(w);
}

}  // namespace tamsor::service
