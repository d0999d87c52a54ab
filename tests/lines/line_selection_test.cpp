// Choosing a line: dynamic rows are taken at once, static rows only when the
// service binds them; a refused row leaves the whole previous choice in place.
#include <gtest/gtest.h>

#include <algorithm>

#include "lines/line_view_texts.h"
#include "platform/toolkit/shown_text.h"
#include "tests/lines/line_view_fixture.h"

namespace tamsor::lines::testing {
namespace {

class LineSelectionTest : public LineViewFixture {
protected:
    LineSelectionTest() {
        MergeCatalogues(catalogues);
        values.chosenServer = "before.example";
    }

    // The labels, settings and values that make up the shown and saved choice.
    struct Choice {
        std::string chosenLabel, currentLabel, server, serverName, chosenServer, chosenStaticIp;
        bool operator==(const Choice&) const = default;
    };
    Choice Shown() {
        return {透明标签_已选线路->Text(),     透明标签_当前线路->Text(), Setting(service::kServer),
                Setting(service::kServerName), values.chosenServer,       values.chosenStaticIp};
    }
};

TEST_F(LineSelectionTest, ADynamicRowIsTakenWithoutARequest) {
    view->SwitchLineMode(kDynamicMode);
    ClickRow(超级列表框_节点列表, 3);

    EXPECT_EQ(Shown(),
              (Choice{"北京朝阳", "北京朝阳", "bj2.example", "北京朝阳", "bj2.example", ""}));
    EXPECT_TRUE(fake.boundIps.empty());
    EXPECT_TRUE(fake.protocols.empty());
    EXPECT_EQ(透明标签_连接状态->Text(), "未连接");

    // A line without a province is named by its city alone.
    ClickRow(超级列表框_节点列表, 1);
    EXPECT_EQ(Shown(), (Choice{"未知", "未知", "x1.example", "未知", "x1.example", ""}));
}

TEST_F(LineSelectionTest, AnAcceptedStaticRowIsBoundShownSavedAndDialledWithSstp) {
    view->SwitchLineMode(kStaticMode);
    fake.protocols.clear();
    ClickRow(超级列表框_节点列表, 1);

    EXPECT_EQ(fake.boundIps, std::vector<std::string>{"10.0.0.2"});
    EXPECT_EQ(Shown(), (Choice{"上海浦东", "上海浦东", "sh2.example", "上海浦东", "sh2.example",
                               "10.0.0.2"}));
    EXPECT_EQ(透明标签_连接状态->Text(), kStaticIpBoundText);
    EXPECT_EQ(fake.protocols, std::vector<std::string>{"SSTP"});
}

TEST_F(LineSelectionTest, ARefusedStaticRowKeepsThePreviousChoiceEverywhere) {
    view->SwitchLineMode(kStaticMode);
    ClickRow(超级列表框_节点列表, 0);
    const Choice accepted = Shown();
    ASSERT_EQ(accepted.chosenServer, "sh1.example");
    fake.protocols.clear();

    fake.bindAccepts = false;
    ClickRow(超级列表框_节点列表, 2);

    EXPECT_EQ(fake.boundIps, (std::vector<std::string>{"10.0.0.1", "10.0.0.3"}));
    EXPECT_EQ(透明标签_连接状态->Text(), kStaticIpRefusedText);
    // The next connect dials the line the labels name, not the refused one.
    EXPECT_EQ(Shown(), accepted);
    EXPECT_TRUE(fake.protocols.empty());
}

TEST_F(LineSelectionTest, ARefusalBeforeAnyChoiceKeepsTheRestoredServer) {
    view->SwitchLineMode(kStaticMode);
    fake.bindAccepts = false;
    ClickRow(超级列表框_节点列表, 1);
    EXPECT_EQ(values.chosenServer, "before.example");
    EXPECT_EQ(values.chosenStaticIp, "");
    EXPECT_EQ(Setting(service::kServer), "");
}

TEST_F(LineSelectionTest, OnlyAChangeOfTheCurrentRowChooses) {
    view->SwitchLineMode(kStaticMode);
    ClickRow(超级列表框_节点列表, 0);
    ClickRow(超级列表框_节点列表, 0);
    超级列表框_节点列表->SetCurrentRow(0);
    EXPECT_EQ(fake.boundIps.size(), 1U);

    // The keyboard moves the current row too, one request per row passed.
    超级列表框_节点列表->setFocus();
    QTest::keyClick(超级列表框_节点列表, Qt::Key_Down);
    QTest::keyClick(超级列表框_节点列表, Qt::Key_Down);
    EXPECT_EQ(fake.boundIps, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));

    // A refill leaves no current row: the same row can be chosen again after it.
    Search("");
    ClickRow(超级列表框_节点列表, 2);
    EXPECT_EQ(fake.boundIps.size(), 4U);
}

TEST_F(LineSelectionTest, AnUnknownModeKeepsThePreviousChoice) {
    view->SwitchLineMode(kDynamicMode);
    ClickRow(超级列表框_节点列表, 2);
    const Choice dynamicChoice = Shown();
    values.lineMode = "其他";
    ClickRow(超级列表框_节点列表, 4);
    EXPECT_EQ(Shown(), dynamicChoice);
    EXPECT_TRUE(fake.boundIps.empty());
}

// Names come from the catalogue: markup in them is listed and shown in both
// labels as the characters it is, and nested tables are cut, not laid out.
TEST_F(LineSelectionTest, MarkupInTheCatalogueIsShownAsText) {
    std::string nested;
    for (int depth = 0; depth < 3000; ++depth) {
        nested += "<table><tr><td>";
    }
    Merge(catalogues.DynamicLines, LineKind::Dynamic,
          {{"<b>北京</b>", "<img src=x.png>", "markup.example", "<a href=x>电信</a>"},
           {"<b>北京</b>", nested, "nested.example", "电信"}});
    view->SwitchLineMode(kDynamicMode);
    const std::vector<std::string> cities = ListedCities();
    const auto rowOf = [&](const std::string& city) {
        return static_cast<int>(std::find(cities.begin(), cities.end(), city) - cities.begin());
    };
    const int markupRow = rowOf("<img src=x.png>");
    ASSERT_LT(markupRow, static_cast<int>(cities.size()));
    EXPECT_EQ(超级列表框_节点列表->model()->index(markupRow, 2).data().toString(),
              QStringLiteral("<img src=x.png>"));

    ClickRow(超级列表框_节点列表, markupRow);
    for (toolkit::TransparentLabel* label : {透明标签_已选线路, 透明标签_当前线路}) {
        EXPECT_EQ(label->Text(), "<b>北京</b><img src=x.png>");
        EXPECT_EQ(label->text(), QStringLiteral("<b>北京</b><img src=x.png>"));
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    const int nestedRow = rowOf(nested);
    ASSERT_LT(nestedRow, static_cast<int>(cities.size()));
    ClickRow(超级列表框_节点列表, nestedRow);
    EXPECT_EQ(透明标签_已选线路->Text(), "<b>北京</b>" + nested);
    EXPECT_LE(透明标签_已选线路->text().size(), toolkit::kLongestShownText + 1);
    EXPECT_FALSE(window.grab().isNull());
}

}  // namespace
}  // namespace tamsor::lines::testing
