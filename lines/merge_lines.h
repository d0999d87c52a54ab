#pragma once
// Merges freshly parsed groups into a list without ever dropping a line.
#include <cstdint>
#include <functional>
#include <vector>

#include "lines/line_records.h"

namespace tamsor::lines {

// The clock that stamps merges; tests replace it.
using MergeClock = std::function<std::uint32_t()>;

// Milliseconds since the system started, wrapping at 32 bits.
std::uint32_t UptimeMilliseconds();

// Merges `groups` into `list`; the caller holds the list's lock.
//
// Lines already in the list (same province, same domain) take city, isp and status
// from the reply and keep their province, domain and ip. Lines new to a known
// province are appended to its group, the last of the reply first. Every line the
// merge did not see turns abandoned (-1). Groups of provinces new to the list are
// appended after all others, in reply order, with their lines as they came.
//
// The stamp is the clock's value, except that it is never 0 (the stamp of lines
// no merge has seen) and never the previous merge's stamp: two merges within one
// millisecond would otherwise leave lines that the second one lacks unmarked.
void MergeLines(LineList& list, std::vector<LineGroup> groups,
                const MergeClock& clock = UptimeMilliseconds);

}  // namespace tamsor::lines
