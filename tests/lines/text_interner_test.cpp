// The catalogue's text table against names built to collide under an unkeyed
// hash, as whoever writes a catalogue could build them: every name is held once
// and found again, and no lookup walks along the table.
#include "lines/text_interner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/keyed_text_hash.h"
#include "lines/parse_lines.h"
#include "tests/lines/colliding_names.h"

namespace tamsor::lines {
namespace {

using tamsor::testing::CollidingNames;
using tamsor::testing::UnkeyedHash16;

// The published values of SipHash-2-4 under the key 00 01 .. 0f.
TEST(KeyedTextHashTest, MatchesTheReferenceValues) {
    const KeyedTextHash hash(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL);
    std::string fifteen;
    for (char c = 0; c < 15; ++c) {
        fifteen += c;
    }
    EXPECT_EQ(hash.Hash(""), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ(hash.Hash(fifteen), 0xa129ca6149be45e5ULL);
    EXPECT_EQ(hash.Hash(fifteen.substr(0, 8)), 0x93f5f5799a932462ULL);
}

TEST(TextInternerTest, NamesBuiltToCollideAreHeldOnceAndSpreadOut) {
    const std::vector<std::string> names = CollidingNames(20000);
    for (const std::string& name : names) {
        ASSERT_EQ(UnkeyedHash16(name), UnkeyedHash16(names.front())) << name;
    }
    TextInterner table;
    std::vector<SharedText> copies;
    for (const std::string& name : names) {
        TextInterner::Entry& entry = table.Find(name);
        ASSERT_EQ(entry.text.view(), name);
        copies.push_back(entry.text);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(table.Find(names[i]).text.SameCopy(copies[i])) << i;
    }
    // Under a hash the names cannot be built for, a lookup in a half-full table
    // looks at a few slots; under the unkeyed one it walked past every name held.
    EXPECT_LT(table.LongestProbe(), 200u);
}

TEST(TextInternerTest, CatalogueOfCollidingCitiesParsesWhole) {
    const std::vector<std::string> names = CollidingNames(5000);
    std::string text = R"({"code": 200, "data": [)";
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i ? ", " : "") + std::string(R"({"province": "广东", "city": )") +
                tamsor::testing::JsonQuoted(names[i]) + R"(, "domain": "n)" + std::to_string(i) +
                R"(.example", "isp": "电信", "status": 0})";
    }
    text += "]}";
    const ParsedLines parsed = ParseLines(text, LineKind::Dynamic);
    ASSERT_EQ(parsed.count, 5000);
    ASSERT_EQ(parsed.groups.size(), 1u);
    ASSERT_EQ(parsed.groups[0].lines.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(parsed.groups[0].lines[i].city.view(), names[i]) << i;
        ASSERT_EQ(parsed.groups[0].lines[i].domain, "n" + std::to_string(i) + ".example");
    }
}

}  // namespace
}  // namespace tamsor::lines
