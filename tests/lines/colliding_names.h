#pragma once
// Names built as someone who writes a catalogue would build them against a text
// table hashed without a key: the unkeyed hash the catalogue's table once used,
// and 16-byte names that all have the very same value under it. For the tests
// and the benchmark of the keyed table.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tamsor::testing {

// The table's former hash of a 16-byte text: two words, each mixed in by a
// multiplication, the second one last.
inline std::uint64_t UnkeyedHash16(const std::string& text) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t first;
    std::uint64_t second;
    std::memcpy(&first, text.data(), 8);
    std::memcpy(&second, text.data() + 8, 8);
    std::uint64_t hash = ((16 * kMultiplier ^ first) * kMultiplier ^ second) * kMultiplier;
    return hash ^ (hash >> 32);
}

// `count` distinct 16-byte names with one and the same unkeyed hash: the first
// half is free, the second is worked out to cancel it, and kept when all its
// bytes are ASCII (as JSON carries them, control characters escaped).
inline std::vector<std::string> CollidingNames(size_t count) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    const auto mixedFirst = [&](std::uint64_t first) {
        return (16 * kMultiplier ^ first) * kMultiplier;
    };
    const auto half = [](std::uint64_t word) {
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &word, 8);
        return bytes;
    };
    const auto ascii = [](std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            const auto byte = static_cast<unsigned char>(word >> (8 * i));
            if (byte == 0 || byte >= 0x80) {
                return false;
            }
        }
        return true;
    };
    std::uint64_t firstOf = 0;
    std::memcpy(&firstOf, "name0000", 8);
    std::uint64_t secondOf = 0;
    std::memcpy(&secondOf, "-collide", 8);
    const std::uint64_t target = mixedFirst(firstOf) ^ secondOf;
    std::vector<std::string> names;
    // The free half: a serial number written with 64 letters and digits.
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    for (std::uint64_t serial = 0; names.size() < count; ++serial) {
        std::uint64_t firstWord = 0;
        for (int i = 0; i < 8; ++i) {
            firstWord |=
                std::uint64_t(static_cast<unsigned char>(kDigits[(serial >> (6 * i)) & 63]))
                << (8 * i);
        }
        const std::uint64_t second = target ^ mixedFirst(firstWord);
        if (ascii(second)) {
            names.push_back(half(firstWord) + half(second));
        }
    }
    return names;
}

// `text` as a JSON string, control characters, quotes and backslashes escaped.
inline std::string JsonQuoted(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

}  // namespace tamsor::testing
