// The line list across threads and at size: refills from workers, a refill while
// the window thread searches and a merge holds the lock, the cancelled delayed
// refill, and a catalogue of 100,000 lines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lines/line_view_texts.h"
#include "tests/lines/line_view_fixture.h"
#include "tests/support/wait.h"

namespace tamsor::lines::testing {
namespace {

using tamsor::testing::WaitUntil;

// `count` live lines spread over `provinces` groups.
std::vector<LineGroup> ManyLines(int count, int provinces) {
    std::vector<LineGroup> groups(static_cast<size_t>(provinces));
    for (int p = 0; p < provinces; ++p) {
        groups[static_cast<size_t>(p)].province = "省份" + std::to_string(p);
    }
    for (int i = 0; i < count; ++i) {
        LineGroup& group = groups[static_cast<size_t>(i % provinces)];
        group.lines.push_back(LineRecord{group.province,
                                         "城市" + std::to_string(i),
                                         "h" + std::to_string(i) + ".example",
                                         "电信",
                                         0,
                                         0,
                                         {}});
    }
    return groups;
}

void MergeGroups(LineList& list, std::vector<LineGroup> groups) {
    std::lock_guard guard(list.lock);
    MergeLines(list, std::move(groups));
}

class LineViewThreadsTest : public LineViewFixture {};

TEST_F(LineViewThreadsTest, AHundredThousandLinesFillAndFilter) {
    MergeGroups(catalogues.DynamicLines, ManyLines(100000, 31));
    view->SwitchLineMode(kDynamicMode);
    EXPECT_EQ(超级列表框_节点列表->RowCount(), 100000);
    EXPECT_EQ(超级列表框_省份->RowCount(), 32);
    Search("");
    EXPECT_EQ(超级列表框_节点列表->RowCount(), 100000);
    Search("省份3 ");
    // 省份3 has 3226 lines and 省份30 3225 (the first 25 provinces get one more).
    EXPECT_EQ(超级列表框_节点列表->RowCount(), 3226 + 3225);
}

TEST_F(LineViewThreadsTest, PublicCallsFromAWorkerRunOnTheWindowThread) {
    MergeCatalogues(catalogues);
    std::atomic<bool> done{false};
    workers.Start([&] {
        view->SwitchLineMode(kDynamicMode);
        view->FilterLineList("河北");
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    EXPECT_EQ(values.lineMode, kDynamicMode);
    EXPECT_EQ(ListedCities(), (std::vector<std::string>{"北京周边", "石家庄"}));
    EXPECT_EQ(超级列表框_省份->RowCount(), 7);
}

TEST_F(LineViewThreadsTest, ADelayedRefillWhileTheWindowSearchesDoesNotDeadlock) {
    MergeGroups(catalogues.DynamicLines, ManyLines(20000, 10));
    values.lineMode = kDynamicMode;
    // A merge that keeps taking the list's lock, as a finished download does.
    // The flag is shared, and lowered whichever way the test ends: the fixture
    // joins its workers only after the test body, whose locals are gone by then.
    auto churn = std::make_shared<std::atomic<bool>>(true);
    struct LowerOnExit {
        std::shared_ptr<std::atomic<bool>> flag;
        ~LowerOnExit() { *flag = false; }
    } lowerOnExit{churn};
    workers.Start([this, churn] {
        while (*churn) {
            MergeGroups(catalogues.DynamicLines, ManyLines(20000, 10));
        }
    });

    view->StartDelayedRefill(20);
    Search("省份1");
    clock.Advance(std::chrono::milliseconds(19));
    EXPECT_EQ(超级列表框_省份->RowCount(), 0);
    Search("省份1");
    // The refill runs here, on the window thread, while the merges go on.
    clock.Advance(std::chrono::milliseconds(1));
    *churn = false;
    EXPECT_EQ(超级列表框_省份->RowCount(), 11);
    ASSERT_TRUE(WaitUntil([&] { return fake.fetches.load() == 1; }));
}

TEST_F(LineViewThreadsTest, TheDelayedRefillEndsWithTheView) {
    MergeCatalogues(catalogues);
    values.lineMode = kDynamicMode;
    view->StartDelayedRefill(60000);
    view.reset();
    EXPECT_EQ(clock.ActiveTimers(), 0u);
    clock.Advance(std::chrono::milliseconds(60000));
    EXPECT_TRUE(workers.WaitAll(std::chrono::seconds(10)));
    EXPECT_EQ(超级列表框_省份->RowCount(), 0);
    EXPECT_EQ(fake.fetches.load(), 0);
}

TEST_F(LineViewThreadsTest, TheViewJoinsItsDownloadsBeforeItGoes) {
    MergeCatalogues(catalogues);
    fake.hold = true;
    // The update this starts hangs in its download until it is stopped.
    view->SwitchLineMode(kDynamicMode);
    ASSERT_TRUE(WaitUntil([&] { return fake.fetches.load() == 1; }));
    view.reset();
    // Joined, not only stopped: nothing of it runs any more, with no wait here.
    EXPECT_EQ(workers.RunningCount(), 0u);
    EXPECT_EQ(fake.returned.load(), 1);
}

TEST_F(LineViewThreadsTest, ADelayedRefillFillsAfterItsWait) {
    MergeCatalogues(catalogues);
    values.lineMode = kStaticMode;
    view->StartDelayedRefill(2000);
    clock.Advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(超级列表框_节点列表->RowCount(), 0);
    clock.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(超级列表框_节点列表->RowCount(), 3);
    EXPECT_EQ(ColumnTexts(超级列表框_省份, 0), (std::vector<std::string>{"", "上海", "浙江"}));
    ASSERT_TRUE(WaitUntil([&] { return fake.fetches.load() == 1; }));
}

}  // namespace
}  // namespace tamsor::lines::testing
