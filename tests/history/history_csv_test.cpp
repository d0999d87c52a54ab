// The texts of the history: the CSV export's fields and file, the held time.
#include <gtest/gtest.h>

#include "history/history_csv.h"
#include "history/history_rows.h"

namespace tamsor::history {
namespace {

// Each case pairs a text with its exact field: a comma, double quote or line break wraps the field
// in quotes with inner quotes doubled, and a leading =, +, -, @ or tab gets an apostrophe in
// front; both rules can apply, as in the HYPERLINK case, where the apostrophe ends up inside the
// quotes.
TEST(HistoryCsvTest, FieldsAreQuotedWhereNeededAndFormulasNeutralised) {
    struct Case {
        std::string text;
        std::string field;
    };
    for (const Case& c : std::vector<Case>{
             {"198.51.100.1", "198.51.100.1"},
             {"广东省深圳市 电信", "广东省深圳市 电信"},
             {"", ""},
             {"a,b", "\"a,b\""},
             {"say \"hi\"", "\"say \"\"hi\"\"\""},
             {"two\nlines", "\"two\nlines\""},
             {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
             {"+86", "'+86"},
             {"-1", "'-1"},
             {"@SUM(A1)", "'@SUM(A1)"},
             {"\tcmd", "'\tcmd"},
             {"a=b", "a=b"},  // only a leading sign starts a formula
         }) {
        // The input is streamed after a failure so that the failing case is named.
        EXPECT_EQ(CsvField(c.text), c.field) << c.text;
    }
}

TEST(HistoryCsvTest, AFileHasABomAHeaderAndOneLinePerEntry) {
    HistoryEntry held;
    held.ip = "198.51.100.1";
    // Starts with = and so gets the apostrophe, but holds no comma or double quote, so it stays
    // unquoted.
    held.location = "=cmd|' /C calc'!A0";
    held.province = "广东";
    held.city = "深圳";
    held.host = "gd1.lines.tamsor.example";
    held.protocol = "SSTP";
    held.shownAt = 1000;
    // A copy, so only the ip, location and end time differ from the held row.
    HistoryEntry ended = held;
    ended.ip = "198.51.100.2";
    ended.location = "浙江省杭州市, 联通";
    ended.heldUntil = 1090;
    const std::string csv = HistoryCsv({held, ended});
    // The rows open with the UTF-8 byte order mark and end in CRLF; the held row leaves its last
    // two fields empty, and the ended one uses 90 seconds, which is 1090 - 1000.
    const std::string expected =
        "\xEF\xBB\xBF"
        "时间,IP,归属地,省份,城市,服务器,协议,结束时间,使用秒数\r\n" +
        LocalTimeText(1000) +
        ",198.51.100.1,'=cmd|' /C calc'!A0,广东,深圳,gd1.lines.tamsor.example,SSTP,,\r\n" +
        LocalTimeText(1000) + ",198.51.100.2,\"浙江省杭州市, 联通\",广东,深圳," +
        "gd1.lines.tamsor.example,SSTP," + LocalTimeText(1090) + ",90\r\n";
    EXPECT_EQ(csv, expected);
}

TEST(HistoryRowsTest, HeldTimeReadsInTheLargestUnits) {
    HistoryEntry entry;
    entry.shownAt = 1000;
    EXPECT_EQ(HeldText(entry), kStillHeld);
    for (const auto& [seconds, text] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "0秒"}, {59, "59秒"}, {61, "1分1秒"}, {3600, "1小时0分"}, {7384, "2小时3分"}}) {
        entry.heldUntil = 1000 + seconds;
        EXPECT_EQ(HeldText(entry), text);
    }
}

// The host is shown only while province and city are empty; once they are set, they are joined
// with no separator.
TEST(HistoryRowsTest, TheLineIsThePlaceOrElseTheHost) {
    HistoryEntry entry;
    entry.host = "mix1.tamsor.example";
    EXPECT_EQ(RowTexts(entry)[kColumnLine], "mix1.tamsor.example");
    entry.province = "广东";
    entry.city = "广州";
    EXPECT_EQ(RowTexts(entry)[kColumnLine], "广东广州");
}

TEST(HistoryRowsTest, SearchMatchesAddressOrPlaceAsTyped) {
    std::vector<HistoryEntry> entries(3);
    entries[0].ip = "198.51.100.1";
    entries[0].location = "广东省深圳市 电信";
    entries[1].ip = "203.0.113.9";
    entries[1].location = "Zhejiang Hangzhou";
    entries[2].ip = "198.51.100.77";
    entries[2].province = "北京";
    entries[2].city = "北京";
    HistorySearch search(entries);
    EXPECT_EQ(search.Matches(""), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(search.Matches("1"), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(search.Matches("198"), (std::vector<int>{0, 2}));
    EXPECT_EQ(search.Matches("198.51.100.7"), (std::vector<int>{2}));
    EXPECT_EQ(search.Matches("198.51"), (std::vector<int>{0, 2}));  // deleting widens again
    EXPECT_EQ(search.Matches("深圳"), (std::vector<int>{0}));
    // Lowercase query against "Hangzhou": the match ignores letter case.
    EXPECT_EQ(search.Matches("hangzhou"), (std::vector<int>{1}));
    EXPECT_EQ(search.Matches("北京"), (std::vector<int>{2}));
    EXPECT_EQ(search.Matches("1 广"), (std::vector<int>{}));  // never across two fields
    EXPECT_EQ(search.Matches("上海"), (std::vector<int>{}));
}

}  // namespace
}  // namespace tamsor::history
