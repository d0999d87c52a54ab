/*
 * Doubles the interner's open-addressed table, starting at 256 slots, and reinserts each held text
 * at its stored hash, probing linearly past taken slots.
 */
#include "lines/text_interner.h"

namespace tamsor::lines {

void TextInterner::Grow() {
    std::vector<Entry> old = std::move(slots_);
    slots_ = std::vector<Entry>(old.empty() ? 256 : old.size() * 2);
    // Sizes stay powers of two, so masking wraps an index: 512 slots give mask 511.
    const size_t mask = slots_.size() - 1;
    for (Entry& entry : old) {
        if (entry.text.empty()) {
            continue;
        }
        size_t at = entry.hash & mask;
        while (!slots_[at].text.empty()) {
            at = (at + 1) & mask;
        }
        slots_[at] = std::move(entry);
    }
}

}  // namespace tamsor::lines
