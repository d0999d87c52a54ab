#pragma once
// The history as the window lists it: the texts of each row, and the search
// that narrows the rows by address or place as the user types.
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_entry.h"

namespace tamsor::history {

// The columns of a listed row, in order.
enum HistoryColumn {
    kColumnTime,
    kColumnIp,
    kColumnLocation,
    kColumnLine,
    kColumnProtocol,
    kColumnHeld,
    kHistoryColumnCount
};

inline constexpr const char* kStillHeld = "使用中";

// "2026-12-13 15:28:50" in the local time zone.
std::string LocalTimeText(std::int64_t unixSeconds);
// How long the address was held: "2小时3分", "5分12秒", "40秒"; kStillHeld while held.
std::string HeldText(const HistoryEntry& entry);
// The texts of one listed row.
std::vector<std::string> RowTexts(const HistoryEntry& entry);

// A search over a fixed set of entries. The query matches the address, the
// location text, the province and the city, as a substring; ASCII letters
// match in either case. An empty query matches every entry.
class HistorySearch {
public:
    explicit HistorySearch(const std::vector<HistoryEntry>& entries);

    // The positions of the matching entries, in the entries' order.
    std::vector<int> Matches(const std::string& query);

private:
    std::vector<std::string> keys_;  // one folded text per entry
    std::string lastQuery_;
    std::vector<int> lastMatches_;
};

}  // namespace tamsor::history
