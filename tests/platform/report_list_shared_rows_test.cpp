// A report list showing a filter over shared rows: what it lists, and that a
// write afterwards changes its own copy, never the shared rows.
#include <gtest/gtest.h>

#include <memory>

#include "platform/toolkit/report_list.h"

namespace tamsor::toolkit {
namespace {

TEST(ReportListSharedRowsTest, ListsThePickedRowsInOrderAndCopiesThemBeforeAWrite) {
    QWidget window;
    ReportList list(&window, "超级列表框_测试", {0, 0, 200, 100});
    list.AddColumn("a", 50);
    list.AddColumn("b", 50);
    const auto rows = std::make_shared<const std::vector<ReportRow>>(
        std::vector<ReportRow>{{"r0", "x0"}, {"r1", "x1"}, {"r2", "x2"}});
    list.ShowRows(rows, {2, 0});
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.ReadCell(0, 0), "r2");
    EXPECT_EQ(list.ReadCell(1, 1), "x0");
    EXPECT_EQ(list.model()->data(list.model()->index(0, 1)).toString(), QStringLiteral("x2"));
    EXPECT_EQ(list.ReadCell(2, 0), "");  // past the end

    list.WriteCell(0, 0, "changed");
    EXPECT_EQ(list.ReadCell(0, 0), "changed");
    EXPECT_EQ(list.ReadCell(1, 0), "r0");
    EXPECT_EQ((*rows)[2][0], "r2");
    EXPECT_EQ(list.AppendRow(), 2);

    list.ShowRows(rows, {});
    EXPECT_EQ(list.RowCount(), 0);
    list.ReplaceRows({{"own", "row"}});
    EXPECT_EQ(list.ReadCell(0, 0), "own");
}

}  // namespace
}  // namespace tamsor::toolkit
