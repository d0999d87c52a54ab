// The download jobs: one job per list at a time, the list changed only by a
// successful merge, and the status texts of an update in order.
#include "lines/line_download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/lines/line_test_support.h"

namespace tamsor::lines {
namespace {

using testing::CatalogueText;
using testing::Layout;

// Wraps a fixed reply in a fetch that returns it on every call; the reply is captured by value, so
// the fetch does not depend on the argument's lifetime.
CatalogueFetch Answer(service::CatalogueReply reply) {
    return [reply] { return reply; };
}

const std::string kOneLine = CatalogueText({{"广东", "深圳", "gd1", "电信"}});

// One fetch reply with the outcome it must produce and the texts the report callback must receive,
// in order.
struct UpdateCase {
    std::string name;
    service::CatalogueReply reply;
    DownloadOutcome outcome;
    std::vector<std::string> texts;
};

TEST(UpdateLinesTest, ReportsEachOutcomeInOrder) {
    // Only the "merged" case has a zero second field and a body with lines. A nonzero second field
    // is a download failure, and its number ends the last text. A zero field with no lines in the
    // body is a processing failure.
    const std::vector<UpdateCase> cases = {
        {"merged", {kOneLine, 0}, DownloadOutcome::Merged, {"更新线路中...", "更新线路成功"}},
        {"no answer",
         {"", 1},
         DownloadOutcome::DownloadFailed,
         {"更新线路中...", "更新线路 错误", "下载线路数据错误:1"}},
        {"not json",
         {"", 2},
         DownloadOutcome::DownloadFailed,
         {"更新线路中...", "更新线路 错误", "下载线路数据错误:2"}},
        {"wrong code",
         {"", 100},
         DownloadOutcome::DownloadFailed,
         {"更新线路中...", "更新线路 错误", "下载线路数据错误:100"}},
        {"no lines",
         {R"({"code": 200, "data": []})", 0},
         DownloadOutcome::ProcessingFailed,
         {"更新线路中...", "更新线路 错误", "处理线路数据错误"}},
    };
    for (const auto& c : cases) {
        // A fresh list per case, so an earlier merge cannot change a later layout.
        LineList list;
        std::vector<std::string> texts;
        const DownloadOutcome outcome =
            UpdateLines(LineKind::Dynamic, list, Answer(c.reply),
                        [&](const std::string& text) { texts.push_back(text); });
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(texts, c.texts) << c.name;
        // The busy flag must be cleared on failure as well as on success.
        EXPECT_FALSE(list.busy) << c.name;
        // Any failed case must leave the empty list's layout "/:0" untouched.
        const bool merged = c.outcome == DownloadOutcome::Merged;
        const std::vector<std::string> layout = merged
                                                    ? std::vector<std::string>{"/:-1", "广东/gd1:0"}
                                                    : std::vector<std::string>{"/:0"};
        EXPECT_EQ(Layout(list), layout) << c.name;
    }
}

TEST(LoadLinesSilentlyTest, MergesOnlyASuccessfulDownload) {
    LineList list;
    EXPECT_EQ(LoadLinesSilently(LineKind::Static, list, Answer({"", 1})),
              DownloadOutcome::DownloadFailed);
    EXPECT_EQ(LoadLinesSilently(LineKind::Static, list, Answer({"{\"data\": 1}", 0})),
              DownloadOutcome::ProcessingFailed);
    // Neither failed load above may have touched the list.
    EXPECT_EQ(Layout(list), (std::vector<std::string>{"/:0"}));
    EXPECT_EQ(LoadLinesSilently(LineKind::Static, list, Answer({kOneLine, 0})),
              DownloadOutcome::Merged);
    EXPECT_EQ(Layout(list), (std::vector<std::string>{"/:-1", "广东/gd1:0"}));
    EXPECT_FALSE(list.busy);
}

TEST(LineDownloadTest, ASecondJobOnTheSameListIsRefusedWithoutAWord) {
    Catalogues catalogues;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Set inside the slow fetch, so the main thread knows the silent job already holds the dynamic
    // list's flag.
    std::atomic<bool> fetching{false};
    CatalogueFetch slowFetch = [&]() -> service::CatalogueReply {
        fetching = true;
        released.wait();
        return {kOneLine, 0};
    };
    std::thread silent(
        [&] { LoadLinesSilently(LineKind::Dynamic, catalogues.DynamicLines, slowFetch); });
    // Without this wait, the jobs below could run first and be merged instead of refused.
    while (!fetching) {
        std::this_thread::yield();
    }

    int fetches = 0;
    std::vector<std::string> texts;
    // Counts calls, so the test can prove a refused job never fetches.
    CatalogueFetch counted = [&]() -> service::CatalogueReply {
        ++fetches;
        return {kOneLine, 0};
    };
    auto report = [&](const std::string& text) { texts.push_back(text); };
    EXPECT_EQ(UpdateLines(LineKind::Dynamic, catalogues.DynamicLines, counted, report),
              DownloadOutcome::Refused);
    EXPECT_EQ(LoadLinesSilently(LineKind::Dynamic, catalogues.DynamicLines, counted),
              DownloadOutcome::Refused);
    EXPECT_EQ(fetches, 0);
    // A refused update sends no status text at all.
    EXPECT_TRUE(texts.empty());
    // The other list has its own flag.
    EXPECT_EQ(UpdateLines(LineKind::Static, catalogues.StaticLines, counted, report),
              DownloadOutcome::Merged);

    // Releasing the slow fetch lets the silent job merge and clear the flag; the join must come
    // before the flag is checked.
    release.set_value();
    silent.join();
    EXPECT_FALSE(catalogues.DynamicLines.busy);
    // Once the first job has ended, the same list accepts a new job again.
    EXPECT_EQ(LoadLinesSilently(LineKind::Dynamic, catalogues.DynamicLines, counted),
              DownloadOutcome::Merged);
}

}  // namespace
}  // namespace tamsor::lines
