#include "lines/line_filter.h"

namespace tamsor::lines {

namespace {

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

}  // namespace

std::vector<std::string> SplitKeywords(std::string_view text) {
    std::vector<std::string> keywords;
    size_t start = 0;
    while (true) {
        const size_t space = text.find(' ', start);
        if (space == std::string_view::npos) {
            keywords.emplace_back(text.substr(start));
            return keywords;
        }
        keywords.emplace_back(text.substr(start, space - start));
        start = space + 1;
        // A space at the very end closes the last keyword and opens no new one.
        if (start >= text.size()) {
            return keywords;
        }
    }
}

bool ContainsKeyword(std::string_view text, std::string_view keyword) {
    if (keyword.empty()) {
        return !text.empty();
    }
    // A match starts with the keyword's first byte. A keyword cut out of the middle
    // of a character starts with a continuation byte, so every match of it would
    // start inside a character: it matches nothing. Any other first byte starts a
    // character, so every byte match starts on a boundary.
    if (IsContinuationByte(keyword.front())) {
        return false;
    }
    return text.find(keyword) != std::string_view::npos;
}

bool ContainsAnyKeyword(std::string_view text, const std::vector<std::string>& keywords) {
    for (const std::string& keyword : keywords) {
        if (ContainsKeyword(text, keyword)) {
            return true;
        }
    }
    return false;
}

}  // namespace tamsor::lines
