#pragma once
// The comparisons, concatenations and output that the record texts share, so
// that a record's texts read like plain strings wherever they are used.
#include <ostream>
#include <string>
#include <string_view>

namespace tamsor::lines {

// `Text` has view(); these are found by argument-dependent lookup only.
template <class Text>
class TextOperators {
public:
    friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const Text& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) { return a.view() == std::string_view(b); }

    friend std::string operator+(const Text& a, const Text& b) {
        return std::string(a.view()).append(b.view());
    }
    friend std::string operator+(const Text& a, const std::string& b) {
        return std::string(a.view()).append(b);
    }
    friend std::string operator+(const Text& a, const char* b) {
        return std::string(a.view()).append(b);
    }
    friend std::string operator+(std::string a, const Text& b) {
        return std::move(a.append(b.view()));
    }
    friend std::string operator+(const char* a, const Text& b) {
        return std::string(a).append(b.view());
    }

    friend std::ostream& operator<<(std::ostream& out, const Text& text) {
        return out << text.view();
    }
};

}  // namespace tamsor::lines
