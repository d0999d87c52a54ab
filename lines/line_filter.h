#pragma once
// The keyword filter of the line list: a filter text split into keywords at single
// spaces, and the test whether a text contains a keyword. Any one keyword found
// in a line's province or city lists the line.
#include <string>
#include <string_view>
#include <vector>

namespace tamsor::lines {

// Splits at every single space, exactly as typed: "a b" gives two keywords,
// "a  b" three with an empty middle one, " a" an empty first one; a trailing
// space adds nothing and the empty text gives one empty keyword.
std::vector<std::string> SplitKeywords(std::string_view text);

// Whether `keyword` occurs in `text` as a run of bytes (Latin letters compared
// case-sensitively) starting on a character boundary of the UTF-8 text, never on
// a continuation byte. An empty keyword is contained in every non-empty text and
// in no empty one.
bool ContainsKeyword(std::string_view text, std::string_view keyword);

bool ContainsAnyKeyword(std::string_view text, const std::vector<std::string>& keywords);

}  // namespace tamsor::lines
