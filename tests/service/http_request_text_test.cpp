// The text steps of the HTTP request routine: header names, cookie merge, Base64.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/http_request.h"

namespace tamsor::service {
namespace {

struct HeaderTextCase {
    std::string input;
    std::string expected;
};

class NormaliseHeaderNamesTest : public ::testing::TestWithParam<HeaderTextCase> {};

TEST_P(NormaliseHeaderNamesTest, UpperCasesTheFirstLetterOfEachNamePiece) {
    EXPECT_EQ(NormaliseHeaderNames(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormaliseHeaderNamesTest,
    ::testing::Values(HeaderTextCase{"accept: text/html", "Accept: text/html"},
                      HeaderTextCase{"x-requested-with: 1", "X-Requested-With: 1"},
                      HeaderTextCase{"CONTENT-type: a", "CONTENT-Type: a"},
                      // Letters after the first keep their case; the value is never touched.
                      HeaderTextCase{"x-fOO-bAR: some-value: x", "X-FOO-BAR: some-value: x"},
                      // Lines without a colon go, also the empty first line left by completion.
                      HeaderTextCase{"\r\nno colon here\r\nreferer: http://a/b\r\n",
                                     "Referer: http://a/b"},
                      HeaderTextCase{"a: 1\r\n\r\nb: 2", "A: 1\r\nB: 2"},
                      // The name is not trimmed, and a name ending in "-" keeps its dash.
                      HeaderTextCase{" x-y : 1\r\nz-: 2", " x-Y : 1\r\nZ-: 2"},
                      // Non-ASCII names are left as they are.
                      HeaderTextCase{"名字: 值", "名字: 值"}, HeaderTextCase{"", ""}));

struct MergeCase {
    std::string sent;
    std::string returned;
    std::string expected;
};

class MergeCookiesTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeCookiesTest, ReturnedCookiesWinAndDeletedOnesGo) {
    EXPECT_EQ(MergeCookies(GetParam().sent, GetParam().returned), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCookiesTest,
    ::testing::Values(MergeCase{"a=1; b=2", "b=3", "b=3; a=1"},
                      MergeCase{"a=1; b=2", "a=deleted", "b=2"},
                      MergeCase{"a=1; b=2", "", "a=1; b=2"}, MergeCase{"", "c=3", "c=3"},
                      MergeCase{"", "", ""},
                      // Blanks around, a closing ";", names compared after trimming.
                      MergeCase{"  a=1; b=2;  ", " b =9 ", "b =9; a=1"},
                      // Duplicate items collapse to the first; a bare item is its own name.
                      MergeCase{"flag; a=1", "a=1; a=1", "a=1; flag"},
                      // Only a value of exactly "deleted" removes a cookie.
                      MergeCase{"a=1", "b=undeleted; c=deleted", "b=undeleted; a=1"}));

class EncodeBase64Test : public ::testing::TestWithParam<HeaderTextCase> {};

TEST_P(EncodeBase64Test, PadsToWholeGroups) {
    EXPECT_EQ(EncodeBase64(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeBase64Test,
    ::testing::Values(HeaderTextCase{"", ""}, HeaderTextCase{"f", "Zg=="},
                      HeaderTextCase{"fo", "Zm8="}, HeaderTextCase{"foo", "Zm9v"},
                      HeaderTextCase{"foobar", "Zm9vYmFy"},
                      HeaderTextCase{"user:pa:ss", "dXNlcjpwYTpzcw=="},
                      HeaderTextCase{std::string("\xff\xfe\x00\x80", 4), "//4AgA=="}));

}  // namespace
}  // namespace tamsor::service
