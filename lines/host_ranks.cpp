/*
 * Keeps each host's rank in an open-addressed array, probed linearly from the slot its keyed hash
 * picks, storing only the hash and never the name. Set grows the array before an insert would fill
 * more than half of it, so every probe run ends at an empty slot. Find and FindAll walk the same
 * run, and FindAll also prefetches the slot of the host sixteen places ahead so that lookups
 * overlap.
 */
#include "lines/host_ranks.h"

namespace tamsor::lines {

namespace {

// Asks for the cache line of `address` without waiting for it.
void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

}  // namespace

std::uint64_t HostRanks::HashOf(std::string_view host) const {
    // Never 0, which marks an empty slot.
    return hash_.Hash(host) | 1U;
}

void HostRanks::Set(std::string_view host, std::int64_t rank) {
    // Checked before the probe. With 511 of 1024 slots used, (511+1)*2 = 1024 does not grow, while
    // 512 used does, doubling to 2048. An empty table grows to 1024 here.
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
        // An equal hash counts as the same host: its rank is replaced and used_ is unchanged.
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
    // Stopping at the first empty slot is sound because no slot is ever emptied once filled.
    for (size_t at = hash & mask; slots_[at].hash != 0; at = (at + 1) & mask) {
        if (slots_[at].hash == hash) {
            return slots_[at].rank;
        }
    }
    return std::nullopt;
}

std::vector<std::int64_t> HostRanks::FindAll(const std::vector<std::string_view>& hosts,
                                             std::int64_t missing) const {
    std::vector<std::int64_t> ranks(hosts.size(), missing);
    if (slots_.empty()) {
        return ranks;
    }
    // How many slots are on their way at once.
    constexpr size_t kAhead = 16;
    const size_t mask = slots_.size() - 1;
    std::vector<std::uint64_t> hashes(hosts.size());
    for (size_t i = 0; i < hosts.size(); ++i) {
        hashes[i] = HashOf(hosts[i]);
    }
    for (size_t i = 0; i < hosts.size(); ++i) {
        if (i + kAhead < hosts.size()) {
            Prefetch(&slots_[hashes[i + kAhead] & mask]);
        }
        for (size_t at = hashes[i] & mask; slots_[at].hash != 0; at = (at + 1) & mask) {
            if (slots_[at].hash == hashes[i]) {
                ranks[i] = slots_[at].rank;
                break;
            }
        }
    }
    return ranks;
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
