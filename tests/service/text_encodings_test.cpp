/*
 * Checks the service layer's reply decoders against tables of cases. UnescapeReply turns JSON,
 * percent and backslash escapes into UTF-8, and falls back to BytesAsUnicodeText when the literal
 * is not valid. Utf8ToLocalText and ReplyBytesToLocalText turn raw reply bytes into UTF-8, with
 * replacements for what they cannot read. TextBetween cuts out the text between two markers. Each
 * table row carries a label that is streamed into the failure message, and a random test then
 * checks that every decoder returns valid UTF-8 for junk input.
 */
#include "service/text_encodings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/system/gb18030.h"

namespace tamsor::service {
namespace {

// This is what the decoders put in place of input they cannot decode. Expected strings are built
// by concatenating it, so one bad sequence can show as several copies, as in the overlong and
// surrogate rows.
const std::string kReplacement = "\xEF\xBF\xBD";

// One row of a table test: a label for the failure message, the input, and the exact output
// expected.
struct ConversionCase {
    const char* what;
    std::string input;
    std::string expected;
};

TEST(UnescapeReplyTest, DecodesLiteralEscapesThenUnescape) {
    const ConversionCase cases[] = {
        {"escaped Chinese", R"({"code":"1","msg":"\u767b\u5f55\u6210\u529f"})",
         R"({"code":"1","msg":"登录成功"})"},
        {"upper-case hex", R"(\u4E2D)", "中"},
        {"CR LF and apostrophes kept", "it's\r\nline 2's", "it's\r\nline 2's"},
        {"right quote comes out as apostrophe", "it’s", "it's"},
        {"mark comes out as CR LF", "a{$}b", "a\r\nb"},
        {"a leading CR is dropped", "\rabc", "abc"},
        {"a leading CR LF is kept", "\r\nabc", "\r\nabc"},
        {"percent and two hex digits", "%41%42%e4", "AB\xC3\xA4"},
        {"percent u", "%u4e2d%u56FD", "中国"},
        {"percents that escape nothing", "100% %zz %u12 %4", "100% %zz %u12 %4"},
        {"backslash u without four digits", R"(\u12zz)", "%u12zz"},
        {"backslash quote", R"(\"msg\":\"ok\")", "\"msg\":\"ok\""},
        {"other escapes", R"(a\\b\/c\td\x41\101\q\0x)", std::string("a\\b/c\tdAAq")},
        {"newline escape", R"(a\nb\r)", "a\nb\r"},
        {"line continuation", "a\\\nb", "ab"},
        {"surrogate pair", "%uD83D%uDE00", "😀"},
        {"lone surrogate", "a%uD800b", "a" + kReplacement + "b"},
        {"text ends at a zero", "a%00b", "a"},
        {"empty", "", ""},
        {"CR before a CR LF", "\r\r\nx", "\r\nx"},
        {"a lone CR", "\r", ""},
        {"escaped backslash before u", R"(\\u0041)", "A"},
        {"marks made by escapes", "%7B$%7D \\x7b$}", "\r\n \r\n"},
        {"undecodable bytes beside the rewritten ones", "\xE4'\xE4\\u0041\xE4\r\n",
         kReplacement + "'" + kReplacement + "A" + kReplacement + "\r\n"},
    };
    // EXPECT_EQ rather than ASSERT_EQ keeps the loop going, so one failing row does not hide the
    // rest.
    for (const auto& c : cases) {
        EXPECT_EQ(UnescapeReply(c.input), c.expected) << c.what;
    }
}

// A reply as large as the service may send, made of nothing but what the
// decoding rewrites, decodes whole (each step is one pass over the text).
TEST(UnescapeReplyTest, HugeReplyOfRewrittenTextDecodesWhole) {
    constexpr size_t kPieces = 1 << 19;
    std::string reply;
    std::string expected;
    for (size_t i = 0; i < kPieces; ++i) {
        reply += "'\\u4e2d\r\n%41";
        expected += "'中\r\nA";
    }
    EXPECT_EQ(UnescapeReply(reply), expected);
}

TEST(UnescapeReplyTest, FallsBackToBytesAsUnicodeWhenTheLiteralIsInvalid) {
    // "abc\" read as UTF-16LE: U+6261 U+5C63.
    EXPECT_EQ(UnescapeReply("abc\\"), "\xE6\x89\xA1\xE5\xB1\xA3");
    // Each string holds something a literal cannot hold: a trailing backslash, a \x without hex
    // digits, a bare LF or CR, or the three-byte character in the last one. Each must decode
    // exactly as BytesAsUnicodeText would.
    for (const std::string invalid : {"abc\\", "x\\xZZ", "a\nb", "a\rb", "a\xE2\x80\xA8z"}) {
        EXPECT_EQ(UnescapeReply(invalid), BytesAsUnicodeText(invalid)) << invalid;
    }
}

// Bytes are read two at a time, low byte first, so '\x2D\x4E' is the unit 0x4E2D. An odd last byte
// is dropped, a zero unit ends the text, and an unpaired high surrogate becomes one replacement.
TEST(BytesAsUnicodeTextTest, ReadsLittleEndianCodeUnits) {
    const ConversionCase cases[] = {
        {"ASCII", std::string("a\0b\0", 4), "ab"},
        {"Chinese", "\x2D\x4E", "中"},
        {"odd last byte dropped", "\x2D\x4E\x41", "中"},
        {"surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), "😀"},
        {"lone surrogate", std::string("\x00\xD8", 2), kReplacement},
        {"stops at a zero unit", std::string("a\0\0\0b\0", 6), "a"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BytesAsUnicodeText(c.input), c.expected) << c.what;
    }
}

// Valid UTF-8 is kept. An overlong or surrogate encoding gives one replacement per rejected byte,
// while a character cut off at the end gives a single replacement.
TEST(LocalTextTest, Utf8RepliesDecodeWithReplacements) {
    const ConversionCase cases[] = {
        {"Chinese", "北京市", "北京市"},
        {"ASCII", "plain", "plain"},
        {"invalid byte",
         "a\xFF"
         "b",
         "a" + kReplacement + "b"},
        {"cut-off character", "a\xE4\xB8", "a" + kReplacement},
        {"overlong form", "\xC0\xAF", kReplacement + kReplacement},
        {"encoded surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToLocalText(c.input), c.expected) << c.what;
    }
}

// Input that is valid UTF-8 is kept; anything else is read as GB18030. Bytes that decode either
// way become replacements, as with the lone 0xFF after one good two-byte character in the last
// row.
TEST(LocalTextTest, RepliesThatAreNotUtf8AreReadAsGb18030) {
    const ConversionCase cases[] = {
        {"UTF-8 kept", "北京", "北京"},
        {"code page 936", "\xB1\xB1\xBE\xA9", "北京"},
        {"undecodable rest", "\xB1\xB1\xFF", "北" + kReplacement},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplyBytesToLocalText(c.input), c.expected) << c.what;
    }
}

// One TextBetween row: the text, the left and right markers, which occurrence of the left marker
// to start from, whether case is ignored, and the expected cut.
struct BetweenCase {
    std::string text;
    std::string left;
    std::string right;
    size_t from;
    bool ignoreCase;
    std::string expected;
};

// 'from' counts occurrences of the left marker from 1, and 0 acts like 1. A count past the last
// occurrence, a missing right marker, or an empty marker gives an empty result. '#引号' in a marker
// matches a double quote. Example: in 'a=1;a=2;' with from 2, the cut starts after the second 'a='
// and stops at the next ';', giving '2'.
TEST(TextBetweenTest, FindsTheTextBetweenMarkers) {
    const BetweenCase cases[] = {
        {"a=1;b=2", "a=", ";", 1, false, "1"},
        {"a=1;b=2", "x=", ";", 1, false, ""},
        {"a=1;b=2", "b=", ";", 1, false, ""},
        {"a=1;a=2;", "a=", ";", 2, false, "2"},
        {"a=1;a=2;", "a=", ";", 0, false, "1"},
        {"a=1;a=2;", "a=", ";", 100, false, ""},
        {"ab", "a", "b", 1, false, ""},
        {R"({"ip":"1.2.3.4","addr":"x"})", "#引号ip#引号:#引号", "#引号", 1, false, "1.2.3.4"},
        {R"(k "a" = v;)", "#引号a#引号 = ", ";", 1, false, "v"},
        {"Name=Bob;", "name=", ";", 1, false, ""},
        {"Name=Bob;", "name=", ";", 1, true, "Bob"},
        {"城市：北京；省份：河北；", "省份：", "；", 1, false, "河北"},
        {"a=1;", "", ";", 1, false, ""},
        {"a=1;", "a=", "", 1, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.from, c.ignoreCase), c.expected)
            << c.text << " | " << c.left << " | " << c.right << " | " << c.from;
    }
}

// Replies are whatever arrives: random strings over the bytes that matter to
// the decoders must never crash them, and what they return is always text.
TEST(TextEncodingsTest, JunkNeverCrashesAndGivesText) {
    // The explicit length 9 keeps the embedded zero byte. The alphabet mixes escape introducers,
    // hex digits, mark characters, CR, LF and quotes with a zero byte, invalid and partial
    // multi-byte sequences, the curly quote and the quote placeholder.
    const std::string alphabet = std::string("\\%u'xX0D8fa{$}\r\n\"/") +
                                 std::string("\0\xFF\xE4\xB8\xAD\x81\x30\xED\xA0", 9) + "’#引号";
    // A fixed seed makes every run draw the same 20,000 strings, so a failure can be reproduced.
    std::mt19937 random(20240601);
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 23 bytes.
        std::string junk(random() % 24, ' ');
        for (char& c : junk) {
            c = alphabet[random() % alphabet.size()];
        }
        // Besides being valid UTF-8, the unescaped result must hold no zero byte, which matches
        // the rule that a decoded zero ends the text.
        const std::string unescaped = UnescapeReply(junk);
        ASSERT_TRUE(platform::IsValidUtf8(unescaped));
        ASSERT_EQ(unescaped.find('\0'), std::string::npos);
        ASSERT_TRUE(platform::IsValidUtf8(BytesAsUnicodeText(junk)));
        ASSERT_TRUE(platform::IsValidUtf8(Utf8ToLocalText(junk)));
        ASSERT_TRUE(platform::IsValidUtf8(ReplyBytesToLocalText(junk)));
        // The left marker is the junk's own first 0 to 2 bytes, the start occurrence runs from 0
        // to 29, and case is ignored every other round. The cut can never be longer than the text
        // it came from.
        const std::string between =
            TextBetween(junk, junk.substr(0, round % 3), "\\", random() % 30, round % 2 == 0);
        ASSERT_LE(between.size(), junk.size());
    }
}

}  // namespace
}  // namespace tamsor::service
