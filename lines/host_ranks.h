#pragma once
// The latency rank of each host in one flat array, found by a 64-bit keyed hash
// of the host's name (the catalogue's hosts are outside text: with a hash
// anyone can compute, a catalogue could pile every host into one run of slots). A sort by latency
// looks up every row's host: in a node-based table each lookup costs a few cache misses (bucket,
// node, the key's bytes), here one. Only the hash is kept, so two hosts whose 64-bit hashes are
// equal would share a rank: at 100,000 hosts that happens about once in 10^9 lists, and it would
// only place one row wrongly in a sort.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lines/keyed_text_hash.h"

namespace tamsor::lines {

class HostRanks {
public:
    void Set(std::string_view host, std::int64_t rank);
    std::optional<std::int64_t> Find(std::string_view host) const;
    // The rank of each of `hosts`, `missing` for a host without one. The slots
    // are fetched ahead of their turn, so their cache misses overlap.
    std::vector<std::int64_t> FindAll(const std::vector<std::string_view>& hosts,
                                      std::int64_t missing) const;

private:
    struct Slot {
        std::uint64_t hash = 0;  // 0: empty
        std::int64_t rank = 0;
    };
    std::uint64_t HashOf(std::string_view host) const;
    void Grow();

    KeyedTextHash hash_;
    std::vector<Slot> slots_;  // a power of two long, at most half used
    size_t used_ = 0;
};

}  // namespace tamsor::lines
