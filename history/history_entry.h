#pragma once
// One address the public-IP report showed, as the history keeps it.
#include <cstdint>
#include <optional>
#include <string>

namespace tamsor::history {

struct HistoryEntry {
    std::int64_t id = 0;  // given by the store
    std::string ip;
    std::string location;  // the location text the report showed
    std::string province;  // of the line dialled
    std::string city;
    std::string host;          // the line's server host
    std::string protocol;      // "PPTP", "L2TP" or "SSTP"
    std::int64_t shownAt = 0;  // Unix seconds (UTC)
    // Unix seconds when the next connect or a disconnect ended it; none while held.
    std::optional<std::int64_t> heldUntil;
};

}  // namespace tamsor::history
