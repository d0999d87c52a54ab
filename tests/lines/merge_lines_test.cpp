// Merging catalogues into a list: lines are updated in place, new ones appended,
// missing ones abandoned and revived, never removed.
#include "lines/merge_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lines/parse_lines.h"
#include "tests/lines/line_test_support.h"

namespace tamsor::lines {
namespace {

using testing::CatalogueText;
using testing::FindLine;
using testing::Layout;
using testing::ReplyLine;

// Fixture holding one list and a fake clock. Merge parses the reply as text through ParseLines,
// merges under the list's lock and returns parsed.count, the lines the parser kept (ones sent as
// abandoned are not counted).
class MergeLinesTest : public ::testing::Test {
protected:
    // Parses and merges like a download job does; the clock advances by one each merge.
    int Merge(const std::vector<ReplyLine>& reply, LineKind kind = LineKind::Dynamic) {
        ParsedLines parsed = ParseLines(CatalogueText(reply), kind);
        std::lock_guard guard(list.lock);
        // Each call of the stamp function advances now by one, so the first call in a test returns
        // 1001.
        MergeLines(list, std::move(parsed.groups), [this] { return ++now; });
        return parsed.count;
    }

    LineList list;
    std::uint32_t now = 1000;
};

TEST_F(MergeLinesTest, NewListHoldsOnlyThePlaceholder) {
    // A fresh list already holds the placeholder entry "/:0", and both catalogues of a fresh
    // Catalogues start with that same layout.
    EXPECT_EQ(Layout(list), (std::vector<std::string>{"/:0"}));
    Catalogues catalogues;
    EXPECT_EQ(Layout(catalogues.DynamicLines), Layout(catalogues.StaticLines));
}

TEST_F(MergeLinesTest, OneLineIsAcceptedAndThePlaceholderStaysFirstButAbandoned) {
    EXPECT_EQ(Merge({{"广东", "深圳", "gd1", "电信"}}), 1);
    // The placeholder is not in the reply, so it turns -1 but keeps its place in front of the new
    // line; the same reply merged again changes nothing.
    EXPECT_EQ(Layout(list), (std::vector<std::string>{"/:-1", "广东/gd1:0"}));
    EXPECT_EQ(Merge({{"广东", "深圳", "gd1", "电信"}}), 1);
    EXPECT_EQ(Layout(list), (std::vector<std::string>{"/:-1", "广东/gd1:0"}));
}

TEST_F(MergeLinesTest, MissingLinesTurnAbandonedAndComeBackWithTheirNewStatus) {
    Merge({{"广东", "深圳", "gd1", "电信"}, {"广东", "广州", "gd2", "电信"}});
    // gd2 leaves; a line sent as abandoned is never stored, so gd1 counts as missing too.
    Merge({{"广东", "深圳", "gd1", "电信", -1}, {"浙江", "杭州", "zj1", "电信"}});
    // gd1 and gd2 both end at -1, and zj1, whose province is new, is appended after the Guangdong
    // group.
    EXPECT_EQ(Layout(list),
              (std::vector<std::string>{"/:-1", "广东/gd1:-1", "广东/gd2:-1", "浙江/zj1:0"}));
    // gd2 is found again: its status 5 and isp 联通 come from the reply, in place, while gd1 stays
    // -1.
    Merge({{"广东", "广州", "gd2", "联通", 5}, {"浙江", "杭州", "zj1", "电信"}});
    EXPECT_EQ(Layout(list),
              (std::vector<std::string>{"/:-1", "广东/gd1:-1", "广东/gd2:5", "浙江/zj1:0"}));
    EXPECT_EQ(FindLine(list, "gd2")->isp, "联通");
}

// The parser lower-cases domains, so GD1.Example and gd1.example are one line whose city and
// status the second reply overwrite.
TEST_F(MergeLinesTest, DomainsMatchWhateverTheirCaseInTheReply) {
    Merge({{"广东", "深圳", "GD1.Example", "电信"}});
    Merge({{"广东", "东莞", "gd1.example", "移动", 2}});
    EXPECT_EQ(Layout(list), (std::vector<std::string>{"/:-1", "广东/gd1.example:2"}));
    EXPECT_EQ(FindLine(list, "gd1.example")->city, "东莞");
}

TEST_F(MergeLinesTest, StoredLinesKeepTheirIpProvinceAndDomain) {
    Merge({{"广东", "深圳", "gd1", "电信", 0, "1.1.1.1"}}, LineKind::Static);
    Merge({{"广东", "深圳", "gd1", "电信", 0, "2.2.2.2"}}, LineKind::Static);
    EXPECT_EQ(FindLine(list, "gd1")->ip, "1.1.1.1");
}

// Traced as ReferenceMerge walks it: reply groups 江苏, 广东, 四川 are taken from the back; in 广东 gd3 is
// appended, gd1 updated, then gd2 appended, giving gd1, gd3, gd2. The unknown 江苏 and 四川 are
// appended in reply order, and 浙江, absent, turns -1.
TEST_F(MergeLinesTest, NewProvincesGoLastAndNewLinesOfAKnownProvinceInReverseReplyOrder) {
    Merge({{"广东", "深圳", "gd1", "电信"}, {"浙江", "杭州", "zj1", "电信"}});
    Merge({{"江苏", "南京", "js1", "电信"},
           {"广东", "广州", "gd2", "电信"},
           {"广东", "深圳", "gd1", "电信"},
           {"广东", "佛山", "gd3", "电信"},
           {"四川", "成都", "sc1", "电信"},
           {"江苏", "苏州", "js2", "电信"}});
    EXPECT_EQ(Layout(list),
              (std::vector<std::string>{"/:-1", "广东/gd1:0", "广东/gd3:0", "广东/gd2:0",
                                        "浙江/zj1:-1", "江苏/js1:0", "江苏/js2:0", "四川/sc1:0"}));
}

TEST_F(MergeLinesTest, MergesWithinOneMillisecondStillMarkMissingLines) {
    // Two merges are stamped 0 and the next two 7, so stamps alone do not tell a merge from the
    // one before it; the layouts still expect gd1 marked by the second merge and gd1 again by the
    // fourth.
    std::vector<std::uint32_t> ticks = {0, 0, 7, 7};  // stuck, and at the wrap to zero
    size_t tick = 0;
    auto merge = [&](const std::vector<ReplyLine>& reply) {
        ParsedLines parsed = ParseLines(CatalogueText(reply), LineKind::Dynamic);
        std::lock_guard guard(list.lock);
        MergeLines(list, std::move(parsed.groups), [&] { return ticks[tick++]; });
    };
    merge({{"广东", "深圳", "gd1", "电信"}});
    EXPECT_EQ(Layout(list), (std::vector<std::string>{"/:-1", "广东/gd1:0"}));
    merge({{"广东", "广州", "gd2", "电信"}});
    EXPECT_EQ(Layout(list), (std::vector<std::string>{"/:-1", "广东/gd1:-1", "广东/gd2:0"}));
    merge({{"广东", "深圳", "gd1", "电信"}});
    merge({{"广东", "深圳", "gd3", "电信"}});
    EXPECT_EQ(Layout(list),
              (std::vector<std::string>{"/:-1", "广东/gd1:-1", "广东/gd2:-1", "广东/gd3:0"}));
}

// The merge as first described, walking groups and lines from the front for every
// lookup; the indexed merge must give exactly the same list.
void ReferenceMerge(LineList& list, std::vector<LineGroup> groups, std::uint32_t stamp) {
    // Reply groups whose province the list lacks; inserting each at the front while walking
    // backwards keeps them in reply order.
    std::vector<LineGroup> remaining;
    for (size_t i = groups.size(); i-- > 0;) {
        LineGroup* target = nullptr;
        // First group with an equal province, which includes the placeholder's group for an empty
        // province.
        for (auto& g : list.groups) {
            if (g.province == groups[i].province) {
                target = &g;
                break;
            }
        }
        if (!target) {
            remaining.insert(remaining.begin(), groups[i]);
            continue;
        }
        // Lines are walked from the back, so for a domain repeated in one reply the later copy is
        // appended first and the earlier copy then overwrites it: the earliest entry's city, isp
        // and status win.
        for (size_t j = groups[i].lines.size(); j-- > 0;) {
            LineRecord& r = groups[i].lines[j];
            LineRecord* x = nullptr;
            for (auto& line : target->lines) {
                if (line.domain == r.domain) {
                    x = &line;
                    break;
                }
            }
            if (x) {
                x->city = r.city;
                x->isp = r.isp;
                x->status = r.status;
                x->MergeStamp = stamp;
            } else {
                r.MergeStamp = stamp;
                target->lines.push_back(r);
            }
        }
    }
    // The sweep runs before the new groups are appended, so their lines are neither stamped nor
    // marked and keep the stamp and status they arrived with.
    for (auto& g : list.groups) {
        for (auto& line : g.lines) {
            if (line.MergeStamp != stamp) {
                line.status = kStatusAbandoned;
            }
        }
    }
    for (auto& g : remaining) {
        list.groups.push_back(g);
    }
}

// Every field, the stamp included, is printed, so the equivalence test compares more than Layout
// does.
std::vector<std::string> FullLayout(LineList& list) {
    std::vector<std::string> rows;
    for (const auto& g : list.groups) {
        rows.push_back("[" + g.province + "]");
        for (const auto& l : g.lines) {
            rows.push_back(l.province + "|" + l.city + "|" + l.domain + "|" + l.isp + "|" +
                           std::to_string(l.status) + "|" + l.ip + "|" +
                           std::to_string(l.MergeStamp));
        }
    }
    return rows;
}

TEST(MergeLinesEquivalenceTest, IndexedMergeMatchesTheWalkingMerge) {
    // Fixed seed: a failing round can be reproduced.
    std::mt19937 random(12345);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    LineList indexed;
    LineList walked;
    std::uint32_t stamp = 1;
    for (int round = 0; round < 40; ++round) {
        // Small name pools make repeats, collisions and duplicate domains likely.
        std::vector<LineGroup> groups;
        // Zero to four groups; an empty reply marks every stored line.
        const int groupCount = pick(5);
        for (int g = 0; g < groupCount; ++g) {
            // Provinces come from six letters, so one reply can hold the same province twice.
            LineGroup group{std::string(1, static_cast<char>('a' + pick(6))), {}};
            if (pick(8) == 0) {
                group.province.clear();  // lands in the placeholder's group
            }
            const int lineCount = pick(6);
            for (int l = 0; l < lineCount; ++l) {
                LineRecord line;
                line.province = group.province;
                // Eight domains per pick make repeats within a group likely.
                line.domain = "d" + std::to_string(pick(8));
                line.city = "c" + std::to_string(round);
                line.isp = "i" + std::to_string(pick(3));
                // Statuses -1 to 2; lines built here skip the parser, so -1 lines reach the merge.
                line.status = pick(4) - 1;
                line.ip = "ip" + std::to_string(round);
                group.lines.push_back(line);
            }
            groups.push_back(group);
        }
        // Each round gets a new stamp, 2 in the first.
        ++stamp;
        MergeLines(indexed, groups, [stamp] { return stamp; });
        ReferenceMerge(walked, groups, stamp);
        // Stops at the first round whose lists differ and names it.
        ASSERT_EQ(FullLayout(indexed), FullLayout(walked)) << "round " << round;
    }
}

}  // namespace
}  // namespace tamsor::lines
