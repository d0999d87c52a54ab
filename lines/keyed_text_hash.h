#pragma once
// The hash of the tables that hold texts from outside (catalogue names): SipHash
// under a key drawn at random for each table, so that nobody who writes a
// catalogue can choose texts that all land in one place of a table and turn its
// lookups from constant into linear time.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tamsor::lines {

class KeyedTextHash {
public:
    // A fresh random key.
    KeyedTextHash();
    // A given key, for checking the hash against published values.
    KeyedTextHash(std::uint64_t key0, std::uint64_t key1) : key0_(key0), key1_(key1) {}

    // SipHash-2-4 of `text`.
    std::uint64_t Hash(std::string_view text) const noexcept;
    size_t operator()(std::string_view text) const noexcept {
        return static_cast<size_t>(Hash(text));
    }

private:
    std::uint64_t key0_;
    std::uint64_t key1_;
};

}  // namespace tamsor::lines
