#include "lines/line_rows.h"

#include <mutex>

#include "lines/line_filter.h"
#include "lines/line_view_texts.h"
#include "lines/line_view_values.h"

namespace tamsor::lines {

namespace {

// Walks the list under its lock and keeps the rows of the lines that are not
// abandoned and that `listed` accepts; `listed` sees each group once, before its
// lines, and answers for all of them.
template <class GroupTest>
std::vector<LineRow> CollectRows(LineList& list, std::string_view mode, GroupTest listed) {
    // Room for every line at once spares a large array its regrowths. A merge
    // between the count and the walk only puts the count a little off.
    size_t lineCount = 0;
    WalkGroups(list, [&lineCount](const LineGroup& group) { lineCount += group.lines.size(); });
    std::vector<LineRow> rows;
    rows.reserve(lineCount);
    WalkGroups(list, [&](const LineGroup& group) {
        const auto lineListed = listed(group);
        for (const LineRecord& line : group.lines) {
            if (line.status != kStatusAbandoned && lineListed(line)) {
                rows.push_back(MakeLineRow(line, mode));
            }
        }
    });
    // The view keeps the array: a narrow filter does not keep room for all.
    if (rows.size() < rows.capacity() / 2) {
        rows.shrink_to_fit();
    }
    return rows;
}

// The filter rule: a group whose province contains a keyword lists all its
// lines, any other group the lines whose city contains one.
auto KeywordTest(const std::vector<std::string>& keywords) {
    return [&keywords](const LineGroup& group) {
        const bool groupMatches = ContainsAnyKeyword(group.province, keywords);
        return [&keywords, groupMatches](const LineRecord& line) {
            return groupMatches || ContainsAnyKeyword(line.city, keywords);
        };
    };
}

}  // namespace

const char* StatusWord(std::int32_t status) {
    if (status == kStatusNormal) {
        return kStatusNormalWord;
    }
    return status == kStatusAbandoned ? kStatusAbandonedWord : kStatusFaultWord;
}

LineRow MakeLineRow(const LineRecord& line, std::string_view mode) {
    LineRow row(kLineColumnCount);
    FillLineRow(row, line, mode);
    return row;
}

void FillLineRow(LineRow& row, const LineRecord& line, std::string_view mode) {
    row.resize(kLineColumnCount);
    for (std::string& cell : row) {
        cell.clear();
    }
    const bool isDynamic = mode == kDynamicMode;
    const bool isStatic = mode == kStaticMode;
    if (!isDynamic && !isStatic) {
        return;
    }
    row[kColumnProvince] = line.province.view();
    row[kColumnCity] = line.city.view();
    row[kColumnIsp] = line.isp.view();
    row[kColumnStatus] = StatusWord(line.status);
    row[kColumnServer] = line.domain.view();
    if (isStatic) {
        row[kColumnStaticIp] = line.ip.view();
    }
}

LineList& ListForFilter(Catalogues& catalogues, std::string_view mode) {
    return mode == kDynamicMode ? catalogues.DynamicLines : catalogues.StaticLines;
}

std::vector<LineRow> CollectAllLineRows(LineList& list, std::string_view mode) {
    return CollectRows(list, mode,
                       [](const LineGroup&) { return [](const LineRecord&) { return true; }; });
}

std::vector<LineRow> CollectFilteredLineRows(LineList& list, std::string_view mode,
                                             std::string_view filter) {
    const std::vector<std::string> keywords = SplitKeywords(filter);
    return CollectRows(list, mode, KeywordTest(keywords));
}

void WalkListedLines(LineList& list, std::optional<std::string_view> filter,
                     const std::function<void(const LineGroup&, const LineRecord&)>& visit) {
    std::shared_lock guard(list.lock);
    VisitListedLinesLocked(list, filter, visit);
}

void VisitListedLinesLocked(const LineList& list, std::optional<std::string_view> filter,
                            const std::function<void(const LineGroup&, const LineRecord&)>& visit) {
    const std::vector<std::string> keywords =
        filter ? SplitKeywords(*filter) : std::vector<std::string>{};
    const auto listed = KeywordTest(keywords);
    for (const LineGroup& group : list.groups) {
        const auto lineListed = listed(group);
        for (const LineRecord& line : group.lines) {
            if (line.status != kStatusAbandoned && (!filter || lineListed(line))) {
                visit(group, line);
            }
        }
    }
}

LinePlaces ListedPlacesLocked(const LineList& list, std::optional<std::string_view> filter) {
    size_t lineCount = 0;
    for (const LineGroup& group : list.groups) {
        lineCount += group.lines.size();
    }
    LinePlaces places;
    places.reserve(lineCount);
    VisitListedLinesLocked(list, filter, [&](const LineGroup& group, const LineRecord& line) {
        places.push_back({static_cast<std::uint32_t>(&group - list.groups.data()),
                          static_cast<std::uint32_t>(&line - group.lines.data())});
    });
    // The view keeps the array: a narrow filter does not keep room for all.
    if (places.size() < places.capacity() / 2) {
        places.shrink_to_fit();
    }
    return places;
}

LinePlaces ListedPlaces(LineList& list, std::optional<std::string_view> filter) {
    std::shared_lock guard(list.lock);
    return ListedPlacesLocked(list, filter);
}

const LineRecord* LineAt(const LineList& list, LinePlace place) {
    if (place.group >= list.groups.size()) {
        return nullptr;
    }
    const std::vector<LineRecord>& lines = list.groups[place.group].lines;
    return place.line < lines.size() ? &lines[place.line] : nullptr;
}

std::vector<LineRow> CollectProvinceRows(LineList& list) {
    std::vector<LineRow> rows;
    WalkGroups(list, [&rows](const LineGroup& group) { rows.push_back(LineRow{group.province}); });
    return rows;
}

}  // namespace tamsor::lines
