// A report list shown over a model of its caller's: rows, cells, the sort and
// the current row go to that model, a pick still fires once per change (the
// selection follows the new model), and the list's own model comes back.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/toolkit/report_list.h"

namespace tamsor::toolkit {
namespace {

// Rows of numbers, their text in column 0; sorted by number, either way.
class NumberModel : public ReportListModel {
public:
    std::vector<int> numbers{3, 1, 2};
    int sortColumn = -1;
    bool descending = false;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(numbers.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(QString::number(numbers.at(index.row())))
                                       : QVariant();
    }
    std::string ReadCell(int row, int column) const override {
        return row >= 0 && row < rowCount() && column == 0 ? std::to_string(numbers.at(row)) : "";
    }
    void DeleteAllRows() override {
        beginResetModel();
        numbers.clear();
        endResetModel();
    }
    void FinishPendingRows(bool) override {}
    void SortBy(int column, bool down) override {
        beginResetModel();
        sortColumn = column;
        descending = down;
        std::sort(numbers.begin(), numbers.end());
        if (down) {
            std::reverse(numbers.begin(), numbers.end());
        }
        endResetModel();
    }
    int SortColumn() const override { return sortColumn; }
    bool SortDescending() const override { return descending; }
    void RedrawColumn(int) override {}
};

TEST(ReportListOwnModelTest, CallsGoToTheGivenModelAndPicksStillFireOncePerChange) {
    QWidget window;
    ReportList list(&window, "超级列表框_测试", {0, 0, 200, 100});
    list.AddColumn("own", 50);
    list.ReplaceRows({{"a"}, {"b"}});
    NumberModel numbers;
    list.UseModel(&numbers);
    list.SetColumnWidth(0, 60);
    EXPECT_EQ(list.model(), &numbers);
    EXPECT_EQ(list.columnWidth(0), 60);
    EXPECT_EQ(list.RowCount(), 3);
    list.SortBy(0, true);
    EXPECT_EQ(list.SortColumn(), 0);
    EXPECT_TRUE(list.SortDescending());
    EXPECT_EQ(list.ReadCell(0, 0), "3");

    QSignalSpy picked(&list, &ReportList::currentRowChanged);
    list.SetCurrentRow(1);
    list.SetCurrentRow(1);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(list.CurrentRow(), 1);
    // A reset leaves no current row: the same row again is a new pick.
    list.SortBy(0, false);
    list.SetCurrentRow(1);
    EXPECT_EQ(picked.count(), 2);

    list.UseModel(nullptr);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.ReadCell(1, 0), "b");
    list.SetCurrentRow(0);
    EXPECT_EQ(picked.count(), 3);
}

}  // namespace
}  // namespace tamsor::toolkit
