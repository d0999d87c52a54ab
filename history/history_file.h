#pragma once
// Where the history lives: `<data home>/tamsor/ip-history.sqlite3`, never the
// temporary folder.
#include <string>

namespace tamsor::history {

// The history file under `dataHome` ($XDG_DATA_HOME or ~/.local/share); empty
// when `dataHome` is empty, which keeps the history in memory.
std::string HistoryFileIn(const std::string& dataHome);

// Creates the folders of `file` that are missing, each 0700, and the file
// itself 0600 without following a link at its path; an existing file is
// narrowed to 0600. False when either cannot be done.
bool PrepareHistoryFile(const std::string& file);

}  // namespace tamsor::history
