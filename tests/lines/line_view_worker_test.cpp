// A long catalogue is listed from a worker: the list ends with exactly the rows
// the in-place fill and filter give (every cell, in order), the province
// drop-down too, a filter replaced before its rows arrive never shows them, and
// a fill still shows the catalogue as it was before the update it starts. Here
// every catalogue counts as long.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "lines/line_rows.h"
#include "tests/lines/line_view_fixture.h"
#include "tests/support/wait.h"

namespace tamsor::lines::testing {
namespace {

using tamsor::testing::WaitUntil;

class LineViewWorkerTest : public LineViewFixture {
protected:
    LineViewWorkerTest() : LineViewFixture(false, 0, 0) { MergeCatalogues(catalogues); }

    // Every cell of every listed row, the hidden ones included.
    static std::vector<LineRow> Shown(toolkit::ReportList* list, int columns) {
        std::vector<LineRow> rows;
        for (int row = 0; row < list->RowCount(); ++row) {
            LineRow cells;
            for (int column = 0; column < columns; ++column) {
                cells.push_back(list->ReadCell(row, column));
            }
            rows.push_back(cells);
        }
        return rows;
    }

    // The rows the in-place path lists for `filter` (every line without one).
    std::vector<LineRow> InPlace(const std::optional<std::string>& filter) {
        const std::string& mode = values.lineMode;
        LineList& list = ListForFilter(catalogues, mode);
        return filter ? CollectFilteredLineRows(list, mode, *filter)
                      : CollectAllLineRows(list, mode);
    }

    // Waits until the list shows `expected`, then until every worker has ended
    // and its rows have been handed over, and reads the list again.
    std::vector<LineRow> ShownOnceSettled(const std::vector<LineRow>& expected) {
        WaitUntil([&] { return Shown(超级列表框_节点列表, kLineColumnCount) == expected; });
        WaitUntil([&] { return workers.RunningCount() == 0; });
        QCoreApplication::processEvents();
        return Shown(超级列表框_节点列表, kLineColumnCount);
    }
};

TEST_F(LineViewWorkerTest, FillsAndFiltersListTheSameRowsAsInPlace) {
    for (const std::string mode : {kDynamicMode, kStaticMode}) {
        view->SwitchLineMode(mode);
        const std::vector<LineRow> all = InPlace(std::nullopt);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(ShownOnceSettled(all), all) << mode;
        const std::vector<std::string> provinces =
            mode == kDynamicMode
                ? std::vector<std::string>{"",     "北京", "河北", "广东", "内蒙古 自治区",
                                           "长名", "江苏"}
                : std::vector<std::string>{"", "上海", "浙江"};
        EXPECT_EQ(ColumnTexts(超级列表框_省份, 0), provinces) << mode;
    }
    view->SwitchLineMode(kDynamicMode);
    ShownOnceSettled(InPlace(std::nullopt));
    for (const std::string text :
         {"北京", "北京 广东", "北京  广东", " 北京", "", "shenzhen", "SHEN", "苏州"}) {
        const std::vector<LineRow> expected = InPlace(text);
        Search(text);
        EXPECT_EQ(ShownOnceSettled(expected), expected) << "[" << text << "]";
    }
    // A pick in the drop-down filters by the province picked.
    Press(透明标签_省份已选);
    超级列表框_省份->SetCurrentRow(2);  // 河北
    const std::vector<LineRow> hebei = InPlace(std::string("河北"));
    EXPECT_EQ(ShownOnceSettled(hebei), hebei);
    EXPECT_EQ(透明标签_省份已选->Text(), "河北");
}

TEST_F(LineViewWorkerTest, AFilterReplacedBeforeItsRowsArriveIsNeverShown) {
    view->SwitchLineMode(kDynamicMode);
    ShownOnceSettled(InPlace(std::nullopt));
    // No event is handled between the two: both workers' rows are handed over
    // after the second search, in either order.
    Search("北京");
    Search("广东");
    const std::vector<LineRow> guangdong = InPlace(std::string("广东"));
    EXPECT_EQ(ShownOnceSettled(guangdong), guangdong);
    // A refill replaced by a search likewise.
    view->RefreshLineLists();
    Search("自治区");
    const std::vector<LineRow> nm = InPlace(std::string("自治区"));
    EXPECT_EQ(ShownOnceSettled(nm), nm);
}

// Sorted by a text column on the worker, by the latency column (whose figures
// live on the window thread) as the rows are taken in: either way in the order
// the in-place list sorts them.
TEST_F(LineViewWorkerTest, AKeptSortHoldsThroughAFillFromTheWorker) {
    view->SwitchLineMode(kDynamicMode);
    std::vector<LineRow> byCity = ShownOnceSettled(InPlace(std::nullopt));
    std::stable_sort(byCity.begin(), byCity.end(), [](const LineRow& a, const LineRow& b) {
        return a[kColumnCity] < b[kColumnCity];
    });
    for (const bool descending : {false, true}) {
        view->SortByColumn(kColumnCity);  // ascending, then the second click turns it round
        ASSERT_EQ(超级列表框_节点列表->SortDescending(), descending);
        std::vector<LineRow> expected = byCity;
        if (descending) {
            std::stable_sort(
                expected.begin(), expected.end(),
                [](const LineRow& a, const LineRow& b) { return a[kColumnCity] > b[kColumnCity]; });
        }
        view->RefreshLineLists();
        EXPECT_EQ(ShownOnceSettled(expected), expected) << descending;
    }
    view->TakeLatencies({{"gd2.example", true, std::chrono::microseconds(5000)},
                         {"bj1.example", true, std::chrono::microseconds(9000)}});
    view->SortByColumn(kColumnLatency);
    Search("北京 广东");
    WaitUntil([&] { return workers.RunningCount() == 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(ColumnTexts(超级列表框_节点列表, kColumnServer),
              (std::vector<std::string>{"gd2.example", "bj1.example", "bj2.example", "hb1.example",
                                        "gd1.example"}));
}

TEST_F(LineViewWorkerTest, AModeSwitchShowsTheCatalogueBeforeItsUpdate) {
    std::vector<ReplyLine> updated = DynamicCatalogue();
    updated.push_back({"福建", "厦门", "fj1.example", "电信"});
    fake.Answer(LineKind::Dynamic, updated);
    values.lineMode = kDynamicMode;
    const std::vector<LineRow> before = InPlace(std::nullopt);

    view->SwitchLineMode(kDynamicMode);
    ASSERT_TRUE(WaitUntil([&] { return 透明标签_当前线路->Text() == "更新线路成功"; }));
    EXPECT_EQ(ShownOnceSettled(before), before);

    Search("福建");
    EXPECT_EQ(ShownOnceSettled(InPlace(std::string("福建"))).size(), 1U);
}

}  // namespace
}  // namespace tamsor::lines::testing
