#pragma once
// The lines of a catalogue as scripts read them: the texts the line list shows
// and the latency measured for each line's host, and the fastest of them.
// Widget-free.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lines/line_latency.h"
#include "lines/line_records.h"

namespace tamsor::lines {

struct ListedLine {
    std::string province;
    std::string city;
    std::string isp;
    std::int32_t status = kStatusNormal;
    std::string host;
    std::string staticIp;                // static lines only
    std::optional<HostLatency> latency;  // none: not measured yet
};

// Hashes a host given as any kind of text, so that a lookup needs no copy.
struct HostHash {
    using is_transparent = void;
    size_t operator()(std::string_view host) const { return std::hash<std::string_view>{}(host); }
};

// The latest figure of each host, by host; found by a view of the host's text.
using LatencyTable = std::unordered_map<std::string, HostLatency, HostHash, std::equal_to<>>;

// The lines of `list` that have a host and that the line list shows for
// `filter` (the whole catalogue without one), in catalogue order. The static
// address is kept only for `mode` kStaticMode, as the list's rows keep it.
std::vector<ListedLine> CollectListedLines(LineList& list, std::string_view mode,
                                           std::optional<std::string_view> filter,
                                           const LatencyTable& latencies);

// The line whose host answered fastest, the first of them in order when
// several tie; none when no line answered.
std::optional<ListedLine> FastestLine(const std::vector<ListedLine>& lines);

}  // namespace tamsor::lines
