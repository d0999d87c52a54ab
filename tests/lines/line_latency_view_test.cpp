// The latency column and the sort of the line list: a click on a heading sorts,
// the sort holds through refills and filters (whose rows stay those the filter
// rules give), figures fill in as probes answer, and arriving figures never move
// the row the user is on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHeaderView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "lines/line_rows.h"
#include "lines/line_view_texts.h"
#include "tests/lines/latency_listeners.h"
#include "tests/lines/line_view_fixture.h"
#include "tests/support/wait.h"

namespace tamsor::lines::testing {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> texts, bool descending = false) {
    std::stable_sort(texts.begin(), texts.end());
    if (descending) {
        std::reverse(texts.begin(), texts.end());
    }
    return texts;
}

class LineSortTest : public LineViewFixture {
protected:
    LineSortTest() { MergeCatalogues(catalogues); }
};

TEST_F(LineSortTest, AHeadingSortsItsColumnAndASecondClickTurnsTheOrderRound) {
    view->SwitchLineMode(kDynamicMode);
    const std::vector<std::string> cities = ListedCities();
    Press(透明标签_城市);
    EXPECT_EQ(ListedCities(), Sorted(cities));
    Press(透明标签_城市);
    std::vector<std::string> descending = ListedCities();
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(descending, Sorted(cities));

    // Each heading sorts its own column.
    const struct {
        toolkit::TransparentLabel* heading;
        int column;
    } headings[] = {{透明标签_省份, kColumnProvince},
                    {透明标签_运营商, kColumnIsp},
                    {透明标签_状态, kColumnStatus}};
    for (const auto& h : headings) {
        const std::vector<std::string> before = ColumnTexts(超级列表框_节点列表, h.column);
        Press(h.heading);
        EXPECT_EQ(ColumnTexts(超级列表框_节点列表, h.column), Sorted(before)) << h.column;
    }
}

TEST_F(LineSortTest, TheSortHoldsThroughARefillAndAFilterWhichKeepTheirRows) {
    view->SwitchLineMode(kDynamicMode);
    const std::vector<std::string> all = ListedCities();  // the fill's rows, unsorted
    Search("北京");
    const std::vector<std::string> filtered = ListedCities();  // the filter's rows, unsorted

    Press(透明标签_城市);
    Press(透明标签_城市);  // descending
    Search("北京");
    EXPECT_EQ(ListedCities(), Sorted(filtered, true));
    view->RefreshLineLists();
    EXPECT_EQ(ListedCities(), Sorted(all, true));
    view->SwitchLineMode(kDynamicMode);
    EXPECT_EQ(ListedCities(), Sorted(all, true));
}

// Lines on loopback: 127.0.0.1 holds the listener's port, 127.0.0.2 and
// 127.0.0.3 answer it with a reset. The catalogue's placeholder row (no host)
// is never measured and sorts last.
class LatencyViewTest : public LineViewFixture {
protected:
    LatencyViewTest() : LineViewFixture(true, ListenerPort()) {
        Merge(catalogues.DynamicLines, LineKind::Dynamic, kLines);
        fake.Answer(LineKind::Dynamic, kLines);
    }
    static std::uint16_t ListenerPort() {
        static LoopbackPort listener(true);
        return listener.Port();
    }
    int RowOf(const std::string& city) {
        const std::vector<std::string> cities = ListedCities();
        auto found = std::find(cities.begin(), cities.end(), city);
        return found == cities.end() ? -1 : static_cast<int>(found - cities.begin());
    }
    std::string LatencyOf(const std::string& city) {
        return 超级列表框_节点列表->ReadCell(RowOf(city), kColumnLatency);
    }
    // Every row with a host shows a figure.
    bool AllMeasured() {
        for (int row = 0; row < 超级列表框_节点列表->RowCount(); ++row) {
            if (!超级列表框_节点列表->ReadCell(row, kColumnServer).empty() &&
                超级列表框_节点列表->ReadCell(row, kColumnLatency).empty()) {
                return false;
            }
        }
        return 超级列表框_节点列表->RowCount() > 0;
    }
    // Lets every worker end and the window thread take what they posted.
    void Settle() {
        ASSERT_TRUE(workers.WaitAll(std::chrono::seconds(20)));
        QApplication::processEvents();
    }

    const std::vector<ReplyLine> kLines = {{"北京", "慢", "127.0.0.2", "电信"},
                                           {"北京", "快", "127.0.0.1", "电信"},
                                           {"上海", "也慢", "127.0.0.3", "联通"}};
};

TEST_F(LatencyViewTest, ALoadedCatalogueIsMeasuredAndItsFiguresSortFastestFirst) {
    view->SwitchLineMode(kDynamicMode);  // the fill starts the update; its end, a round
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return AllMeasured(); }));
    EXPECT_THAT(LatencyOf("快"), ::testing::EndsWith(" ms"));
    EXPECT_EQ(LatencyOf("慢"), "超时");
    EXPECT_EQ(LatencyOf("也慢"), "超时");

    Press(透明标签_延迟);
    EXPECT_EQ(ListedCities(), (std::vector<std::string>{"快", "慢", "也慢"}));
    Press(透明标签_延迟);
    EXPECT_EQ(ListedCities(), (std::vector<std::string>{"慢", "也慢", "快"}));
    // A refill shows the figures known, in the kept order.
    view->SwitchLineMode(kDynamicMode);
    EXPECT_EQ(ListedCities(), (std::vector<std::string>{"慢", "也慢", "快"}));
    EXPECT_EQ(LatencyOf("慢"), "超时");
}

