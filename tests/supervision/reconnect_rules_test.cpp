// The scheduled reconnect's interval as typed: its period and its hint.
#include <gtest/gtest.h>

#include <limits>

#include "supervision/reconnect_rules.h"

namespace tamsor::supervision {
namespace {

TEST(ReconnectRulesTest, IntervalGivesItsPeriodAndTheHintBelowFifteen) {
    struct Case {
        const char* typed;
        int periodMs;
        bool hint;
    };
    constexpr int kLongest = std::numeric_limits<int>::max();
    for (const Case& c : {Case{"15", 15000, false}, Case{"14", 14000, true}, Case{"0", 0, true},
                          Case{"", 0, true}, Case{"abc", 0, true}, Case{"-20", 0, true},
                          Case{" +30s", 30000, false}, Case{"99999999999", kLongest, false}}) {
        EXPECT_EQ(IntervalPeriodMs(c.typed), c.periodMs) << c.typed;
        EXPECT_EQ(IntervalHint(c.typed), c.hint ? "定时重连不能小于15秒" : "") << c.typed;
    }
}

}  // namespace
}  // namespace tamsor::supervision
