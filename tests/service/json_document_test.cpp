// Reading JSON replies by member path: what parses, what each read gives for each
// kind of value, counts, and the failures that read as 0 or empty text.
#include "service/json_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/json_values.h"

namespace tamsor::service {
namespace {

TEST(JsonDocumentTest, ParsesJsonOnly) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {"null", false},
        {" null ", false},
        {"{}", true},
        {"[]", true},
        {"0", true},
        {"false", true},
        {"\"text\"", true},
        {"\xEF\xBB\xBF{\"code\": 200}", true},
        // Script expressions that are not JSON are refused.
        {"{'code': 200}", false},
        {"{code: 200}", false},
        {"[1, 2,]", false},
        {"(function(){return 1})()", false},
        {"{\"a\": 1} // note", false},
        {"{\"a\": NaN}", false},
        {"{\"a\": 1", false},
        {"{\"a\": \"\xFF\"}", false},
        // Nesting beyond the parser's depth is a failed parse, not a crash.
        {std::string(100000, '[') + std::string(100000, ']'), false},
        {std::string(500, '[') + std::string(500, ']'), true},
    };
    for (const auto& [text, parses] : cases) {
        JsonDocument document;
        EXPECT_EQ(document.Parse(text), parses) << text.substr(0, 40);
        // Read where it lies, in a string with room past its end; what lies in
        // that room (here what would close a cut-off text) is no part of it.
        std::string roomy = text + std::string(80, '}');
        roomy.resize(text.size());
        EXPECT_EQ(document.ParseString(roomy), parses) << text.substr(0, 40);
    }
}

TEST(JsonDocumentTest, FailedParseLeavesNothingAndInitRestoresAnEmptyObject) {
    JsonDocument document;
    EXPECT_EQ(document.GetCount(""), 0);  // a new document is an empty object
    ASSERT_TRUE(document.Parse(R"({"data": [1, 2]})"));
    EXPECT_FALSE(document.Parse("{broken"));
    EXPECT_EQ(document.GetCount("data"), 0);
    EXPECT_EQ(document.GetCount(""), -2);
    EXPECT_EQ(document.GetText("data[0]"), "");
    EXPECT_TRUE(document.Init());
    EXPECT_EQ(document.GetCount(""), 0);
    document.Destroy();
    EXPECT_EQ(document.GetNumber("code"), 0);
    EXPECT_TRUE(document.Parse(R"({"code": 100})"));
    EXPECT_EQ(document.GetInteger("code"), 100);
}

constexpr const char* kReply = R"({
  "code": 200,
  "half": 2.5, "big": 1e21, "tiny": 1e-7, "small": 0.000001, "neg": -2.9, "pos": 2.9,
  "huge": 3000000000, "int64": 9007199254740993, "minus0": -0,
  "yes": true, "nothing": null, "word": "广东", "digits": "123",
  "dup": 1, "dup": 2,
  "obj": {"a": 1, "b": {"c": "deep"}, "a": 3},
  "data": [
    {"province": "广东", "city": "深圳", "status": 0},
    {"province": "浙江", "status": 7},
    {"province": "江苏"}
  ],
  "empty": [],
  "byNumber": {"0": "zero"}
})";

class JsonReadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(document.Parse(kReply)); }
    JsonDocument document;
};

struct TextCase {
    std::string path;
    std::string text;
};

TEST_F(JsonReadTest, GetTextReadsTextsAndNumbersOnly) {
    const std::vector<TextCase> cases = {
        {"word", "广东"},
        {"data[1].province", "浙江"},
        {"obj.b.c", "deep"},
        {"code", "200"},
        {"half", "2.5"},
        {"big", "1e+21"},
        {"tiny", "1e-7"},
        {"small", "0.000001"},
        {"neg", "-2.9"},
        {"huge", "3000000000"},
        {"int64", "9007199254740992"},  // as the double it rounds to
        {"minus0", "0"},
        {"digits", "123"},
        {"dup", "2"},  // a repeated member: the last one counts
        {"obj.a", "3"},
        {"byNumber[0]", "zero"},  // an index on an object names a member
        // Kinds that are not text read as empty text.
        {"yes", ""},
        {"nothing", ""},
        {"obj", ""},
        {"data", ""},
        // Missing members and paths through them.
        {"data[5].province", ""},
        {"data[2].city", ""},
        {"missing", ""},
        {"missing.deeper", ""},
        {"nothing.deeper", ""},
        // Malformed paths.
        {"data[x]", ""},
        {"data[]", ""},
        {"data..x", ""},
        {"word.", ""},
        {"data.[0]", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(document.GetText(c.path), c.text) << c.path;
    }
}

TEST_F(JsonReadTest, GetTextReadsElementsOfAnArrayDocument) {
    ASSERT_TRUE(document.Parse(R"(["first", 2])"));
    EXPECT_EQ(document.GetText("[0]"), "first");
    EXPECT_EQ(document.GetText("[1]"), "2");
    EXPECT_EQ(document.GetText("[2]"), "");
    EXPECT_EQ(document.GetNumber("[1]"), 0);  // only GetText takes a leading element
    EXPECT_EQ(document.GetCount("[0]"), 0);
    EXPECT_EQ(document.GetCount(""), 2);
}

struct NumberCase {
    std::string path;
    double number;
    std::int32_t integer;
};

TEST_F(JsonReadTest, NumbersTruncateTowardZeroAndOtherKindsReadAsZero) {
    const std::vector<NumberCase> cases = {
        {"code", 200, 200},
        {"pos", 2.9, 2},
        {"neg", -2.9, -2},
        {"huge", 3000000000.0, -1294967296},  // wraps into 32 bits
        {"data[1].status", 7, 7},
        {"digits", 0, 0},
        {"word", 0, 0},
        {"yes", 0, 0},
        {"nothing", 0, 0},
        {"missing", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(document.GetNumber(c.path), c.number) << c.path;
        EXPECT_EQ(document.GetInteger(c.path), c.integer) << c.path;
    }
}

struct CountCase {
    std::string path;
    int count;
};

TEST_F(JsonReadTest, CountsElementsAndMembers) {
    const std::vector<CountCase> cases = {
        {"data", 3},     {"empty", 0},          {"obj", 2},  // the repeated "a" is one member
        {"missing", -2}, {"nothing", -2},       {"code", 0}, {"word", 0}, {"data[1]", 2},
        {"data[7]", -2}, {"missing.deeper", 0},  // cannot step through a missing member
        {"data[x]", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(document.GetCount(c.path), c.count) << c.path;
    }
}

TEST(ScriptNumberTextTest, PrintsLikeAScriptEngine) {
    const std::vector<std::pair<double, std::string>> cases = {
        {100, "100"},
        {2.5, "2.5"},
        {-0.5, "-0.5"},
        {0.1, "0.1"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {123.456, "123.456"},
        {1e-6, "0.000001"},
        {1.25e-7, "1.25e-7"},
        {-0.0, "0"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(ScriptNumberText(value), text) << text;
    }
}

}  // namespace
}  // namespace tamsor::service
