// The line list view: the columns, the line-mode controls, the fills of the list
// and the drop-down, the province pick and the search.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "lines/line_rows.h"
#include "lines/line_view_texts.h"
#include "tests/lines/line_view_fixture.h"
#include "tests/support/wait.h"

namespace tamsor::lines::testing {
namespace {

using tamsor::testing::WaitUntil;

class LineViewTest : public LineViewFixture {
protected:
    // Merging runs after LineViewFixture's constructor has built the view, so anything the view
    // reads while being built sees unmerged catalogues; the tests fill the list themselves, mostly
    // by switching the mode.
    LineViewTest() { MergeCatalogues(catalogues); }
};

TEST_F(LineViewTest, ListsHaveTheirColumnsAndTheDropDownStartsHidden) {
    // Each pair is a header text and its width, and a width of 0 also marks a column that must be
    // hidden, which here is the server and static-ip columns.
    const std::vector<std::pair<std::string, int>> columns = {
        {"", 8},      {"省份", 140}, {"城市", 210}, {"运营商", 140},
        {"状态", 95}, {"服务器", 0}, {"静态ip", 0}, {"延迟", 70}};
    QAbstractItemModel* model = 超级列表框_节点列表->model();
    ASSERT_EQ(model->columnCount(), static_cast<int>(columns.size()));
    for (int c = 0; c < model->columnCount(); ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString().toStdString(), columns[c].first);
        EXPECT_EQ(超级列表框_节点列表->columnWidth(c), columns[c].second) << c;
        EXPECT_EQ(超级列表框_节点列表->isColumnHidden(c), columns[c].second == 0) << c;
    }
    // The latency column is shown between the carrier and the status.
    QHeaderView* header = 超级列表框_节点列表->horizontalHeader();
    // Latency is the last logical column in the list above, yet it must be shown right after the
    // carrier, so the header moves it ahead of the status.
    EXPECT_EQ(header->visualIndex(kColumnLatency), header->visualIndex(kColumnIsp) + 1);
    EXPECT_EQ(header->visualIndex(kColumnStatus), header->visualIndex(kColumnLatency) + 1);
    ASSERT_EQ(超级列表框_省份->model()->columnCount(), 1);
    EXPECT_EQ(超级列表框_省份->model()->headerData(0, Qt::Horizontal).toString().toStdString(),
              "省份");
    EXPECT_EQ(超级列表框_省份->columnWidth(0), 60);
    EXPECT_FALSE(超级列表框_省份->IsVisible());
}

// One mode control to press, found by its object name, with the mode it must select and whether
// the press also resets the province filter to 全部 and presets SSTP.
struct ModeControlCase {
    std::string control;
    const char* mode;
    bool resetsFilter;
    bool presetsSstp;
};

TEST_F(LineViewTest, LabelsAndRadioPicturesSwitchTheModeWithDifferentExtras) {
    const std::vector<ModeControlCase> cases = {
        {"透明标签_动态线路", kDynamicMode, true, false},
        {"图片框_动态线路", kDynamicMode, false, false},
        {"透明标签_静态线路", kStaticMode, true, true},
        {"图片框_静态线路", kStaticMode, false, false},
    };
    for (const ModeControlCase& c : cases) {
        SCOPED_TRACE(c.control);
        // Starting from the other mode makes every press a real switch rather than a repeat of the
        // current mode.
        values.lineMode = c.mode == std::string(kDynamicMode) ? kStaticMode : kDynamicMode;
        // A filter set beforehand shows whether the press keeps it or resets it.
        values.lineFilter = "北京";
        透明标签_省份已选->SetText("北京");
        fake.protocols.clear();

        Press(window.findChild<QWidget*>(QString::fromStdString(c.control)));

        const bool isStatic = c.mode == std::string(kStaticMode);
        EXPECT_EQ(values.lineMode, c.mode);
        EXPECT_EQ(Setting(service::kLineMode), c.mode);
        // Pictures are compared by pixmap cache key, so the radio pictures must show the very
        // selectedMark and unselectedMark pixmaps the services passed in, not newly painted ones.
        EXPECT_EQ(图片框_静态线路->PictureKey(),
                  (isStatic ? selectedMark : unselectedMark).cacheKey());
        EXPECT_EQ(图片框_动态线路->PictureKey(),
                  (isStatic ? unselectedMark : selectedMark).cacheKey());
        EXPECT_EQ(values.lineFilter, c.resetsFilter ? "" : "北京");
        EXPECT_EQ(透明标签_省份已选->Text(), c.resetsFilter ? "全部" : "北京");
        EXPECT_EQ(fake.protocols,
                  c.presetsSstp ? std::vector<std::string>{"SSTP"} : std::vector<std::string>{});
        // The whole catalogue of the mode, whatever the filter said.
        EXPECT_EQ(超级列表框_节点列表->RowCount(), isStatic ? 3 : 10);
        EXPECT_EQ(透明标签_当前线路->Text(), kLinesFetchedText);
    }
}

TEST_F(LineViewTest, AnEmptyModeMeansDynamicAndAnUnknownOneFillsNothing) {
    view->SwitchLineMode("");
    EXPECT_EQ(values.lineMode, kDynamicMode);
    EXPECT_EQ(超级列表框_节点列表->RowCount(), 10);

    const qint64 dynamicPicture = 图片框_动态线路->PictureKey();
    // An unknown mode is still written to the settings, but neither radio picture changes and the
    // list keeps its ten dynamic rows.
    view->SwitchLineMode("其他");
    EXPECT_EQ(Setting(service::kLineMode), "其他");
    EXPECT_EQ(图片框_动态线路->PictureKey(), dynamicPicture);
    EXPECT_EQ(超级列表框_节点列表->RowCount(), 10);  // left as it was
    EXPECT_EQ(透明标签_当前线路->Text(), kLinesFetchedText);

    // A filter reads the static catalogue and lists its lines as empty rows.
    Search("");
    ASSERT_EQ(超级列表框_节点列表->RowCount(), 3);
    // Every column, the hidden server and static-ip columns included, must read empty in each of
    // the three rows.
    for (int c = 0; c < kLineColumnCount; ++c) {
        EXPECT_EQ(ColumnTexts(超级列表框_节点列表, c), std::vector<std::string>(3)) << c;
    }
}

TEST_F(LineViewTest, FillListsLiveLinesInCatalogueOrderWithTheirCells) {
    view->SwitchLineMode(kDynamicMode);
    // The province-less lines come first, so row 0 is the line with neither province nor city and
    // row 1 is 未知.
    EXPECT_EQ(ListedCities(), DynamicCities());
    // Row 2 is 北京/北京市, row 3 the faulty 北京/朝阳 with its host lower-cased.
    EXPECT_EQ(ColumnTexts(超级列表框_节点列表, 4),
              (std::vector<std::string>{"正常", "正常", "正常", "故障", "正常", "正常", "正常",
                                        "正常", "正常", "正常"}));
    // The row runs mark, province, city, carrier, status, host and static ip; the last cell is
    // empty because a dynamic line carries no static address.
    const std::vector<std::string> row3 = {"", "北京", "朝阳", "联通", "故障", "bj2.example", ""};
    for (int c = 0; c < kLineColumnCount; ++c) {
        EXPECT_EQ(超级列表框_节点列表->ReadCell(3, c), row3[c]) << c;
    }
    // Every group has its row, the empty one and the one whose lines are all
    // abandoned included.
    EXPECT_EQ(
        ColumnTexts(超级列表框_省份, 0),
        (std::vector<std::string>{"", "北京", "河北", "广东", "内蒙古 自治区", "长名", "江苏"}));

    view->SwitchLineMode(kStaticMode);
    // In static mode column 6 holds each line's static ip and column 5 its host, both in catalogue
    // order.
    EXPECT_EQ(ColumnTexts(超级列表框_节点列表, 6),
              (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
    EXPECT_EQ(ColumnTexts(超级列表框_节点列表, 5),
              (std::vector<std::string>{"sh1.example", "sh2.example", "zj1.example"}));
    // The static drop-down also starts with an empty row ahead of 上海 and 浙江, as the dynamic one
    // does.
    EXPECT_EQ(ColumnTexts(超级列表框_省份, 0), (std::vector<std::string>{"", "上海", "浙江"}));
}

TEST_F(LineViewTest, APlaceholderCatalogueShowsOneNormalRowAndAnEmptyOneNothing) {
    Catalogues fresh;
    // The dynamic list takes the groups a default Catalogues starts with; the test expects them to
    // give a single placeholder row.
    std::swap(catalogues.DynamicLines.groups, fresh.DynamicLines.groups);
    view->SwitchLineMode(kDynamicMode);
    ASSERT_EQ(超级列表框_节点列表->RowCount(), 1);
    for (int c = 0; c < kLineColumnCount; ++c) {
        EXPECT_EQ(超级列表框_节点列表->ReadCell(0, c), c == kColumnStatus ? "正常" : "") << c;
    }
    EXPECT_EQ(ColumnTexts(超级列表框_省份, 0), std::vector<std::string>{""});

    // With no groups at all neither list gets a row, and an empty search afterwards still finds
    // nothing.
    catalogues.DynamicLines.groups.clear();
    view->SwitchLineMode(kDynamicMode);
    EXPECT_EQ(超级列表框_节点列表->RowCount(), 0);
    EXPECT_EQ(超级列表框_省份->RowCount(), 0);
    Search("");
    EXPECT_EQ(超级列表框_节点列表->RowCount(), 0);
}

struct SearchCase {
    std::string text;
    std::vector<std::string> cities;
};

TEST_F(LineViewTest, SearchListsLinesWhoseProvinceOrCityHasAnyKeyword) {
    // Every line with a non-empty city; the line with neither province nor city never matches, not
    // even for an empty search.
    const std::vector<std::string> everyNamedLine = {"未知",     "北京市",   "朝阳",
                                                     "北京周边", "石家庄",   "Guangzhou",
                                                     "SHENZHEN", "呼和浩特", kLongCity};
    // A single blank splits keywords, while a doubled or a leading blank yields an empty keyword
    // that matches every named line, and a trailing blank adds nothing. Matching is by
    // case-sensitive substring, so shenzhen finds nothing and SHEN finds SHENZHEN; 城市名称很长 occurs
    // only across two repeats of the long city's text, and 苏州 finds nothing because its one line
    // is abandoned.
    const std::vector<SearchCase> cases = {
        {"北京", {"北京市", "朝阳", "北京周边"}},
        {"北京 广东", {"北京市", "朝阳", "北京周边", "Guangzhou", "SHENZHEN"}},
        {"北京  广东", everyNamedLine},
        {" 北京", everyNamedLine},
        {"北京 ", {"北京市", "朝阳", "北京周边"}},
        {"", everyNamedLine},
        {"shenzhen", {}},
        {"SHEN", {"SHENZHEN"}},
        {"自治区", {"呼和浩特"}},
        {"苏州", {}},
        {"城市名称很长", {kLongCity}},
    };
    view->SwitchLineMode(kDynamicMode);
    // The province label is set by hand so that the last check can show a search leaves it alone.
    透明标签_省份已选->SetText("河北");
    for (const SearchCase& c : cases) {
        Search(c.text);
        EXPECT_EQ(ListedCities(), c.cities) << "[" << c.text << "]";
        // The raw text, blanks included, becomes the stored filter.
        EXPECT_EQ(values.lineFilter, c.text);
    }
    EXPECT_EQ(透明标签_省份已选->Text(), "河北");
}

TEST_F(LineViewTest, SearchReadsTheStaticCatalogueInStaticMode) {
    view->SwitchLineMode(kStaticMode);
    Search("浦东 杭州");
    EXPECT_EQ(ListedCities(), (std::vector<std::string>{"浦东", "杭州"}));
    EXPECT_EQ(ColumnTexts(超级列表框_节点列表, 6),
              (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
}

TEST_F(LineViewTest, EnterInTheSearchBoxDoesNotSearch) {
    view->SwitchLineMode(kDynamicMode);
    编辑框_搜索->setFocus();
    QTest::keyClicks(编辑框_搜索, QStringLiteral("SHEN"));
    // Both Return and Enter are sent; neither may run the search, so the list stays full and the
    // filter empty though the box holds SHEN.
    QTest::keyClick(编辑框_搜索, Qt::Key_Return);
    QTest::keyClick(编辑框_搜索, Qt::Key_Enter);
    EXPECT_EQ(ListedCities(), DynamicCities());
    EXPECT_EQ(values.lineFilter, "");
}

TEST_F(LineViewTest, EitherProvinceLabelOpensAndClosesTheDropDown) {
    Press(透明标签_省份已选);
    EXPECT_TRUE(超级列表框_省份->IsVisible());
    // From its top at y 36 a height of 120 reaches y 156, past the line list's top at y 77, so the
    // point 560,130 lies over both controls.
    EXPECT_EQ(超级列表框_省份->height(), 120);
    // Where it hangs over the line list it is the drop-down that shows and takes clicks.
    EXPECT_TRUE(超级列表框_省份->isAncestorOf(window.childAt(560, 130)));
    // Each label toggles the same shown state, so a press on one closes what the other opened.
    Press(透明标签_省份下拉按钮);
    EXPECT_FALSE(超级列表框_省份->IsVisible());
    Press(透明标签_省份下拉按钮);
    EXPECT_TRUE(超级列表框_省份->IsVisible());
    Press(透明标签_省份已选);
    EXPECT_FALSE(超级列表框_省份->IsVisible());
}

TEST_F(LineViewTest, APickListsTheProvinceAndCitiesNamingIt) {
    view->SwitchLineMode(kDynamicMode);
    Press(透明标签_省份下拉按钮);
    // Row 0 is the empty province-less group, so row 1 is 北京; rows 4 and 6 below are 内蒙古 自治区 and
    // 江苏.
    ClickRow(超级列表框_省份, 1);

    EXPECT_EQ(透明标签_省份已选->Text(), "北京");
    EXPECT_FALSE(超级列表框_省份->IsVisible());
    EXPECT_EQ(values.lineFilter, "北京");
    // The pick searches for the province name, so 河北's 北京周边 is listed along with 北京's own lines.
    EXPECT_EQ(ListedCities(), (std::vector<std::string>{"北京市", "朝阳", "北京周边"}));

    // A province whose name holds a blank is two keywords, and its own lines show.
    Press(透明标签_省份下拉按钮);
    ClickRow(超级列表框_省份, 4);
    EXPECT_EQ(透明标签_省份已选->Text(), "内蒙古 自治区");
    // Split at its blank, 内蒙古 and 自治区 each match only the province's own line, 呼和浩特.
    EXPECT_EQ(ListedCities(), std::vector<std::string>{"呼和浩特"});

    // A province whose lines are all abandoned lists nothing.
    Press(透明标签_省份下拉按钮);
    ClickRow(超级列表框_省份, 6);
    EXPECT_EQ(透明标签_省份已选->Text(), "江苏");
    EXPECT_TRUE(ListedCities().empty());
}

// In the active window the clicked drop-down holds the keyboard focus, and
// hiding it must not move its current row on (which would pick a second province).
TEST_F(LineViewTest, AMouseClickInTheActiveWindowShowsTheClickedProvinceEverywhere) {
    window.activateWindow();
    // The test stops here if the window cannot be made active, rather than going on without the
    // focus it is about.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->SwitchLineMode(kDynamicMode);
    struct Pick {
        int row;
        std::string province;
        std::vector<std::string> cities;
    };
    // The picks go to rows 1, 3 and then 2, so a current row moved on by hiding would show up as a
    // wrong province, filter or city list.
    for (const Pick& pick :
         {Pick{1, "北京", {"北京市", "朝阳", "北京周边"}},
          Pick{3, "广东", {"Guangzhou", "SHENZHEN"}}, Pick{2, "河北", {"北京周边", "石家庄"}}}) {
        Press(透明标签_省份下拉按钮);
        ClickRow(超级列表框_省份, pick.row);
        EXPECT_EQ(透明标签_省份已选->Text(), pick.province);
        EXPECT_EQ(values.lineFilter, pick.province);
        EXPECT_EQ(ListedCities(), pick.cities);
        EXPECT_FALSE(超级列表框_省份->IsVisible());
        EXPECT_EQ(超级列表框_省份->CurrentRow(), pick.row);
    }
}

TEST_F(LineViewTest, PickingTheCurrentProvinceAgainChangesNothing) {
    view->SwitchLineMode(kDynamicMode);
    Press(透明标签_省份下拉按钮);
    ClickRow(超级列表框_省份, 2);
    ASSERT_EQ(values.lineFilter, "河北");
    Search("广东");

    Press(透明标签_省份下拉按钮);
    // Row 2 is 河北 again and matches the label, so the click changes nothing: the drop-down stays
    // open and the 广东 search keeps its filter and rows.
    ClickRow(超级列表框_省份, 2);
    EXPECT_TRUE(超级列表框_省份->IsVisible());
    EXPECT_EQ(values.lineFilter, "广东");
    EXPECT_EQ(ListedCities(), (std::vector<std::string>{"Guangzhou", "SHENZHEN"}));
}

TEST_F(LineViewTest, AModeSwitchShowsTheCatalogueBeforeItsUpdate) {
    std::vector<ReplyLine> updated = DynamicCatalogue();
    updated.push_back({"福建", "厦门", "fj1.example", "电信"});
    // The fake answers with an extra 福建 line, so the update can be seen only once it has been
    // merged.
    fake.Answer(LineKind::Dynamic, updated);

    view->SwitchLineMode(kDynamicMode);
    // The switch lists the current catalogue at once, before the download returns.
    EXPECT_EQ(ListedCities(), DynamicCities());
    ASSERT_TRUE(WaitUntil([&] { return 透明标签_当前线路->Text() == "更新线路成功"; }));
    // Even after the update succeeds the rows stay as they were; only the following search reads
    // the merged catalogue and finds 厦门.
    EXPECT_EQ(ListedCities(), DynamicCities());

    Search("福建");
    EXPECT_EQ(ListedCities(), std::vector<std::string>{"厦门"});
}

TEST_F(LineViewTest, AFailedUpdateLeavesItsTextsAfterTheFill) {
    view->SwitchLineMode(kStaticMode);
    EXPECT_EQ(透明标签_当前线路->Text(), kLinesFetchedText);
    // No static reply is set, so Fetch answers kFetchNoAnswer and the label ends on download error
    // 1, replacing the fill's text.
    EXPECT_TRUE(WaitUntil([&] { return 透明标签_当前线路->Text() == "下载线路数据错误:1"; }));
    // The switch made exactly one download, and the failure leaves the three static rows listed.
    EXPECT_EQ(fake.fetches.load(), 1);
    EXPECT_EQ(超级列表框_节点列表->RowCount(), 3);
}

}  // namespace
}  // namespace tamsor::lines::testing
