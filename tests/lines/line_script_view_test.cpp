// The line list as scripts use it: the lines with their figures, the fastest of
// those a province filter lists, and its choice as a click on its row makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "lines/line_rows.h"
#include "lines/line_view_texts.h"
#include "tests/lines/line_view_fixture.h"

namespace tamsor::lines::testing {
namespace {

using std::chrono::microseconds;

HostLatency Answered(const std::string& host, int ms) {
    return {host, true, microseconds(ms * 1000), 1723};
}
HostLatency TimedOut(const std::string& host) {
    return {host, false, microseconds(0), 1723};
}

class LineScriptViewTest : public LineViewFixture {
protected:
    LineScriptViewTest() {
        MergeCatalogues(catalogues);
        values.lineMode = kDynamicMode;
        // gd2.example and long.example are never measured.
        view->TakeLatencies({Answered("bj1.example", 30), Answered("bj2.example", 20),
                             Answered("hb1.example", 10), Answered("hb2.example", 5),
                             TimedOut("gd1.example"), Answered("nm1.example", 5),
                             Answered("x1.example", 2), TimedOut("x2.example")});
    }

    std::string FastestHost(std::optional<std::string> filter) {
        const std::optional<ListedLine> fastest = FastestLine(view->ListedLines(filter));
        return fastest ? fastest->host : "none";
    }
};

TEST_F(LineScriptViewTest, TheFastestOfTheLinesTheProvinceFilterLists) {
    const struct {
        std::optional<std::string> filter;
        std::string host;
    } cases[] = {
        {std::nullopt, "x1.example"},
        // The group 北京 and the city 北京周边 of 河北, as a pick of 北京 lists them.
        {"北京", "hb1.example"},
        // Timed out or never measured: no answer.
        {"广东", "none"},
        {"广东 河北", "hb2.example"},
        // hb2 and nm1 tie: the first in the list's order.
        {"河北 内蒙古", "hb2.example"},
        {"内蒙古 河北", "hb2.example"},
        {"西藏", "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FastestHost(c.filter), c.host) << c.filter.value_or("(none)");
    }
}

TEST_F(LineScriptViewTest, ListedLinesAreTheListsLinesWithAHostAndTheirFigures) {
    const std::vector<ListedLine> listed = view->ListedLines();
    // The placeholder (no host) and the abandoned js1 are left out.
    std::vector<std::string> hosts;
    for (const ListedLine& line : listed) {
        hosts.push_back(line.host);
    }
    EXPECT_EQ(hosts,
              (std::vector<std::string>{"x2.example", "x1.example", "bj1.example", "bj2.example",
                                        "hb1.example", "hb2.example", "gd1.example", "gd2.example",
                                        "nm1.example", "long.example"}));
    const ListedLine& faulty = listed[3];
    EXPECT_EQ(faulty.province, "北京");
    EXPECT_EQ(faulty.city, "朝阳");
    EXPECT_EQ(faulty.isp, "联通");
    EXPECT_EQ(faulty.status, 7);
    ASSERT_TRUE(faulty.latency.has_value());
    EXPECT_EQ(faulty.latency->time, microseconds(20000));
    EXPECT_EQ(faulty.latency->port, 1723);
    EXPECT_FALSE(listed[6].latency->answered);
    EXPECT_FALSE(listed[7].latency.has_value());
    EXPECT_EQ(faulty.staticIp, "");

    values.lineMode = kStaticMode;
    const std::vector<ListedLine> statics = view->ListedLines();
    ASSERT_EQ(statics.size(), 3u);
    EXPECT_EQ(statics[1].staticIp, "10.0.0.2");
}

// The choice of a listed line leaves what a click on its row leaves.
TEST_F(LineScriptViewTest, ChoosingAListedLineIsAClickOnItsRow) {
    view->SwitchLineMode(kDynamicMode);
    const auto state = [&] {
        return std::vector<std::string>{values.chosenServer,       values.chosenStaticIp,
                                        透明标签_已选线路->Text(), 透明标签_当前线路->Text(),
                                        Setting(service::kServer), Setting(service::kServerName)};
    };
    const std::vector<std::string> cities = ListedCities();
    const int row =
        static_cast<int>(std::find(cities.begin(), cities.end(), "石家庄") - cities.begin());
    ClickRow(超级列表框_节点列表, row);
    const std::vector<std::string> clicked = state();
    ASSERT_EQ(clicked[0], "hb2.example");

    ClickRow(超级列表框_节点列表, 2);  // another line
    ASSERT_NE(state(), clicked);
    const std::optional<ListedLine> fastest = FastestLine(view->ListedLines("河北"));
    ASSERT_TRUE(fastest.has_value());
    EXPECT_TRUE(view->ChooseListedLine(*fastest));
    EXPECT_EQ(state(), clicked);
}

TEST_F(LineScriptViewTest, AStaticLineTheServiceRefusesLeavesThePreviousChoice) {
    view->SwitchLineMode(kStaticMode);
    view->TakeLatencies({Answered("sh2.example", 3)});
    const std::optional<ListedLine> fastest = FastestLine(view->ListedLines());
    ASSERT_TRUE(fastest.has_value());
    ASSERT_EQ(fastest->host, "sh2.example");

    fake.bindAccepts = false;
    EXPECT_FALSE(view->ChooseListedLine(*fastest));
    EXPECT_EQ(fake.boundIps, (std::vector<std::string>{"10.0.0.2"}));
    EXPECT_EQ(values.chosenServer, "");
    EXPECT_EQ(透明标签_连接状态->Text(), kStaticIpRefusedText);

    fake.bindAccepts = true;
    EXPECT_TRUE(view->ChooseListedLine(*fastest));
    EXPECT_EQ(values.chosenServer, "sh2.example");
    EXPECT_EQ(values.chosenStaticIp, "10.0.0.2");
    EXPECT_EQ(透明标签_已选线路->Text(), "上海浦东");
    EXPECT_EQ(fake.protocols.back(), kStaticLineProtocol);
}

}  // namespace
}  // namespace tamsor::lines::testing
