#pragma once
// Where the history lives: `<data home>/tamsor/ip-history.sqlite3`, never the
// temporary folder.
#include <cstdint>
#include <string>

namespace tamsor::history {

// The history file under `dataHome` ($XDG_DATA_HOME or ~/.local/share); empty
// when `dataHome` is empty, which keeps the history in memory.
std::string HistoryFileIn(const std::string& dataHome);

// Creates the folders of `file` that are missing, each 0700, and the file
// itself 0600 without following a link at its path; an existing file is
// narrowed to 0600. False when either cannot be done, with the system's error
// number in `error` (EISDIR for anything at the path that is not a file).
bool PrepareHistoryFile(const std::string& file, int* error = nullptr);

// Renames a damaged history file, with its write-ahead log, to
// `<file>.corrupt-<local date>-<time>` (a number added when that is taken), so
// that it is kept and a new file can start at `file`. The new name, or empty
// (with the system's error number in `error`) when it cannot be renamed.
std::string MoveAside(const std::string& file, std::int64_t unixSeconds, int* error = nullptr);

}  // namespace tamsor::history
