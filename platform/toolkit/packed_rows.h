#pragma once
// The rows of a report list packed one after the other into one string (a list
// may hold 100,000 rows, and a row of separate strings costs several times its
// text); a column that repeats a few texts over many rows holds each of them
// once. Packing needs no window: a long list is packed on a worker and handed to
// the window thread whole.
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tamsor::toolkit {

using ReportRow = std::vector<std::string>;

class PackedRows {
public:
    size_t size() const { return places_.size(); }
    bool empty() const { return places_.empty(); }
    // The text of a cell; empty past the row's last cell. Valid until the rows change.
    std::string_view Cell(size_t row, size_t column) const;
    ReportRow Unpack(size_t row) const;
    // Appends a row of its own texts.
    void Append(const ReportRow& cells);
    // Packs `cells` anew in place of row `row`; its old bytes stay unused until
    // the rows are replaced.
    void Replace(size_t row, const ReportRow& cells);
    // Puts the rows in `order` (the old positions, one per row).
    void Reorder(const std::vector<std::uint32_t>& order);
    // Orders the rows by the texts of `column`, stably; the order is noted, so
    // that rows sorted where they were packed need no sort when shown.
    void SortByText(size_t column, bool descending);
    bool SortedByText(int column, bool descending) const {
        return column >= 0 && sortedColumn_ == column && sortedDescending_ == descending;
    }

private:
    friend class RowPacker;
    // Offsets of 32 bits: the packed rows of a list stay far below 4 GiB.
    struct Place {
        std::uint32_t start;
        std::uint32_t size;
    };
    std::string_view Row(size_t row) const;

    std::string cells_;          // every row packed (packed_rows.cpp)
    std::vector<Place> places_;  // where each row lies in cells_
    // Texts that packed cells refer to by number, by column.
    std::vector<std::vector<std::string>> shared_;
    int sortedColumn_ = -1;  // SortByText's column, until the rows change
    bool sortedDescending_ = false;
};

class PackedRows;
// Rows still being packed on another thread.
using PendingRows = std::shared_future<std::shared_ptr<PackedRows>>;

// Packs rows one at a time, on any thread. The first texts of a column are
// shared as they come; a column found to hold more than a few texts shares no
// more of them, and its later cells hold their own.
class RowPacker {
public:
    explicit RowPacker(size_t columnCount, size_t expectedRows = 0);
    void Add(const ReportRow& cells);
    // The rows, in the order added, holding no more memory than they use.
    PackedRows Finish() &&;

private:
    PackedRows rows_;
    // Numbers of the shared texts by column, while rows are added; the keys
    // view texts in rows_.shared_, which never move while this is alive.
    std::vector<std::unordered_map<std::string_view, std::uint32_t>> numbers_;
    std::vector<bool> sharing_;
};

}  // namespace tamsor::toolkit
