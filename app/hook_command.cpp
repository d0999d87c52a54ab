/*
 * Parses the two hook settings. SplitCommand breaks a command line into words using a small
 * shell-like quoting subset, without running a shell. HookTimeoutSeconds turns the time-out text
 * into a positive number of seconds, capped at the longest allowed value.
 */
#include "app/hook_command.h"

#include <algorithm>
#include <charconv>

namespace tamsor::app {

std::optional<std::vector<std::string>> SplitCommand(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Whitespace ends a word only outside quotes: quoted sections are consumed whole below, so
        // spaces inside them never reach this test.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
            continue;
        }
        // Set before the quote cases so that an empty quoted string such as '' still yields an
        // empty word.
        inWord = true;
        if (c == '\'') {
            // Single quotes take everything literally up to the next single quote, backslashes
            // included.
            const size_t end = text.find('\'', i + 1);
            if (end == std::string::npos) {
                return std::nullopt;
            }
            word += text.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                // Inside double quotes a backslash escapes only a double quote or another
                // backslash; before any other character the backslash is kept, so "a\nb" keeps
                // both the backslash and the n.
                if (text[j] == '\\' && j + 1 < text.size() &&
                    (text[j + 1] == '"' || text[j + 1] == '\\')) {
                    ++j;
                }
                word += text[j];
            }
            if (j >= text.size()) {
                return std::nullopt;
            }
            i = j;
        } else if (c == '\\') {
            // Outside quotes a backslash takes the next character literally; a backslash at the
            // very end has nothing to escape and fails the whole parse.
            if (i + 1 >= text.size()) {
                return std::nullopt;
            }
            word += text[++i];
        } else {
            word += c;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    // Empty or whitespace-only text gives no words, which also counts as failure.
    if (words.empty()) {
        return std::nullopt;
    }
    return words;
}

int HookTimeoutSeconds(const std::string& text) {
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) {
        ++start;
    }
    int seconds = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // from_chars accepts a leading minus but not a plus and stops at the first non-digit, so "30s"
    // gives 30.
    const auto [end, error] = std::from_chars(first, last, seconds);
    // A positive overflow means a very long time-out and is capped. A negative overflow falls to
    // the default below. first points at a digit or '-' here, since an out-of-range result needs
    // digits to have been read.
    if (error == std::errc::result_out_of_range && *first != '-') {
        return kLongestHookTimeoutSeconds;
    }
    // Empty text, a non-number, zero and negative values such as "-5" all give the default.
    if (error != std::errc{} || end == first || seconds <= 0) {
        return kDefaultHookTimeoutSeconds;
    }
    // Values above the longest allowed are cut to it.
    return std::min(seconds, kLongestHookTimeoutSeconds);
}

}  // namespace tamsor::app
