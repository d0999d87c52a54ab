// The IP history window as the user meets it: opened from the main window,
// newest first, narrowed as the search is typed, exported through the save dialog.
#include <gtest/gtest.h>

#include <QFile>
#include <QInputMethodEvent>
#include <QTest>

#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

// Seeds four entries into the process's IP history before any window opens, so every test starts
// from the same list.
class HistoryWindowTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The second location is a spreadsheet formula, checked as plain text by the export test.
        const std::vector<std::tuple<std::string, std::string, std::string, std::string>> shown{
            {"198.51.100.1", "广东省深圳市 电信", "广东", "深圳"},
            {"198.51.100.2", "=HYPERLINK(\"http://x\")", "浙江", "杭州"},
            {"203.0.113.3", "北京市 联通", "北京", "北京"},
            {"198.51.100.44", "广东省广州市 移动", "广东", "广州"},
        };
        std::int64_t at = 1'700'000'000;
        for (const auto& [ip, location, province, city] : shown) {
            history::HistoryEntry entry;
            entry.ip = ip;
            entry.location = location;
            entry.province = province;
            entry.city = city;
            entry.host = "line.tamsor.example";
            entry.protocol = "PPTP";
            entry.shownAt = at;
            at += 600;
            process->ipHistory.Record(entry);
        }
    }
    HistoryWindow& history() { return windows->History(); }
    // The IP column of each row as shown, top to bottom, so it reflects both the order and the
    // current filter.
    std::vector<std::string> ListedIps() {
        std::vector<std::string> ips;
        for (int row = 0; row < history().超级列表框_IP记录->RowCount(); ++row) {
            ips.push_back(history().超级列表框_IP记录->ReadCell(row, history::kColumnIp));
        }
        return ips;
    }
    // An ASSERT failing here ends only this helper, not the calling test.
    void OpenFromMainWindow() {
        StartSignedIn();
        QTest::mouseClick(windows->Main().透明标签_IP记录, Qt::LeftButton);
        ASSERT_TRUE(history().IsVisible());
    }
};

TEST_F(HistoryWindowTest, ListsNewestFirstAndNarrowsAsTheSearchIsTyped) {
    OpenFromMainWindow();
    EXPECT_EQ(ListedIps(), (std::vector<std::string>{"198.51.100.44", "203.0.113.3", "198.51.100.2",
                                                     "198.51.100.1"}));
    // The line column joins province and city: 广东 and 广州 give 广东广州.
    EXPECT_EQ(history().超级列表框_IP记录->ReadCell(0, history::kColumnLine), "广东广州");
    // The newest entry has no end yet; the one shown 600 seconds before it reads as 10 minutes 0
    // seconds.
    EXPECT_EQ(history().超级列表框_IP记录->ReadCell(0, history::kColumnHeld), "使用中");
    EXPECT_EQ(history().超级列表框_IP记录->ReadCell(1, history::kColumnHeld), "10分0秒");
    EXPECT_EQ(history().透明标签_记录数->Text(), "共 4 条");

    history().编辑框_搜索->setFocus();
    // Each typed character narrows the list at once; the prefix 198.51.100. drops only
    // 203.0.113.3.
    QTest::keyClicks(history().编辑框_搜索, QStringLiteral("198.51.100."));
    EXPECT_EQ(ListedIps(),
              (std::vector<std::string>{"198.51.100.44", "198.51.100.2", "198.51.100.1"}));
    QTest::keyClick(history().编辑框_搜索, Qt::Key_4);
    EXPECT_EQ(ListedIps(), (std::vector<std::string>{"198.51.100.44"}));
    EXPECT_EQ(history().透明标签_记录数->Text(), "1 / 4 条");
    QTest::keyClick(history().编辑框_搜索, Qt::Key_Backspace);
    EXPECT_EQ(ListedIps().size(), 3u);

    history().编辑框_搜索->clear();
    // Chinese comes from the input method, committed as a whole word.
    QInputMethodEvent commit;
    // The search also covers where an address is: 广东 keeps the two entries placed there and drops
    // the others.
    commit.setCommitString(QStringLiteral("广东"));
    QApplication::sendEvent(history().编辑框_搜索, &commit);
    EXPECT_EQ(ListedIps(), (std::vector<std::string>{"198.51.100.44", "198.51.100.1"}));
}

// An entry recorded while the window is hidden shows on reopening; its later time puts it first.
TEST_F(HistoryWindowTest, OpeningAgainListsWhatCameMeanwhile) {
    OpenFromMainWindow();
    QTest::mouseClick(history().透明标签_关闭, Qt::LeftButton);
    EXPECT_FALSE(history().IsVisible());
    history::HistoryEntry entry;
    entry.ip = "192.0.2.9";
    entry.shownAt = 1'800'000'000;
    process->ipHistory.Record(entry);
    QTest::mouseClick(windows->Main().透明标签_IP记录, Qt::LeftButton);
    EXPECT_TRUE(history().IsVisible());
    EXPECT_EQ(ListedIps().front(), "192.0.2.9");
}

TEST_F(HistoryWindowTest, ExportsTheListedRowsToTheChosenFile) {
    OpenFromMainWindow();
    const std::string target = TempDir() + "/export.csv";
    std::string suggested;
    // The hook gets the offered file name and returns the path to write; here it keeps the offer
    // and returns target.
    history().SetHooks({[&](const std::string& offered) {
        suggested = offered;
        return target;
    }});
    // Export writes only the rows the search leaves listed.
    QTest::keyClicks(history().编辑框_搜索, QStringLiteral("198.51.100."));
    QTest::mouseClick(history().透明标签_导出, Qt::LeftButton);
    EXPECT_NE(suggested.find("/ip-history-"), std::string::npos) << suggested;

    QFile file(QString::fromStdString(target));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string csv = file.readAll().toStdString();
    // The file opens with the UTF-8 byte order mark and ends its lines with CRLF.
    const std::string header =
        "\xEF\xBB\xBF时间,IP,归属地,省份,城市,服务器,协议,结束时间,使用秒数\r\n";
    ASSERT_EQ(csv.substr(0, header.size()), header);
    // The three listed rows, newest first; the formula in a location is made plain text.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
    EXPECT_LT(csv.find("198.51.100.44"), csv.find("198.51.100.2,"));
    // The formula field is quoted with its inner quotes doubled, and an apostrophe before the =
    // keeps it from being read as a formula.
    EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"http://x\"\")\","), std::string::npos);
    EXPECT_EQ(csv.find("203.0.113.3"), std::string::npos);
    EXPECT_EQ(history().透明标签_记录数->Text(), "已导出 3 条");
}

TEST_F(HistoryWindowTest, ACancelledChoiceWritesNothingAndAFailedWriteSaysSo) {
    OpenFromMainWindow();
    // A hook returning an empty path counts as a cancel: nothing is written and the count label
    // stays as it was.
    history().SetHooks({[](const std::string&) { return std::string(); }});
    QTest::mouseClick(history().透明标签_导出, Qt::LeftButton);
    EXPECT_EQ(history().透明标签_记录数->Text(), "共 4 条");

    // A file in a folder that does not exist cannot be written, and the label says the export
    // failed.
    const std::string intoMissingFolder = TempDir() + "/no/such/folder/export.csv";
    history().SetHooks({[&](const std::string&) { return intoMissingFolder; }});
    QTest::mouseClick(history().透明标签_导出, Qt::LeftButton);
    EXPECT_EQ(history().透明标签_记录数->Text(), "导出失败");
}

}  // namespace
}  // namespace tamsor::app
