#include "platform/system/gb18030.h"

#include <gtest/gtest.h>

namespace tamsor::platform {
namespace {

struct RoundTripCase {
    std::string utf8;
    std::string gb18030;
};

TEST(Gb18030Test, ConvertsBothWays) {
    const RoundTripCase cases[] = {
        {"", ""},
        {"plain ASCII ;=[]", "plain ASCII ;=[]"},
        {"记住密码", "\xBC\xC7\xD7\xA1\xC3\xDC\xC2\xEB"},
        {"’", "\xA1\xAF"},
        {"\xC2\x80", "\x81\x30\x81\x30"},  // outside code page 936: four bytes
        {"😀", "\x94\x39\xFC\x36"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToGb18030(c.utf8), c.gb18030) << c.utf8;
        EXPECT_EQ(Gb18030ToUtf8(c.gb18030), c.utf8) << c.utf8;
    }
}

// Code page 936 as Windows has it: the single byte 0x80 is the euro sign both
// ways, and every other byte reads as GB18030 reads it.
TEST(Gb18030Test, ByteEightyIsTheEuroSignAsOnWindows) {
    const RoundTripCase cases[] = {
        {"€", "\x80"},
        {"a€b€€",
         "a\x80"
         "b\x80\x80"},
        {"价格€5",
         "\xBC\xDB\xB8\xF1\x80"
         "5"},
        {"\xE4\xBA\x90", "\x81\x80"},  // 0x80 as a second byte stays part of its character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToGb18030(c.utf8), c.gb18030) << c.utf8;
        EXPECT_EQ(Gb18030ToUtf8(c.gb18030), c.utf8) << c.utf8;
        EXPECT_EQ(Gb18030ToUtf8Lossy(c.gb18030), c.utf8) << c.utf8;
    }
    // GB18030's own spelling of the euro still reads, as files written before did.
    EXPECT_EQ(Gb18030ToUtf8("\xA2\xE3"), "€");
    EXPECT_EQ(Gb18030ToUtf8("\xFF\x80"), std::nullopt);
    EXPECT_EQ(Gb18030ToUtf8Lossy("\xFF\x80"), "\xEF\xBF\xBD€");
}

TEST(Gb18030Test, RefusesIllFormedInput) {
    for (const std::string bad : {"\xFF", "\x81", "\x81\x20", "a\x81\x30\x81"}) {
        EXPECT_EQ(Gb18030ToUtf8(bad), std::nullopt);
    }
    for (const std::string bad :
         {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8", "\xF4\x90\x80\x80"}) {
        EXPECT_FALSE(IsValidUtf8(bad));
        EXPECT_EQ(Utf8ToGb18030(bad), std::nullopt);
    }
    EXPECT_TRUE(IsValidUtf8("中文 😀 \x7F"));
}

TEST(Gb18030Test, LossyDecodingReplacesWhatItCannotRead) {
    EXPECT_EQ(Gb18030ToUtf8Lossy("\xD6\xD0\xFF\xB9\xFA"), "中\xEF\xBF\xBD国");
    EXPECT_EQ(Gb18030ToUtf8Lossy("ok\xD6"), "ok\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tamsor::platform
