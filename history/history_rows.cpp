/*
 * Turns history entries into the texts of listed rows, and filters entry positions by a
 * case-folded substring query. A HistorySearch folds one key per entry when it is built. Matches
 * then reuses the previous result whenever the new query contains the previous one, so typing more
 * only rescans rows that already matched.
 */
#include "history/history_rows.h"

#include <algorithm>
#include <ctime>

#include "platform/system/ascii_case.h"

namespace tamsor::history {

namespace {

// Query and keys both go through this same per-byte fold, so they compare alike.
std::string Folded(std::string text) {
    for (char& c : text) {
        c = platform::AsciiLower(c);
    }
    return text;
}

}  // namespace

std::string LocalTimeText(std::int64_t unixSeconds) {
    const auto time = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    // localtime_r returns null when the seconds cannot be broken into local time; the time column
    // then shows an empty text.
    if (localtime_r(&time, &parts) == nullptr) {
        return {};
    }
    char text[32];
    // strftime returns the number of bytes it wrote, or 0 when the text would not fit in 32 bytes,
    // which gives an empty string.
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(text, length);
}

std::string HeldText(const HistoryEntry& entry) {
    if (!entry.heldUntil) {
        return kStillHeld;
    }
    // Clamped at 0, so an end stamped before the shown time reads as 0 seconds. Example: 7392
    // seconds gives 2 hours and 3 minutes, with the seconds dropped; 312 gives 5 minutes and 12
    // seconds; 40 gives seconds only.
    const std::int64_t seconds = std::max<std::int64_t>(0, *entry.heldUntil - entry.shownAt);
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds % 3600 / 60;
    if (hours > 0) {
        return std::to_string(hours) + "小时" + std::to_string(minutes) + "分";
    }
    if (minutes > 0) {
        return std::to_string(minutes) + "分" + std::to_string(seconds % 60) + "秒";
    }
    return std::to_string(seconds) + "秒";
}

std::vector<std::string> RowTexts(const HistoryEntry& entry) {
    std::vector<std::string> row(kHistoryColumnCount);
    row[kColumnTime] = LocalTimeText(entry.shownAt);
    row[kColumnIp] = entry.ip;
    row[kColumnLocation] = entry.location;
    // A server no catalogue lists (the default one) has no place: its host then.
    row[kColumnLine] =
        entry.province.empty() && entry.city.empty() ? entry.host : entry.province + entry.city;
    row[kColumnProtocol] = entry.protocol;
    row[kColumnHeld] = HeldText(entry);
    return row;
}

HistorySearch::HistorySearch(const std::vector<HistoryEntry>& entries) {
    keys_.reserve(entries.size());
    for (const HistoryEntry& entry : entries) {
        // A separator that no query holds keeps a match inside one field.
        keys_.push_back(
            Folded(entry.ip + '\n' + entry.location + '\n' + entry.province + '\n' + entry.city));
    }
}

std::vector<int> HistorySearch::Matches(const std::string& query) {
    const std::string folded = Folded(query);
    std::vector<int> matches;
    const auto test = [&](int index) {
        if (keys_[static_cast<size_t>(index)].find(folded) != std::string::npos) {
            matches.push_back(index);
        }
    };
    // Reuse holds because a key that contains the longer query also contains the shorter query
    // inside it. Example: after "10.1", the query "10.12" tests only the rows "10.1" matched. An
    // empty previous query always scans everything.
    if (!lastQuery_.empty() && folded.find(lastQuery_) != std::string::npos) {
        // Typing on: what matches now matched the shorter query too.
        for (const int index : lastMatches_) {
            test(index);
        }
    } else {
        for (int index = 0; index < static_cast<int>(keys_.size()); ++index) {
            test(index);
        }
    }
    // Remembered for the next call. A query that does not contain this one, such as after a
    // deletion, scans all keys again.
    lastQuery_ = folded;
    lastMatches_ = matches;
    return matches;
}

}  // namespace tamsor::history
