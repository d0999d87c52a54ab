#include "lines/line_records.h"

namespace tamsor::lines {

LineList::LineList() {
    groups.push_back(LineGroup{{}, {LineRecord{}}});
}

bool TryClaimDownload(LineList& list) {
    return !list.busy.exchange(true);
}

void ReleaseDownload(LineList& list) {
    list.busy.store(false);
}

void WalkGroups(LineList& list, const std::function<void(const LineGroup&)>& visit) {
    std::lock_guard guard(list.lock);
    for (const LineGroup& group : list.groups) {
        visit(group);
    }
}

void WalkLines(LineList& list,
               const std::function<void(const LineGroup&, const LineRecord&)>& visit) {
    std::lock_guard guard(list.lock);
    for (const LineGroup& group : list.groups) {
        for (const LineRecord& line : group.lines) {
            visit(group, line);
        }
    }
}

}  // namespace tamsor::lines
