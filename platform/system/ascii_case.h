#pragma once
// Case rules for names, markers and protocol words: only ASCII letters fold.
// Bytes of UTF-8 multi-byte characters are all above 0x7F, so folding byte by
// byte never touches a Chinese character. These are the program's one case
// helper: std::tolower follows the C locale, which the toolkit sets from the
// environment.
#include <string_view>

namespace tamsor::platform {

inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace tamsor::platform
