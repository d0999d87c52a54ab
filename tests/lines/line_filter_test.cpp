// The keyword filter: the split at single spaces and the containment rule.
#include "lines/line_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamsor::lines {
namespace {

struct SplitCase {
    std::string text;
    std::vector<std::string> keywords;
};

TEST(LineFilterTest, SplitsAtEverySingleSpace) {
    const std::vector<SplitCase> cases = {
        {"北京", {"北京"}},
        {"北京 上海", {"北京", "上海"}},
        {"北京  上海", {"北京", "", "上海"}},
        {" 北京", {"", "北京"}},
        {"北京 ", {"北京"}},
        {"北京 上海 ", {"北京", "上海"}},
        {"", {""}},
        {" ", {""}},
        {"  ", {"", ""}},
        {"a\tb", {"a\tb"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(SplitKeywords(c.text), c.keywords) << "[" << c.text << "]";
    }
}

struct ContainCase {
    std::string text;
    std::string keyword;
    bool contained;
};

TEST(LineFilterTest, ContainsRunsOfBytesStartingOnCharacters) {
    const std::string zhong = "中";  // E4 B8 AD
    const std::vector<ContainCase> cases = {
        {"北京市", "北京", true},
        {"北京市", "京市", true},
        {"北京市", "上海", false},
        {"北京市", "", true},
        {"", "", false},
        {"", "北", false},
        {"SHENZHEN", "shenzhen", false},
        {"SHENZHEN", "SHEN", true},
        {"Guangzhou", "zhou", true},
        // Cut out of a character: its byte run occurs inside "中国", but every
        // such place starts on a continuation byte.
        {"中国", zhong.substr(1), false},
        {"中国", zhong.substr(2) + "国", false},
        // A lead byte alone starts where the character starts.
        {"中国", zhong.substr(0, 1), true},
        // Bytes that are not UTF-8 around a match do not hide it.
        {"\xFF\xFE北京", "北京", true},
        {"\x80", "\x80", false},
    };
    for (const ContainCase& c : cases) {
        EXPECT_EQ(ContainsKeyword(c.text, c.keyword), c.contained)
            << "[" << c.text << "] [" << c.keyword << "]";
    }
}

TEST(LineFilterTest, AnyOneKeywordSuffices) {
    EXPECT_TRUE(ContainsAnyKeyword("石家庄", SplitKeywords("北京 石家")));
    EXPECT_FALSE(ContainsAnyKeyword("石家庄", SplitKeywords("北京 上海")));
    EXPECT_TRUE(ContainsAnyKeyword("石家庄", SplitKeywords("北京  上海")));
    EXPECT_FALSE(ContainsAnyKeyword("", SplitKeywords("北京  上海")));
}

}  // namespace
}  // namespace tamsor::lines
