#pragma once
// Small text operations of the HTTP request routine: splitting at separators,
// trimming blanks and case-insensitive search (ASCII letters only, so a search
// never matches inside a multi-byte character).
#include <string>
#include <string_view>
#include <vector>

namespace tamsor::service::http_text {

inline constexpr std::string_view kLineBreak = "\r\n";

// Pieces between separators, empty ones included; a trailing empty piece is dropped
// (so an empty text gives no pieces).
std::vector<std::string> Split(std::string_view text, std::string_view separator);

std::string Join(const std::vector<std::string>& pieces, std::string_view separator);

// Without leading and trailing blanks (spaces and tabs).
std::string Trim(std::string_view text);

// Position of `needle` in `text` ignoring the case of ASCII letters, or npos.
size_t FindIgnoringCase(std::string_view text, std::string_view needle);

// `text` with every occurrence of `needle` removed, ignoring case.
std::string RemoveAllIgnoringCase(std::string_view text, std::string_view needle);

}  // namespace tamsor::service::http_text
