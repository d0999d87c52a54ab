#include "lines/host_ranks.h"

#include <functional>

namespace tamsor::lines {

std::uint64_t HostRanks::HashOf(std::string_view host) {
    // Never 0, which marks an empty slot.
    return static_cast<std::uint64_t>(std::hash<std::string_view>{}(host)) | 1U;
}

void HostRanks::Set(std::string_view host, std::int64_t rank) {
    if ((used_ + 1) * 2 > slots_.size()) {
        Grow();
    }
    const std::uint64_t hash = HashOf(host);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        if (slots_[at].hash == 0) {
            slots_[at] = {hash, rank};
            ++used_;
            return;
        }
        if (slots_[at].hash == hash) {
            slots_[at].rank = rank;
            return;
        }
    }
}

std::optional<std::int64_t> HostRanks::Find(std::string_view host) const {
    if (slots_.empty()) {
        return std::nullopt;
    }
    const std::uint64_t hash = HashOf(host);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].hash != 0; at = (at + 1) & mask) {
        if (slots_[at].hash == hash) {
            return slots_[at].rank;
        }
    }
    return std::nullopt;
}

void HostRanks::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.hash != 0) {
            size_t at = slot.hash & mask;
            while (slots_[at].hash != 0) {
                at = (at + 1) & mask;
            }
            slots_[at] = slot;
        }
    }
}

}  // namespace tamsor::lines
