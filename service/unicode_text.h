#pragma once
// UTF-8 and UTF-16 conversions that never fail: what cannot be decoded or
// encoded becomes U+FFFD.
#include <string>
#include <string_view>

namespace tamsor::service {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The two halves of a UTF-16 surrogate pair.
constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUtf8(std::string& out, char32_t codePoint);
// One or two code units; a code point that cannot be encoded becomes U+FFFD.
void AppendUtf16(std::u16string& out, char32_t codePoint);

// Decodes the UTF-8 sequence at `i` and moves `i` past it; an ill-formed
// sequence gives U+FFFD and is skipped up to the first byte that cannot
// continue it. An ASCII byte is always read as itself.
char32_t NextCodePoint(std::string_view bytes, size_t& i);

// Each ill-formed sequence (its longest valid start, or one byte) becomes U+FFFD.
std::u16string Utf8ToUtf16Lossy(const std::string& bytes);

// Surrogate pairs are joined; a surrogate without its partner becomes U+FFFD.
std::string Utf16ToUtf8Lossy(const std::u16string& units);

// UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string Utf8Lossy(const std::string& bytes);

}  // namespace tamsor::service
