#pragma once
// One copy of each distinct text of a catalogue reply, shared by every line that
// has it. A reply repeats a few dozen texts over up to hundreds of thousands of
// lines, so nearly every lookup finds a short text already held: an
// open-addressed table of them, probed linearly and never more than half full,
// under a keyed hash.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lines/keyed_text_hash.h"
#include "lines/shared_text.h"

namespace tamsor::lines {

class TextInterner {
public:
    static constexpr size_t kNoGroup = static_cast<size_t>(-1);

    struct Entry {
        SharedText text;
        size_t hash = 0;
        size_t group = kNoGroup;  // the group of the lines with this text as province
    };

    // The entry of `text`, made at its first sight; valid until the next call.
    Entry& Find(std::string_view text) {
        if ((held_ + 1) * 2 > slots_.size()) {
            Grow();
        }
        const size_t hash = hash_(text);
        const size_t mask = slots_.size() - 1;
        size_t probes = 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask, ++probes) {
            Entry& entry = slots_[at];
            if (entry.text.empty()) {
                entry.text = SharedText(text);
                entry.hash = hash;
                ++held_;
                longestProbe_ = std::max(longestProbe_, probes);
                return entry;
            }
            if (entry.hash == hash && entry.text.view() == text) {
                longestProbe_ = std::max(longestProbe_, probes);
                return entry;
            }
        }
    }

    // Another holder of the copy of `text`; empty text is held by no copy.
    SharedText Intern(std::string_view text) {
        return text.empty() ? SharedText() : Find(text).text.ShareUnpublished();
    }

    // The most slots one lookup has looked at: a few, unless texts collide.
    size_t LongestProbe() const { return longestProbe_; }

private:
    void Grow();

    // Keyed afresh for each table: the texts come from outside, and who writes
    // them must not be able to make them collide.
    KeyedTextHash hash_;
    std::vector<Entry> slots_;
    size_t held_ = 0;
    size_t longestProbe_ = 0;
};

}  // namespace tamsor::lines
