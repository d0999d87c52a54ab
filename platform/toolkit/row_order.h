#pragma once
// The order of a list's rows by one column. Each row's key is worked out once,
// before the sort: a number, or a text whose first eight bytes make a number, so
// that nearly every comparison looks at two integers in one array and only rows
// whose first eight bytes tie look at their texts.
#include <cstdint>
#include <string_view>
#include <vector>

namespace tamsor::toolkit {

// Row numbers 0..n-1 in the order of `keys` (smaller first, or larger first when
// `descending`); rows with equal keys keep their order either way.
std::vector<std::uint32_t> OrderByNumbers(const std::vector<std::int64_t>& keys, bool descending);

// The same for texts, compared byte by byte as unsigned bytes.
std::vector<std::uint32_t> OrderByTexts(const std::vector<std::string_view>& texts,
                                        bool descending);

}  // namespace tamsor::toolkit
