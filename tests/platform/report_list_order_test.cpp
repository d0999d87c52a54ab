// A report list's derived column and kept sort: a derived cell is drawn from its
// source cell and changes without a write; a sort is stable, turns round, uses a
// derived column's rank, and holds for every later fill, shared texts included.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <map>

#include "platform/toolkit/report_list.h"

namespace tamsor::toolkit {
namespace {

class ReportListOrderTest : public ::testing::Test {
protected:
    ReportListOrderTest() {
        list.AddColumn("name", 50);
        list.AddColumn("key", 50);
        list.AddColumn("figure", 50);
        list.SetDerivedColumn(2, {1,
                                  [this](std::string_view key) {
                                      auto found = figures.find(std::string(key));
                                      return found == figures.end() ? std::string()
                                                                    : std::to_string(found->second);
                                  },
                                  [this](std::string_view key) -> std::int64_t {
                                      auto found = figures.find(std::string(key));
                                      return found == figures.end() ? 1000 : found->second;
                                  }});
    }
    std::vector<std::string> Column(int column) {
        std::vector<std::string> texts;
        for (int row = 0; row < list.RowCount(); ++row) {
            texts.push_back(list.ReadCell(row, column));
        }
        return texts;
    }

    QWidget window;
    ReportList list{&window, "超级列表框_测试", {0, 0, 200, 100}};
    std::map<std::string, std::int64_t> figures;
};

TEST_F(ReportListOrderTest, ADerivedCellFollowsItsSourceAndRedrawsWithoutAWrite) {
    list.ReplaceRows({{"a", "k1"}, {"b", "k2"}});
    EXPECT_EQ(Column(2), (std::vector<std::string>{"", ""}));
    figures["k2"] = 7;
    QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
    list.RedrawColumn(2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"", "7"}));
    EXPECT_EQ(list.model()->data(list.model()->index(1, 2)).toString(), QStringLiteral("7"));
}

TEST_F(ReportListOrderTest, SortsStablyBothWaysAndKeepsTheSortForLaterFills) {
    // Repeated keys are shared texts of their column; the sort reads them too.
    std::vector<ReportRow> rows;
    for (const char* name : {"e", "d", "c", "b", "a"}) {
        rows.push_back({name, name[0] < 'c' ? "same" : "other"});
    }
    list.ReplaceRows(rows);
    list.SortBy(1, true);  // equal keys keep their order
    EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "a", "e", "d", "c"}));
    list.SortBy(1, false);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    list.SortBy(0, false);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

    list.SortBy(1, true);
    list.ReplaceRows({{"y", "b"}, {"x", "c"}, {"z", "a"}});
    EXPECT_EQ(Column(0), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(list.SortColumn(), 1);
    EXPECT_TRUE(list.SortDescending());
    list.SortBy(-1, false);  // back to the fill's order at the next fill
    list.ReplaceRows({{"y", "b"}, {"x", "c"}});
    EXPECT_EQ(Column(0), (std::vector<std::string>{"y", "x"}));
}

TEST_F(ReportListOrderTest, ADerivedColumnSortsByItsRankNotItsText) {
    figures = {{"k1", 90}, {"k2", 100}, {"k3", 5}};  // as text "100" < "5" < "90"
    list.ReplaceRows({{"a", "k1"}, {"b", "k2"}, {"c", "k3"}, {"d", "k4"}});
    list.SortBy(2, false);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"5", "90", "100", ""}));
}

}  // namespace
}  // namespace tamsor::toolkit
