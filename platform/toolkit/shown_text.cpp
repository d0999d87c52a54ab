#include "platform/toolkit/shown_text.h"

#include <algorithm>

namespace tamsor::toolkit {

QString ShownText(std::string_view text) {
    // A character takes at most four bytes, so this many bytes hold at least the
    // characters kept; a megabyte is never converted whole.
    constexpr size_t kBytesToRead = static_cast<size_t>(kLongestShownText) * 4;
    const size_t read = std::min(text.size(), kBytesToRead);
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(read));
    if (shown.size() <= kLongestShownText && read == text.size()) {
        return shown;
    }
    qsizetype keep = std::min(shown.size(), kLongestShownText);
    // Never half of a character that takes two UTF-16 units.
    if (keep > 0 && shown.at(keep - 1).isHighSurrogate()) {
        --keep;
    }
    shown.truncate(keep);
    shown += QChar(0x2026);
    return shown;
}

}  // namespace tamsor::toolkit