TEST_F(LatencyViewTest, AnotherLoadWithinTheIntervalWaitsWhileTheControlMeasuresAtOnce) {
    view->SwitchLineMode(kDynamicMode);
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return AllMeasured(); }));
    Settle();

    // A line new to the catalogue, loaded again soon after: no automatic round.
    std::vector<ReplyLine> more = kLines;
    more.push_back({"广东", "新", "127.0.0.4", "电信"});
    Merge(catalogues.DynamicLines, LineKind::Dynamic, more);
    fake.Answer(LineKind::Dynamic, more);
    view->RefreshLineLists();
    Settle();
    EXPECT_EQ(LatencyOf("新"), "");

    // Once the interval has passed, the next load measures it.
    clock.Advance(kLatencyRoundInterval);
    view->RefreshLineLists();
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return AllMeasured(); }));

    // The control never waits.
    more.push_back({"广东", "再新", "127.0.0.5", "电信"});
    Merge(catalogues.DynamicLines, LineKind::Dynamic, more);
    view->FilterLineList("");
    EXPECT_EQ(LatencyOf("再新"), "");
    Press(透明标签_测延迟);
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return AllMeasured(); }));
}

// A round over many lines answers many times in a short while; the list takes
// what came meanwhile in at most once per 50 ms, never once per answer. 3000
// hosts on loopback with nothing on the port answer at once with a reset, so
// their figures ("超时") come in a burst that lasts a while.
TEST_F(LatencyViewTest, FiguresArrivingInABurstAreDrawnTogether) {
    view->SwitchLineMode(kDynamicMode);
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return AllMeasured(); }));
    Settle();
    std::vector<ReplyLine> many = kLines;
    for (int i = 0; i < 3000; ++i) {
        many.push_back({"广东", "城" + std::to_string(i),
                        "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250),
                        "电信"});
    }
    Merge(catalogues.DynamicLines, LineKind::Dynamic, many);
    view->FilterLineList("");
    ASSERT_FALSE(AllMeasured());
    int redraws = 0;
    QObject::connect(超级列表框_节点列表->model(), &QAbstractItemModel::dataChanged,
                     超级列表框_节点列表, [&](const QModelIndex& from, const QModelIndex& to) {
                         redraws +=
                             from.column() <= kColumnLatency && kColumnLatency <= to.column();
                     });

    QElapsedTimer elapsed;
    elapsed.start();
    Press(透明标签_测延迟);
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return AllMeasured(); }));

    // However slow the machine, no two takes come within 50 ms of each other.
    EXPECT_GE(redraws, 1);
    EXPECT_LE(redraws, 1 + elapsed.elapsed() / 50) << "in " << elapsed.elapsed() << " ms";
    EXPECT_EQ(LatencyOf("城2999"), "超时");
}

// The hosts of a round are listed on its worker: the probe control returns while
// another thread holds the catalogue's lock (a fill packing a long list does), and
// the round measures once the lock is free.
TEST_F(LatencyViewTest, TheProbeControlNeverWaitsForTheCataloguesLock) {
    view->SwitchLineMode(kDynamicMode);
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return AllMeasured(); }));
    Settle();
    std::vector<ReplyLine> more = kLines;
    more.push_back({"广东", "新", "127.0.0.4", "电信"});
    Merge(catalogues.DynamicLines, LineKind::Dynamic, more);
    view->FilterLineList("");

    std::atomic<bool> held{false};
    std::atomic<bool> pressed{false};
    std::atomic<bool> pressedWhileHeld{false};
    // Held as a merge holds it, alone: the list draws blank cells meanwhile.
    std::thread holder([&] {
        std::lock_guard guard(catalogues.DynamicLines.lock);
        held = true;
        // Let go at the latest after 20 s, so that a press that waits ends too.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pressed && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pressedWhileHeld = pressed.load();
    });
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return held.load(); }));
    Press(透明标签_测延迟);
    pressed = true;
    holder.join();

    EXPECT_TRUE(pressedWhileHeld);
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return AllMeasured(); }));
    EXPECT_EQ(LatencyOf("新"), "超时");
}

TEST_F(LatencyViewTest, FiguresArrivingWhileTheUserTypesNeverMoveTheRowTheyAreOn) {
    view->SwitchLineMode(kDynamicMode);
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return AllMeasured(); }));
    Settle();
    // A line not measured yet, then the list by latency: it comes last.
    std::vector<ReplyLine> more = kLines;
    more.push_back({"广东", "新", "127.0.0.4", "电信"});
    Merge(catalogues.DynamicLines, LineKind::Dynamic, more);
    Press(透明标签_延迟);
    view->FilterLineList("");
    ASSERT_EQ(ListedCities(), (std::vector<std::string>{"快", "慢", "也慢", "新"}));
    ClickRow(超级列表框_节点列表, RowOf("也慢"));
    ASSERT_EQ(透明标签_已选线路->Text(), "上海也慢");
    const std::string server = Setting(service::kServer);

    // The user types; meanwhile a round they asked for fills in the new figure.
    编辑框_搜索->SetText("上");
    Press(透明标签_测延迟);
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return AllMeasured(); }));
    编辑框_搜索->SetText("上海");

    EXPECT_EQ(超级列表框_节点列表->CurrentRow(), 2);
    EXPECT_EQ(ListedCities(), (std::vector<std::string>{"快", "慢", "也慢", "新"}));
    EXPECT_EQ(透明标签_已选线路->Text(), "上海也慢");
    EXPECT_EQ(Setting(service::kServer), server);
    EXPECT_EQ(编辑框_搜索->Text(), "上海");
}

}  // namespace
}  // namespace tamsor::lines::testing
