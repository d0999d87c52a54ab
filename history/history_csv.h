#pragma once
// The history as a CSV file for spreadsheets: UTF-8 with a byte-order mark (so
// that spreadsheet programs read the Chinese texts as UTF-8), a header row,
// CRLF line ends, fields quoted where they need it (RFC 4180).
#include <string>
#include <vector>

#include "history/history_entry.h"

namespace tamsor::history {

// One field as written: a text that a spreadsheet would take for a formula
// (starting with = + - @, a tab or a carriage return) gets a leading apostrophe;
// a field holding a comma, a quote or a line break is quoted, its quotes doubled.
std::string CsvField(const std::string& text);

std::string HistoryCsv(const std::vector<HistoryEntry>& entries);

}  // namespace tamsor::history
