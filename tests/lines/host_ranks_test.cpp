// The latency ranks by host: found one at a time and all at once alike, through
// the array's growth, with a later figure replacing an earlier one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/host_ranks.h"

namespace tamsor::lines {
namespace {

TEST(HostRanks, EveryHostKeepsItsLatestRankThroughGrowth) {
    HostRanks ranks;
    std::vector<std::string> hosts;
    for (int i = 0; i < 5000; ++i) {
        hosts.push_back("h" + std::to_string(i) + ".lines.example");
        ranks.Set(hosts.back(), i);
    }
    for (int i = 0; i < 5000; i += 7) {
        ranks.Set(hosts[static_cast<size_t>(i)], -i);
    }
    hosts.push_back("unknown.example");
    const std::vector<std::string_view> views(hosts.begin(), hosts.end());
    const std::vector<std::int64_t> all = ranks.FindAll(views, 42'000);
    ASSERT_EQ(all.size(), hosts.size());
    for (size_t i = 0; i + 1 < hosts.size(); ++i) {
        const std::int64_t expected =
            i % 7 == 0 ? -static_cast<std::int64_t>(i) : static_cast<std::int64_t>(i);
        EXPECT_EQ(ranks.Find(hosts[i]), expected) << hosts[i];
        EXPECT_EQ(all[i], expected) << hosts[i];
    }
    EXPECT_FALSE(ranks.Find("unknown.example").has_value());
    EXPECT_EQ(all.back(), 42'000);
    EXPECT_EQ(HostRanks().FindAll(views, 1), std::vector<std::int64_t>(views.size(), 1));
}

}  // namespace
}  // namespace tamsor::lines
