// Reading a catalogue reply into province groups.
#include "lines/parse_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/json_document.h"
#include "tests/lines/line_test_support.h"

namespace tamsor::lines {
namespace {

using testing::CatalogueText;

// Traced: js1 is dropped as abandoned, leaving count 4; groups follow first appearance, 广东 (gd1,
// gd2) then 浙江 (zj1, zj2), and 江苏 gets no group since its only line is dropped.
TEST(ParseLinesTest, GroupsByProvinceInOrderOfFirstAppearance) {
    const std::string text = CatalogueText({
        {"广东", "深圳", "gd1.example", "电信", 0, "1.1.1.1"},
        {"浙江", "杭州", "zj1.example", "联通", 0, ""},
        {"广东", "广州", "gd2.example", "移动", 3, ""},
        {"江苏", "南京", "js1.example", "电信", -1, ""},  // abandoned: not stored
        {"浙江", "宁波", "zj2.example", "电信", 0, ""},
    });
    ParsedLines parsed = ParseLines(text, LineKind::Dynamic);
    EXPECT_EQ(parsed.count, 4);
    ASSERT_EQ(parsed.groups.size(), 2u);
    EXPECT_EQ(parsed.groups[0].province, "广东");
    ASSERT_EQ(parsed.groups[0].lines.size(), 2u);
    EXPECT_EQ(parsed.groups[0].lines[0].domain, "gd1.example");
    EXPECT_EQ(parsed.groups[0].lines[1].city, "广州");
    EXPECT_EQ(parsed.groups[0].lines[1].status, 3);
    EXPECT_EQ(parsed.groups[0].lines[0].ip, "");  // ip belongs to static lines only
    EXPECT_EQ(parsed.groups[1].province, "浙江");
    EXPECT_EQ(parsed.groups[1].lines[1].domain, "zj2.example");
    // Parsed lines carry stamp 0 until a merge stamps them.
    EXPECT_EQ(parsed.groups[0].lines[0].MergeStamp, 0u);
}

TEST(ParseLinesTest, ReadsStaticIpsAndLowerCasesDomains) {
    // Short host names are held in the record, long ones apart from it.
    const std::string longName = "A-Long-Server-Name.Of-A-Line.Provider.Example.COM";
    const std::string text =
        CatalogueText({{"广东", "深圳", "GD1.Example.COM", "电信", 0, "10.0.0.7"},
                       {"广东", "深圳", longName, "电信", 0, "10.0.0.8"}},
                      100);
    // A reply read from a string with room past its end, from one without, and
    // from a plain view: the same lines.
    std::string roomy = text;
    // roomy has spare capacity past its end, while the view covers exactly the reply's bytes; both
    // must give the same lines.
    roomy.reserve(text.size() + 64);
    for (ParsedLines parsed : {ParseLines(roomy, LineKind::Static),
                               ParseLines(std::string_view(text), LineKind::Static)}) {
        ASSERT_EQ(parsed.count, 2);
        // Only the ASCII letters are lowered; the long name checks the same holds for names stored
        // apart from the record.
        EXPECT_EQ(parsed.groups[0].lines[0].domain, "gd1.example.com");
        EXPECT_EQ(parsed.groups[0].lines[0].ip, "10.0.0.7");
        EXPECT_EQ(parsed.groups[0].lines[1].domain,
                  "a-long-server-name.of-a-line.provider.example.com");
    }
}

// Lines that repeat a text hold one copy of it; the texts still read as sent.
TEST(ParseLinesTest, LinesOfOneReplyShareTheirRepeatedTexts) {
    const std::string text = CatalogueText({
        {"广东", "深圳", "gd1.example", "电信", 0, "1.1.1.1"},
        {"浙江", "深圳", "zj1.example", "联通", 0, "1.1.1.1"},
        {"广东", "深圳", "gd2.example", "电信", 0, "2.2.2.2"},
    });
    const ParsedLines parsed = ParseLines(text, LineKind::Static);
    ASSERT_EQ(parsed.count, 3);
    const LineRecord& first = parsed.groups[0].lines[0];
    const LineRecord& second = parsed.groups[0].lines[1];
    const LineRecord& other = parsed.groups[1].lines[0];
    // Both 广东 lines share one province copy, and 深圳 is shared across groups; 电信 and 联通 differ, so
    // those two isps are separate copies.
    EXPECT_TRUE(first.province.SameCopy(second.province));
    EXPECT_TRUE(first.city.SameCopy(other.city));
    EXPECT_TRUE(first.isp.SameCopy(second.isp));
    EXPECT_FALSE(first.isp.SameCopy(other.isp));
    EXPECT_EQ(other.city, "深圳");
    EXPECT_EQ(other.isp, "联通");
    EXPECT_EQ(second.ip, "2.2.2.2");
}

// Empty text, bad JSON, no "data", an empty, null or string "data", and a reply of only abandoned
// lines each give count 0 and no groups.
TEST(ParseLinesTest, RepliesWithoutAcceptableLinesGiveNothing) {
    const std::vector<std::string> texts = {
        "",
        "not json",
        "{\"code\": 200}",
        "{\"code\": 200, \"data\": []}",
        "{\"code\": 200, \"data\": null}",
        "{\"code\": 200, \"data\": \"lines\"}",
        CatalogueText({{"广东", "深圳", "gd1", "电信", -1, ""}}),
    };
    for (const auto& text : texts) {
        ParsedLines parsed = ParseLines(text, LineKind::Dynamic);
        EXPECT_EQ(parsed.count, 0) << text;
        EXPECT_TRUE(parsed.groups.empty()) << text;
    }
}

// The same reply read member by member through the document's paths.
ParsedLines ReadByPaths(const std::string& text, LineKind kind) {
    // Text the document cannot parse gives an empty result.
    service::JsonDocument document;
    ParsedLines parsed;
    if (!document.Parse(text)) {
        return parsed;
    }
    // Each element is read through its own "data[i].field" paths, as GetCount reports them.
    const int n = document.GetCount("data");
    for (int i = 0; i < n; ++i) {
        const std::string prefix = "data[" + std::to_string(i) + "].";
        LineRecord line;
        line.province = document.GetText(prefix + "province");
        line.city = document.GetText(prefix + "city");
        std::string domain = document.GetText(prefix + "domain");
        // Adds 32 to A-Z only; other bytes, multi-byte characters included, stay as they are.
        for (char& c : domain) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        }
        line.domain = domain;
        line.isp = document.GetText(prefix + "isp");
        line.status = document.GetInteger(prefix + "status");
        // ip is read for static lines only; dynamic lines keep it empty.
        if (kind == LineKind::Static) {
            line.ip = document.GetText(prefix + "ip");
        }
        // Abandoned lines are read fully, then skipped without a group or a count.
        if (line.status == kStatusAbandoned) {
            continue;
        }
        // Linear search keeps groups in order of first appearance.
        LineGroup* group = nullptr;
        for (auto& g : parsed.groups) {
            if (g.province == line.province) {
                group = &g;
                break;
            }
        }
        if (!group) {
            parsed.groups.push_back({line.province, {}});
            group = &parsed.groups.back();
        }
        group->lines.push_back(line);
        ++parsed.count;
    }
    return parsed;
}

// Compares every read field in order but neither stamps nor shared copies; the first difference
// gives false.
bool SameLines(const ParsedLines& a, const ParsedLines& b) {
    if (a.count != b.count || a.groups.size() != b.groups.size()) {
        return false;
    }
    for (size_t g = 0; g < a.groups.size(); ++g) {
        const auto& x = a.groups[g];
        const auto& y = b.groups[g];
        if (x.province != y.province || x.lines.size() != y.lines.size()) {
            return false;
        }
        for (size_t i = 0; i < x.lines.size(); ++i) {
            const auto& l = x.lines[i];
            const auto& r = y.lines[i];
            if (l.province != r.province || l.city != r.city || l.domain != r.domain ||
                l.isp != r.isp || l.status != r.status || l.ip != r.ip) {
                return false;
            }
        }
    }
    return true;
}

// ParseLines must agree with the path reads on members of any odd shape, rather than with fixed
// expected values.
TEST(ParseLinesTest, OddMembersReadAsThePathReadsDo) {
    // Numbers where text is expected, other kinds, repeated and missing members,
    // statuses of the wrong type or out of range, elements that are not objects,
    // and "data" as an object with numbered members.
    const std::vector<std::string> texts = {
        R"({"data": [{"province": 11, "city": 2.5, "domain": true, "isp": null, "status": "0"},
                     {"province": "广东", "domain": "A.EXAMPLE", "domain": "B.EXAMPLE",
                      "status": 1, "status": -1},
                     {"province": "广东", "status": -1.5, "ip": [1]},
                     {"province": "广东", "status": 4294967295},
                     {"province": "广东", "status": 2147483647}, {"province": "广东", "status": -2147483648},
                     {"province": "广东", "status": 2147483648}, {"province": "广东", "status": -2147483649},
                     {"province": "广东", "status": 9007199254740993},
                     {"province": "广东", "status": 18446744073709551615},
                     {"province": "广东", "status": 2.9, "ip": {"a": 1}},
                     7, null, "x", [], {}]})",
        R"({"data": {"1": {"province": "b"}, "0": {"province": "a"}, "3": {"province": "c"}}})",
        R"({"data": {"0": {"province": "a"}, "0": {"province": "z"}}})",
        R"({"data": [{"province": "", "domain": ""}], "data": [{"province": "last"}]})",
    };
    for (const auto& text : texts) {
        for (LineKind kind : {LineKind::Dynamic, LineKind::Static}) {
            ParsedLines direct = ParseLines(text, kind);
            ParsedLines byPaths = ReadByPaths(text, kind);
            EXPECT_TRUE(SameLines(direct, byPaths)) << text;
            // Every text gives at least one line, so agreement is never between two empty results.
            EXPECT_GT(direct.count, 0) << text;
        }
    }
}

}  // namespace
}  // namespace tamsor::lines
