// The scheduled reconnect's interval as typed: its period and its hint.
#include <gtest/gtest.h>

#include <limits>

#include "supervision/reconnect_rules.h"

namespace tamsor::supervision {
namespace {

// The period is the typed seconds times 1000. A leading space and sign are allowed and trailing
// letters are ignored. Empty, unreadable or negative text gives 0, and a value too big for
// milliseconds is capped at the int maximum. The hint shows for any period under 15 seconds.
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

// The pause doubles with each failure, 2^n seconds, until 2^6 = 64 would pass 60. From then on it
// stays at 60.
TEST(ReconnectRulesTest, RetryPausesGrowToAMinuteAndTheStatusNamesThem) {
    const std::pair<int, int> pauses[] = {{1, 2},  {2, 4},  {3, 8},  {4, 16},
                                          {5, 32}, {6, 60}, {7, 60}, {1000, 60}};
    for (const auto& [failures, seconds] : pauses) {
        EXPECT_EQ(RetryPauseSeconds(failures), seconds) << failures;
    }
    EXPECT_EQ(RetryStatusText(3, 8), "自动重连第3次失败，8秒后重试...");
}

// Only the message that carries 691 after its code prefix counts as a refusal. A bare '691',
// another code, or empty text does not.
TEST(ReconnectRulesTest, OnlyTheAccountsRefusalIsALoginRefusal) {
    EXPECT_TRUE(IsLoginRefusal("错误代码:691 由于用户名或密码无效，访问被拒绝。"));
    for (const char* other : {"错误代码:800 无法建立 VPN 连接。", "连接失败", "691", ""}) {
        EXPECT_FALSE(IsLoginRefusal(other)) << other;
    }
}

}  // namespace
}  // namespace tamsor::supervision
