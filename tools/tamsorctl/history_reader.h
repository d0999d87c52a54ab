#pragma once
// The IP history as the program records it, read without ever writing: the
// database is opened read-only, and a missing file is an empty history.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamsorctl {

struct HistoryEntry {
    std::string ip;
    std::string location;
    std::string province;
    std::string city;
    std::string host;
    std::string protocol;
    int64_t shownAt = 0;               // Unix seconds
    std::optional<int64_t> heldUntil;  // none while the address is still held
};

// $XDG_DATA_HOME/tamsor/ip-history.sqlite3, or under ~/.local/share when
// XDG_DATA_HOME is unset or not an absolute path.
std::string HistoryPath();

// The newest `limit` entries at `path`, newest first. Nothing, with the reason
// in `error`, when the file is there but cannot be read.
std::optional<std::vector<HistoryEntry>> ReadHistory(const std::string& path, int limit,
                                                     std::string* error);

}  // namespace tamsorctl
