/*
 * Text helpers for the HTTP request routine. Split breaks header text at CR LF, and Trim strips
 * spaces and tabs around names and values. FindIgnoringCase drives RemoveAllIgnoringCase, which
 * removes labels such as "Cookie:". Each takes string_view input and returns new strings.
 */
#include "service/http_text.h"

#include <algorithm>

#include "platform/system/ascii_case.h"

namespace tamsor::service::http_text {

namespace {

// Only space and tab count, so Trim leaves CR and LF in place.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    // Only one trailing empty piece is dropped: "a\r\nb\r\n" gives {"a","b"}, while "a\r\n\r\nb"
    // keeps {"a","","b"}.
    if (!pieces.empty() && pieces.back().empty()) {
        pieces.pop_back();
    }
    return pieces;
}

std::string Join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += pieces[i];
    }
    return joined;
}

std::string Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

size_t FindIgnoringCase(std::string_view text, std::string_view needle) {
    const auto at = std::search(
        text.begin(), text.end(), needle.begin(), needle.end(),
        [](char a, char b) { return platform::AsciiLower(a) == platform::AsciiLower(b); });
    // std::search returns the start for an empty needle, so an empty needle is found at 0, even in
    // empty text.
    if (at == text.end() && !needle.empty()) {
        return std::string_view::npos;
    }
    return static_cast<size_t>(at - text.begin());
}

std::string RemoveAllIgnoringCase(std::string_view text, std::string_view needle) {
    if (needle.empty()) {
        return std::string(text);
    }
    std::string result;
    for (;;) {
        const size_t at = FindIgnoringCase(text, needle);
        if (at == std::string_view::npos) {
            result += text;
            return result;
        }
        result += text.substr(0, at);
        // Only the remaining text is searched, so a needle formed by joining the pieces around a
        // removal stays; "Cookie: a; cookie: b" gives " a;  b".
        text.remove_prefix(at + needle.size());
    }
}

}  // namespace tamsor::service::http_text
