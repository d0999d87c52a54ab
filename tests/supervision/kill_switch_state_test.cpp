// The kill-switch's states and texts.
#include <gtest/gtest.h>

#include "platform/adapters/simulated_adapters.h"
#include "supervision/kill_switch_state.h"

namespace tamsor::supervision {
namespace {

// Armed needs armed to be exactly lower-case 'yes', so the 'YES' row is Off. A disabled value of
// 'yes' turns Armed into Fired. Watching needs Armed plus either an adapter name or blockAll
// 'yes'.
TEST(KillSwitchStateTest, StatesFollowTheArmedAndDisabledFlags) {
    struct Case {
        KillSwitchValues values;
        KillSwitchState state;
        bool watches;
    };
    for (const Case& c : {Case{{"", "eth0", "", ""}, KillSwitchState::Off, false},
                          Case{{"no", "eth0", "yes", ""}, KillSwitchState::Off, false},
                          Case{{"YES", "eth0", "", ""}, KillSwitchState::Off, false},
                          Case{{"yes", "eth0", "", ""}, KillSwitchState::Armed, true},
                          Case{{"yes", "eth0", "no", ""}, KillSwitchState::Armed, true},
                          Case{{"yes", "", "no", ""}, KillSwitchState::Armed, false},
                          Case{{"yes", "eth0", "yes", ""}, KillSwitchState::Fired, false},
                          // The blocking mode needs no adapter.
                          Case{{"yes", "", "no", "yes"}, KillSwitchState::Armed, true},
                          Case{{"yes", "", "yes", "yes"}, KillSwitchState::Fired, false},
                          Case{{"no", "", "", "yes"}, KillSwitchState::Off, false}}) {
        EXPECT_EQ(StateOf(c.values), c.state) << c.values.armed << "/" << c.values.disabled;
        EXPECT_EQ(ShouldWatch(c.values), c.watches) << c.values.armed << "/" << c.values.disabled;
    }
}

TEST(KillSwitchStateTest, FiredTextPutsTheNameBetweenItsTwoParts) {
    EXPECT_EQ(FiredStatusText("以太网 2"),
              "检测到异常掉线，已禁止网卡：以太网 2 请恢复网卡后再连接");
}

// A back end that says yes to every switch and changes nothing.
class AcceptingAdapters : public platform::Adapters {
public:
    // Every switch call reports success, yet the link always reads Up, so only a read-back can
    // show whether anything changed.
    std::vector<platform::AdapterInfo> List() override { return {{"eth0", "eth0"}}; }
    bool SetEnabled(const std::string&, bool) override { return true; }
    platform::AdapterLink LinkOf(const std::string&) override { return platform::AdapterLink::Up; }
};

// The result is what the back end reads afterwards, never what the switch call said.
TEST(KillSwitchStateTest, TheSwitchIsDoneOnlyWhenTheAdapterReadsAsAsked) {
    AcceptingAdapters accepting;
    // Asked to go down, the adapter still reads Up, so the result is not done and names
    // kAdapterUnchanged.
    const AdapterAdminResult unchanged = SetAdapterAdmin(accepting, "eth0", false);
    EXPECT_FALSE(unchanged.done);
    EXPECT_EQ(unchanged.why, kAdapterUnchanged);

    platform::SimulatedAdapters adapters;
    EXPECT_TRUE(SetAdapterAdmin(adapters, "以太网", false).done);
    // Refused, yet down already: the cut holds. Refused on the way up: it does not.
    adapters.SetRefused("以太网");
    // The first call already took the adapter down, so a refused second cut still counts as done,
    // with no reason given.
    const AdapterAdminResult cutAgain = SetAdapterAdmin(adapters, "以太网", false);
    EXPECT_TRUE(cutAgain.done);
    EXPECT_EQ(cutAgain.why, "");
    const AdapterAdminResult restore = SetAdapterAdmin(adapters, "以太网", true);
    EXPECT_FALSE(restore.done);
    EXPECT_EQ(restore.why, kAdapterRefused);

    // An unknown name gives kAdapterMissing. Once the back end is unreachable, even 'WLAN' gives
    // kAdapterUnknown.
    EXPECT_EQ(SetAdapterAdmin(adapters, "Ethernet 9", false).why, kAdapterMissing);
    adapters.SetReachable(false);
    EXPECT_EQ(SetAdapterAdmin(adapters, "WLAN", false).why, kAdapterUnknown);
}

}  // namespace
}  // namespace tamsor::supervision
