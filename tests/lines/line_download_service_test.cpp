// The download jobs through the real service client against the stand-in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lines/line_download.h"
#include "tests/service/standin_client.h"

namespace tamsor::lines {
namespace {

class LineDownloadServiceTest : public ::testing::Test {
protected:
    void SetUp() override { service.Start(); }

    // Runs one catalogue update for `kind` and collects every text it reports, in the order
    // reported.
    std::vector<std::string> Update(LineKind kind) {
        std::vector<std::string> texts;
        UpdateLines(kind, catalogues, *client,
                    [&](const std::string& text) { texts.push_back(text); });
        return texts;
    }

    static size_t UsableLines(const std::vector<standin::Line>& lines) {
        size_t usable = 0;
        for (const auto& line : lines) {
            usable += line.status != kStatusAbandoned;
        }
        return usable;
    }

    static size_t LiveLines(LineList& list) {
        size_t live = 0;
        WalkLines(list, [&](const LineGroup&, const LineRecord& line) {
            live += line.status != kStatusAbandoned;
        });
        return live;
    }

    service::testing::StandinClient service;
    // These references are declared after `service` and so bind to its members only once it is
    // built; moving them above it would bind them to an unbuilt object.
    standin::StandinService& standin = service.standin;
    std::unique_ptr<service::ServiceClient>& client = service.client;
    Catalogues catalogues;
};

TEST_F(LineDownloadServiceTest, BothCataloguesDownloadIntoTheirOwnLists) {
    EXPECT_EQ(Update(LineKind::Dynamic),
              (std::vector<std::string>{"更新线路中...", "更新线路成功"}));
    EXPECT_EQ(LoadLinesSilently(LineKind::Static, catalogues, *client), DownloadOutcome::Merged);
    EXPECT_EQ(LiveLines(catalogues.DynamicLines), UsableLines(standin.Data().dynamicLines));
    EXPECT_EQ(LiveLines(catalogues.StaticLines), UsableLines(standin.Data().staticLines));
    bool staticIps = true;
    // A line in a group with an empty province is exempt; every other static line must carry an
    // IP.
    WalkLines(catalogues.StaticLines, [&](const LineGroup& group, const LineRecord& line) {
        staticIps = staticIps && (group.province.empty() || !line.ip.empty());
    });
    EXPECT_TRUE(staticIps);
}

TEST_F(LineDownloadServiceTest, FailuresReportTheirDetailAndLeaveTheListAlone) {
    standin.ForceStatus(404);
    EXPECT_EQ(Update(LineKind::Dynamic),
              (std::vector<std::string>{"更新线路中...", "更新线路 错误", "下载线路数据错误:1"}));
    standin.ResetSwitches();
    // A reply with code 100 and empty data still downloads, so the failure is reported as a
    // processing error, not a download error.
    standin.ReplaceBody("/getstaticiplist", R"({"code": 100, "data": []})");
    EXPECT_EQ(Update(LineKind::Static),
              (std::vector<std::string>{"更新线路中...", "更新线路 错误", "处理线路数据错误"}));
    EXPECT_EQ(LiveLines(catalogues.DynamicLines), 1u);  // the placeholder only
    EXPECT_EQ(LiveLines(catalogues.StaticLines), 1u);
}

}  // namespace
}  // namespace tamsor::lines
