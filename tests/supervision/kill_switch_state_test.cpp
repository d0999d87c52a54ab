// The kill-switch's states and texts.
#include <gtest/gtest.h>

#include "supervision/kill_switch_state.h"

namespace tamsor::supervision {
namespace {

TEST(KillSwitchStateTest, StatesFollowTheArmedAndDisabledFlags) {
    struct Case {
        KillSwitchValues values;
        KillSwitchState state;
        bool watches;
    };
    for (const Case& c : {Case{{"", "eth0", ""}, KillSwitchState::Off, false},
                          Case{{"no", "eth0", "yes"}, KillSwitchState::Off, false},
                          Case{{"YES", "eth0", ""}, KillSwitchState::Off, false},
                          Case{{"yes", "eth0", ""}, KillSwitchState::Armed, true},
                          Case{{"yes", "eth0", "no"}, KillSwitchState::Armed, true},
                          Case{{"yes", "", "no"}, KillSwitchState::Armed, false},
                          Case{{"yes", "eth0", "yes"}, KillSwitchState::Fired, false}}) {
        EXPECT_EQ(StateOf(c.values), c.state) << c.values.armed << "/" << c.values.disabled;
        EXPECT_EQ(ShouldWatch(c.values), c.watches) << c.values.armed << "/" << c.values.disabled;
    }
}

TEST(KillSwitchStateTest, FiredTextPutsTheNameBetweenItsTwoParts) {
    EXPECT_EQ(FiredStatusText("以太网 2"),
              "检测到异常掉线，已禁止网卡：以太网 2 请恢复网卡后再连接");
}

}  // namespace
}  // namespace tamsor::supervision
