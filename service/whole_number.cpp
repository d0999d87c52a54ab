/*
 * Reads optional spaces and tabs, an optional sign and the digits after it, stopping at any other
 * character; with no digits the result is 0.
 */
#include "service/whole_number.h"

#include <climits>

namespace tamsor::service {

int LeadingWholeNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at each step keeps value small; "-99999999999" gives -INT_MAX, not INT_MIN.
        if (value > INT_MAX) {
            value = INT_MAX;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace tamsor::service
