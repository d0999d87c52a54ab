#pragma once
// The rows of the line list and of the province drop-down, collected from a
// catalogue under its lock. The walk only copies texts: the rows reach the view
// after the lock is released, so no lock is held while the window is busy.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lines/line_records.h"

namespace tamsor::lines {

// The cells of one row, one per column.
using LineRow = std::vector<std::string>;

// Columns of the line list. Column 0 stays empty; the server and static-ip
// columns are hidden and read back when a line is chosen.
inline constexpr int kLineColumnCount = 7;
inline constexpr int kColumnProvince = 1;
inline constexpr int kColumnCity = 2;
inline constexpr int kColumnIsp = 3;
inline constexpr int kColumnStatus = 4;
inline constexpr int kColumnServer = 5;
inline constexpr int kColumnStaticIp = 6;
// The latency column comes after the others: its cells are drawn from the line's
// host and the figures measured for it (LineTableModel), and it is shown
// between the carrier and the status.
inline constexpr int kColumnLatency = 7;

// "正常" for 0, "遗弃" for -1, "故障" for any other status.
const char* StatusWord(std::int32_t status);

// The row of one line in `mode`: dynamic lines fill columns 1 to 5, static lines
// also column 6; in any other mode the row stays empty.
LineRow MakeLineRow(const LineRecord& line, std::string_view mode);
// The same into `row`, whose strings keep their memory for the next line.
void FillLineRow(LineRow& row, const LineRecord& line, std::string_view mode);

// The catalogue a filter reads: dynamic lines in dynamic mode, static otherwise.
LineList& ListForFilter(Catalogues& catalogues, std::string_view mode);

// Every line that is not abandoned, in catalogue order.
std::vector<LineRow> CollectAllLineRows(LineList& list, std::string_view mode);

// The lines that are not abandoned and whose group's province or own city
// contains one of the filter's keywords, in catalogue order.
std::vector<LineRow> CollectFilteredLineRows(LineList& list, std::string_view mode,
                                             std::string_view filter);

// Visits, under the list's lock and in catalogue order, each line that is not
// abandoned and that `filter` lists as CollectFilteredLineRows does (every such
// line when there is no filter), with its group. The visitor must not wait for
// the window thread (WalkLines).
void WalkListedLines(LineList& list, std::optional<std::string_view> filter,
                     const std::function<void(const LineGroup&, const LineRecord&)>& visit);

// WalkListedLines for a caller that holds the list's lock already.
void VisitListedLinesLocked(const LineList& list, std::optional<std::string_view> filter,
                            const std::function<void(const LineGroup&, const LineRecord&)>& visit);

// Where a line lies in its catalogue: its group's index and its own within the
// group. Nothing is ever removed from a catalogue, so a line keeps its place
// through every merge; its texts are read where they are, under the lock.
struct LinePlace {
    std::uint32_t group = 0;
    std::uint32_t line = 0;
};
using LinePlaces = std::vector<LinePlace>;

// The places of the lines WalkListedLines visits, in catalogue order; the
// caller holds the list's lock.
LinePlaces ListedPlacesLocked(const LineList& list, std::optional<std::string_view> filter);
// The same, taking the lock.
LinePlaces ListedPlaces(LineList& list, std::optional<std::string_view> filter);
// The line at `place`; null when the list no longer has it (a list emptied
// by hand). The caller holds the list's lock.
const LineRecord* LineAt(const LineList& list, LinePlace place);

// One row per group, its province in column 0; also for a group with an empty
// name or with only abandoned lines.
std::vector<LineRow> CollectProvinceRows(LineList& list);

}  // namespace tamsor::lines
