#include "platform/toolkit/packed_rows.h"

#include <algorithm>

#include "platform/toolkit/row_order.h"

namespace tamsor::toolkit {

namespace {

// A column with more texts than this is not one of a few repeated ones.
constexpr size_t kMostShared = 1024;

// A packed row is its cells one after the other, each a header (seven bits a
// byte, low bits first, the high bit set on every byte but the last) and, for
// a cell of its own, its bytes: an even header is twice the length of the
// bytes that follow; an odd one is twice the number of a shared text of the
// cell's column, plus one. Cells past the last one packed read as empty, so a
// row's empty cells at its end are left out.
void AppendHeader(std::string& packed, size_t header) {
    while (header >= 0x80) {
        packed.push_back(static_cast<char>((header & 0x7F) | 0x80));
        header >>= 7;
    }
    packed.push_back(static_cast<char>(header));
}

// How many of the cells are packed: all but the empty ones at the end.
size_t PackedCount(const ReportRow& cells) {
    size_t count = cells.size();
    while (count > 0 && cells[count - 1].empty()) {
        --count;
    }
    return count;
}

void AppendOwnCell(std::string& packed, const std::string& cell) {
    AppendHeader(packed, cell.size() * 2);
    packed.append(cell);
}

// Calls `visit` with each cell of `packed` in order until it returns false; a
// number beyond the shared texts reads as empty text.
template <class Visit>
void ForEachCell(std::string_view packed, const std::vector<std::vector<std::string>>& shared,
                 Visit visit) {
    size_t at = 0;
    for (size_t column = 0; at < packed.size(); ++column) {
        size_t header = 0;
        int shift = 0;
        while (at < packed.size()) {
            const auto byte = static_cast<unsigned char>(packed[at++]);
            if (shift < 64) {
                header |= static_cast<size_t>(byte & 0x7FU) << shift;
            }
            shift += 7;
            if ((byte & 0x80U) == 0) {
                break;
            }
        }
        if (header & 1) {
            const size_t number = header >> 1;
            const bool known = column < shared.size() && number < shared[column].size();
            if (!visit(known ? std::string_view(shared[column][number]) : std::string_view())) {
                return;
            }
            continue;
        }
        const size_t length = std::min(header >> 1, packed.size() - at);
        if (!visit(packed.substr(at, length))) {
            return;
        }
        at += length;
    }
}

}  // namespace

std::string_view PackedRows::Row(size_t row) const {
    const Place place = places_[row];
    return std::string_view(cells_).substr(place.start, place.size);
}

std::string_view PackedRows::Cell(size_t row, size_t column) const {
    std::string_view found;
    size_t current = 0;
    ForEachCell(Row(row), shared_, [&](std::string_view cell) {
        if (current++ == column) {
            found = cell;
            return false;
        }
        return true;
    });
    return found;
}

ReportRow PackedRows::Unpack(size_t row) const {
    ReportRow cells;
    ForEachCell(Row(row), shared_, [&cells](std::string_view cell) {
        cells.emplace_back(cell);
        return true;
    });
    return cells;
}

void PackedRows::Append(const ReportRow& cells) {
    const size_t start = cells_.size();
    for (size_t column = 0; column < PackedCount(cells); ++column) {
        AppendOwnCell(cells_, cells[column]);
    }
    places_.push_back(
        {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(cells_.size() - start)});
    sortedColumn_ = -1;
}

void PackedRows::Replace(size_t row, const ReportRow& cells) {
    Append(cells);
    sortedColumn_ = -1;
    places_[row] = places_.back();
    places_.pop_back();
}

void PackedRows::Reorder(const std::vector<std::uint32_t>& order) {
    // Only the places move, eight bytes a row; the packed cells stay where they are.
    std::vector<Place> sorted;
    sorted.reserve(order.size());
    for (const std::uint32_t i : order) {
        sorted.push_back(places_[i]);
    }
    places_ = std::move(sorted);
    sortedColumn_ = -1;
}

void PackedRows::SortByText(size_t column, bool descending) {
    // Views into the packed texts, which stay put while the rows move.
    std::vector<std::string_view> texts(size());
    for (size_t i = 0; i < size(); ++i) {
        texts[i] = Cell(i, column);
    }
    Reorder(OrderByTexts(texts, descending));
    sortedColumn_ = static_cast<int>(column);
    sortedDescending_ = descending;
}

RowPacker::RowPacker(size_t columnCount, size_t expectedRows)
    : numbers_(columnCount), sharing_(columnCount, true) {
    rows_.shared_.resize(columnCount);
    for (std::vector<std::string>& texts : rows_.shared_) {
        // Never regrown while packing: the numbers' keys view these texts.
        texts.reserve(kMostShared);
    }
    rows_.places_.reserve(expectedRows);
}

void RowPacker::Add(const ReportRow& cells) {
    std::string& packed = rows_.cells_;
    const size_t start = packed.size();
    const size_t count = std::min(PackedCount(cells), numbers_.size());
    for (size_t column = 0; column < count; ++column) {
        const std::string& cell = cells[column];
        // Texts of a byte or none take no more room in the row itself.
        if (!sharing_[column] || cell.size() < 2) {
            AppendOwnCell(packed, cell);
            continue;
        }
        auto& numbers = numbers_[column];
        auto found = numbers.find(cell);
        if (found == numbers.end()) {
            std::vector<std::string>& texts = rows_.shared_[column];
            if (texts.size() == kMostShared) {
                // Not a column of a few texts: the ones shared so far stay, as
                // earlier rows refer to them.
                sharing_[column] = false;
                numbers = {};
                AppendOwnCell(packed, cell);
                continue;
            }
            texts.push_back(cell);
            found =
                numbers.emplace(texts.back(), static_cast<std::uint32_t>(texts.size() - 1)).first;
        }
        AppendHeader(packed, size_t{found->second} * 2 + 1);
    }
    // Cells past the list's columns are kept as their own texts.
    for (size_t column = count; column < PackedCount(cells); ++column) {
        AppendOwnCell(packed, cells[column]);
    }
    rows_.places_.push_back(
        {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(packed.size() - start)});
}

PackedRows RowPacker::Finish() && {
    numbers_ = {};
    rows_.cells_.shrink_to_fit();
    rows_.places_.shrink_to_fit();
    for (std::vector<std::string>& texts : rows_.shared_) {
        texts.shrink_to_fit();
    }
    return std::move(rows_);
}

}  // namespace tamsor::toolkit
