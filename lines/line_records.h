#pragma once
// The records of the line catalogues and the two lists that hold them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "lines/inline_text.h"
#include "lines/shared_text.h"

namespace tamsor::lines {

enum class LineKind { Dynamic, Static };

inline constexpr std::int32_t kStatusNormal = 0;
inline constexpr std::int32_t kStatusAbandoned = -1;

// The texts that many lines repeat are shared between them; the domain is the
// line's own.
struct LineRecord {
    SharedText province;
    SharedText city;
    InlineText domain;  // the server host, lower-cased; the key within a group
    SharedText isp;
    std::int32_t status = kStatusNormal;  // 0 normal, -1 abandoned, anything else a fault
    // Next to the status, so that the two fill one word of the record.
    std::uint32_t MergeStamp = 0;  // stamp of the last merge that saw the line
    SharedText ip;                 // static lines only
};

struct LineGroup {
    std::string province;
    std::vector<LineRecord> lines;
};

// One catalogue. Groups are unique by province and lines within a group by
// domain; nothing is ever removed. A new list holds a placeholder: one group with
// an empty province holding one empty record, which stays first for good.
struct LineList {
    LineList();
    LineList(const LineList&) = delete;
    LineList& operator=(const LineList&) = delete;

    // Held alone by a merge for its whole run, and shared by every reader for
    // its whole walk: a worker's walk never holds up the window's drawing.
    std::shared_mutex lock;
    // Set while a download job for this list runs; taken with TryClaimDownload.
    std::atomic<bool> busy{false};
    std::vector<LineGroup> groups;
    // The stamp of the last merge, so that the next one can be told apart from it.
    std::uint32_t lastMergeStamp = 0;
};

// Sets the busy flag in one step; false when it was set already.
bool TryClaimDownload(LineList& list);
void ReleaseDownload(LineList& list);

// The two catalogues of the process.
struct Catalogues {
    LineList DynamicLines;
    LineList StaticLines;

    LineList& For(LineKind kind) { return kind == LineKind::Dynamic ? DynamicLines : StaticLines; }
};

// Readers' walks: take the list's lock, visit the groups (and their lines) in
// order, release the lock. A visitor must not wait for the window thread, which
// may itself be waiting for this lock: collect what is needed and write it to the
// controls after the walk.
void WalkGroups(LineList& list, const std::function<void(const LineGroup&)>& visit);
void WalkLines(LineList& list,
               const std::function<void(const LineGroup&, const LineRecord&)>& visit);

}  // namespace tamsor::lines
