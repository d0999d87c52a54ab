/*
 * Sets up a new catalogue with its placeholder, and provides the download flag and the readers'
 * walks; each walk holds the list's shared lock for its whole visit, so no merge, which holds it
 * alone, runs in between.
 */
#include "lines/line_records.h"

namespace tamsor::lines {

// Four shared texts, the domain, and status and stamp in one word: no padding.
static_assert(sizeof(LineRecord) == 80);

LineList::LineList() {
    groups.push_back(LineGroup{{}, {LineRecord{}}});
}

bool TryClaimDownload(LineList& list) {
    // exchange returns the old value, so only the caller that found the flag clear gets true.
    return !list.busy.exchange(true);
}

void ReleaseDownload(LineList& list) {
    list.busy.store(false);
}

void WalkGroups(LineList& list, const std::function<void(const LineGroup&)>& visit) {
    std::shared_lock guard(list.lock);
    for (const LineGroup& group : list.groups) {
        visit(group);
    }
}

void WalkLines(LineList& list,
               const std::function<void(const LineGroup&, const LineRecord&)>& visit) {
    std::shared_lock guard(list.lock);
    for (const LineGroup& group : list.groups) {
        for (const LineRecord& line : group.lines) {
            visit(group, line);
        }
    }
}

}  // namespace tamsor::lines
