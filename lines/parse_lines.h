#pragma once
// Turns a catalogue reply into line groups.
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_records.h"

namespace tamsor::lines {

struct ParsedLines {
    // Provinces in order of first appearance, lines in reply order within each.
    std::vector<LineGroup> groups;
    int count = 0;  // lines put into groups
};

// Reads the members province, city, domain (lower-cased), isp, status and, for
// static lines, ip of every element of "data"; lines with status -1 are left out.
// A missing member reads as empty text or status 0; a number where text is
// expected reads as its decimal text, any other kind as empty text; a status that
// is not a number reads as 0. A reply that is not JSON, or whose "data" is missing
// or empty, gives no groups and count 0.
ParsedLines ParseLines(std::string_view text, LineKind kind);
// The same for a reply held in a string, read where it lies when the string's
// spare capacity allows (a download's reply usually has it), else copied.
ParsedLines ParseLines(const std::string& text, LineKind kind);
inline ParsedLines ParseLines(const char* text, LineKind kind) {
    return ParseLines(std::string_view(text), kind);
}

}  // namespace tamsor::lines
