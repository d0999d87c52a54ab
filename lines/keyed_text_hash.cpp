/*
 * Computes SipHash-2-4 of a text under a 64-bit key pair. The text is read as little-endian 64-bit
 * words, each mixed in by two rounds. The last, partial word carries the text's length in its top
 * byte before four finishing rounds fold the state into one number.
 */
#include "lines/keyed_text_hash.h"

#include <bit>
#include <cstring>
#include <random>

namespace tamsor::lines {

namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void Round() noexcept {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    void Take(std::uint64_t word) noexcept {
        v3 ^= word;
        Round();
        Round();
        v0 ^= word;
    }
};

// Eight bytes as a little-endian number, whatever the machine's order.
std::uint64_t LittleEndianWord(const unsigned char* bytes, size_t count) noexcept {
    std::uint64_t word = 0;
    for (size_t i = 0; i < count; ++i) {
        word |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return word;
}

}  // namespace

KeyedTextHash::KeyedTextHash() {
    std::random_device source;
    const auto draw = [&source] {
        // source() yields an unsigned int, so the first draw is shifted up 32 bits and the second
        // xored into the low half to fill one key half.
        return (std::uint64_t{source()} << 32) ^ std::uint64_t{source()};
    };
    key0_ = draw();
    key1_ = draw();
}

std::uint64_t KeyedTextHash::Hash(std::string_view text) const noexcept {
    SipState state{key0_ ^ 0x736f6d6570736575ULL, key1_ ^ 0x646f72616e646f6dULL,
                   key0_ ^ 0x6c7967656e657261ULL, key1_ ^ 0x7465646279746573ULL};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    const size_t whole = size - size % 8;
    for (size_t at = 0; at < whole; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        if constexpr (std::endian::native == std::endian::big) {
            word = LittleEndianWord(bytes + at, 8);
        }
        state.Take(word);
    }
    // For 13 bytes, whole is 8: one word went through the loop, and here bytes 8 to 12 fill the
    // low five bytes with 13 in the top byte. An 8-byte text gives a word of zeros and 8.
    state.Take(LittleEndianWord(bytes + whole, size % 8) | (std::uint64_t{size & 0xff} << 56));
    state.v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) {
        state.Round();
    }
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace tamsor::lines
