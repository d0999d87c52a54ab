/*
 * Copies the lines the list shows into plain records for scripts and picks the fastest.
 * CollectListedLines copies each listed line's texts during the walk over the catalogue, then
 * fills in latencies from the table; FastestLine only reads that result.
 */
#include "lines/listed_lines.h"

#include "lines/line_rows.h"
#include "lines/line_view_values.h"

namespace tamsor::lines {

std::vector<ListedLine> CollectListedLines(LineList& list, std::string_view mode,
                                           std::optional<std::string_view> filter,
                                           const LatencyTable& latencies) {
    std::vector<ListedLine> lines;
    // The static address is copied only in static mode; in dynamic mode staticIp stays empty.
    const bool isStatic = mode == kStaticMode;
    // Only texts are copied under the lock; the figures are looked up after it.
    WalkListedLines(list, filter, [&](const LineGroup&, const LineRecord& line) {
        // A line without a host (the catalogue's placeholder) cannot be dialled.
        if (line.domain.view().empty()) {
            return;
        }
        lines.push_back({std::string(line.province.view()), std::string(line.city.view()),
                         std::string(line.isp.view()), line.status, std::string(line.domain.view()),
                         isStatic ? std::string(line.ip.view()) : std::string(), std::nullopt});
    });
    for (ListedLine& line : lines) {
        // A host missing from the table leaves latency empty, meaning not measured.
        if (auto found = latencies.find(line.host); found != latencies.end()) {
            line.latency = found->second;
        }
    }
    return lines;
}

std::optional<ListedLine> FastestLine(const std::vector<ListedLine>& lines) {
    const ListedLine* fastest = nullptr;
    for (const ListedLine& line : lines) {
        // Strict less-than keeps the earlier line on a tie: times 30, 20, 20 pick the second line.
        // Lines that did not answer are skipped.
        if (line.latency && line.latency->answered &&
            (!fastest || line.latency->time < fastest->latency->time)) {
            fastest = &line;
        }
    }
    // Returns a copy, so the result does not depend on `lines` staying alive.
    return fastest ? std::optional<ListedLine>(*fastest) : std::nullopt;
}

}  // namespace tamsor::lines
