#include "platform/toolkit/row_order.h"

#include <algorithm>

namespace tamsor::toolkit {

namespace {

struct KeyedRow {
    std::uint64_t key;
    std::uint32_t row;
};

// Sorts by key, then by `tie` (a three-way comparison of two rows whose keys are
// equal), then by row: the row number keeps equal rows in their order, so a
// plain sort is as stable as a stable one. The sort itself compares keys and
// rows only, in one array; `tie` is asked afterwards and only inside a run of
// equal keys, so that a column of a few repeated texts is not a sort whose every
// comparison fetches two texts from elsewhere.
template <class Tie>
std::vector<std::uint32_t> SortedRowNumbers(std::vector<KeyedRow> keyed, bool descending, Tie tie) {
    std::sort(keyed.begin(), keyed.end(), [descending](const KeyedRow& a, const KeyedRow& b) {
        if (a.key != b.key) {
            return descending ? b.key < a.key : a.key < b.key;
        }
        return a.row < b.row;
    });
    for (auto run = keyed.begin(); run != keyed.end();) {
        const auto end = std::find_if(
            run, keyed.end(), [key = run->key](const KeyedRow& row) { return row.key != key; });
        // A run whose rows all tie stays in row order.
        const bool allTie = std::all_of(
            run + 1, end,
            [&tie, first = run->row](const KeyedRow& row) { return tie(first, row.row) == 0; });
        if (!allTie) {
            std::stable_sort(run, end, [descending, &tie](const KeyedRow& a, const KeyedRow& b) {
                const int order = tie(a.row, b.row);
                return descending ? order > 0 : order < 0;
            });
        }
        run = end;
    }
    std::vector<std::uint32_t> order(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        order[i] = keyed[i].row;
    }
    return order;
}

// The first eight bytes, the first one highest, short texts padded with zero
// bytes: a smaller prefix is a smaller text, and equal prefixes need the texts.
std::uint64_t TextPrefix(std::string_view text) {
    std::uint64_t prefix = 0;
    for (size_t i = 0; i < sizeof prefix; ++i) {
        prefix = (prefix << 8U) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0U);
    }
    return prefix;
}

}  // namespace

std::vector<std::uint32_t> OrderByNumbers(const std::vector<std::int64_t>& keys, bool descending) {
    std::vector<KeyedRow> keyed(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        // Offset so that the unsigned order is the signed one.
        keyed[i] = {static_cast<std::uint64_t>(keys[i]) ^ (std::uint64_t{1} << 63U),
                    static_cast<std::uint32_t>(i)};
    }
    return SortedRowNumbers(std::move(keyed), descending,
                            [](std::uint32_t, std::uint32_t) { return 0; });
}

std::vector<std::uint32_t> OrderByTexts(const std::vector<std::string_view>& texts,
                                        bool descending) {
    std::vector<KeyedRow> keyed(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        keyed[i] = {TextPrefix(texts[i]), static_cast<std::uint32_t>(i)};
    }
    return SortedRowNumbers(
        std::move(keyed), descending, [&texts](std::uint32_t a, std::uint32_t b) {
            const std::string_view first = texts[a];
            const std::string_view second = texts[b];
            // Rows of one shared text view the same bytes: equal without a look.
            if (first.data() == second.data() && first.size() == second.size()) {
                return 0;
            }
            return first.compare(second);
        });
}

}  // namespace tamsor::toolkit
