#include "lines/merge_lines.h"

#include <chrono>
#include <string_view>
#include <unordered_map>

#include "lines/keyed_text_hash.h"

namespace tamsor::lines {

namespace {

std::uint32_t NextStamp(LineList& list, std::uint32_t clockValue) {
    std::uint32_t stamp = clockValue;
    if (stamp == 0 || stamp == list.lastMergeStamp) {
        stamp = list.lastMergeStamp + 1;
        if (stamp == 0) {
            stamp = 1;
        }
    }
    list.lastMergeStamp = stamp;
    return stamp;
}

// Merges the lines of `incoming` into `target`, the last line first. Lines are
// found through an index of domains (first occurrence wins, as a walk from the
// front would find). A line new to the group is queued, and indexed at the place
// it will take, so that a repeat of it further on updates it; the queue is
// appended once the pass is over, so the index's views never see the target's
// storage move.
void MergeGroup(LineGroup& target, LineGroup& incoming, std::uint32_t stamp) {
    const size_t held = target.lines.size();
    std::unordered_map<std::string_view, size_t, KeyedTextHash> positionOf;
    positionOf.reserve(held + incoming.lines.size());
    for (size_t i = 0; i < held; ++i) {
        positionOf.try_emplace(target.lines[i].domain, i);
    }
    std::vector<LineRecord*> queued;
    for (auto line = incoming.lines.rbegin(); line != incoming.lines.rend(); ++line) {
        auto found = positionOf.find(line->domain);
        if (found == positionOf.end()) {
            line->MergeStamp = stamp;
            positionOf.try_emplace(line->domain, held + queued.size());
            queued.push_back(&*line);
            continue;
        }
        LineRecord& existing =
            found->second < held ? target.lines[found->second] : *queued[found->second - held];
        existing.city = std::move(line->city);
        existing.isp = std::move(line->isp);
        existing.status = line->status;
        existing.MergeStamp = stamp;
    }
    // Exactly the room needed: a list lives long, and a doubled array's spare
    // half would be held all that time.
    target.lines.reserve(held + queued.size());
    for (LineRecord* line : queued) {
        target.lines.push_back(std::move(*line));
    }
}

}  // namespace

std::uint32_t UptimeMilliseconds() {
    // The steady clock counts from system start here.
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

void MergeLines(LineList& list, std::vector<LineGroup> groups, const MergeClock& clock) {
    const std::uint32_t stamp = NextStamp(list, clock());

    // Groups are not added to the list until every incoming group is placed, so
    // these views stay valid. The first group of a province wins, as a walk would.
    std::unordered_map<std::string_view, size_t, KeyedTextHash> groupOf;
    groupOf.reserve(list.groups.size());
    for (size_t i = 0; i < list.groups.size(); ++i) {
        groupOf.try_emplace(list.groups[i].province, i);
    }

    std::vector<bool> merged(groups.size(), false);
    for (size_t i = groups.size(); i-- > 0;) {
        auto found = groupOf.find(groups[i].province);
        if (found == groupOf.end()) {
            continue;
        }
        MergeGroup(list.groups[found->second], groups[i], stamp);
        merged[i] = true;
    }

    for (LineGroup& group : list.groups) {
        for (LineRecord& line : group.lines) {
            if (line.MergeStamp != stamp) {
                line.status = kStatusAbandoned;
            }
        }
    }

    for (size_t i = 0; i < groups.size(); ++i) {
        if (!merged[i]) {
            // The parse grew the group line by line; the list keeps no spare room.
            groups[i].lines.shrink_to_fit();
            list.groups.push_back(std::move(groups[i]));
        }
    }
}

}  // namespace tamsor::lines
