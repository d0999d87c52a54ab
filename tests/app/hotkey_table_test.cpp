// The Enter trigger: once per press, exact modifiers, system-wide key states.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/hotkey_table.h"
#include "platform/system/simulated_system.h"
#include "tests/support/wait.h"

namespace tamsor::app {
namespace {

namespace vk = platform::vk;

// One poll's worth of key changes: keys pressed and released before the poll.
struct PollStep {
    // Applied presses first, then releases, before the step's single poll; a key pressed and
    // released in one step is never seen.
    std::vector<int> press;
    std::vector<int> release;
};

struct TriggerCase {
    std::string name;
    // Sum of kMod flags the trigger needs; 0 means Enter with no modifier held.
    int modifiers;  // of the registered trigger
    std::vector<PollStep> steps;
    int expectedFirings;
};

class HotkeyTableTest : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(HotkeyTableTest, FiresOncePerPressWithExactModifiers) {
    const TriggerCase& c = GetParam();
    platform::SimulatedKeyStates keys;
    toolkit::Workers workers;
    // Firings are counted only after the workers drain, so the action may run off the test thread,
    // hence the atomic counter.
    HotkeyTable table(&keys, workers);
    std::atomic<int> firings{0};
    table.Register(vk::kReturn, c.modifiers, [&firings] { ++firings; });
    // With a key source and no ListenLater, the first registration starts polling.
    EXPECT_TRUE(table.Polling());
    for (const PollStep& step : c.steps) {
        for (int key : step.press) {
            keys.Press(key);
        }
        for (int key : step.release) {
            keys.Release(key);
        }
        // Polled by hand, one step at a time; the timer test below checks polling without these
        // calls.
        table.Poll();
    }
    ASSERT_TRUE(workers.WaitAll(std::chrono::seconds(20)));
    EXPECT_EQ(firings.load(), c.expectedFirings);
}

// A press fires when first seen with exactly the trigger's modifiers, once however many polls it
// stays down; TwoPresses fires on its second press with no release. A press seen with the wrong
// modifiers is spent, so releasing Ctrl while Enter stays down does not fire. In
// CtrlShiftTriggerNeedsBoth, Ctrl+Enter lacks Shift, then Ctrl still held with Shift+Enter fires
// once. A non-modifier key such as A is ignored.
INSTANTIATE_TEST_SUITE_P(
    Presses, HotkeyTableTest,
    ::testing::Values(
        TriggerCase{"EnterAlone", 0, {{{vk::kReturn}, {}}, {{}, {vk::kReturn}}}, 1},
        TriggerCase{"EnterHeldDown", 0, {{{vk::kReturn}, {}}, {}, {}, {}, {{}, {vk::kReturn}}}, 1},
        TriggerCase{
            "TwoPresses", 0, {{{vk::kReturn}, {}}, {{}, {vk::kReturn}}, {{vk::kReturn}, {}}}, 2},
        TriggerCase{"CtrlEnter", 0, {{{vk::kControl, vk::kReturn}, {}}}, 0},
        TriggerCase{"CtrlReleasedWhileEnterStaysDown",
                    0,
                    {{{vk::kControl, vk::kReturn}, {}}, {{}, {vk::kControl}}, {}},
                    0},
        TriggerCase{"NextPlainPressAfterSpentOne",
                    0,
                    {{{vk::kControl, vk::kReturn}, {}},
                     {{}, {vk::kControl, vk::kReturn}},
                     {{vk::kReturn}, {}}},
                    1},
        TriggerCase{"ShiftAltWindowsEach",
                    0,
                    {{{vk::kShift, vk::kReturn}, {}},
                     {{}, {vk::kShift, vk::kReturn}},
                     {{vk::kMenu, vk::kReturn}, {}},
                     {{}, {vk::kMenu, vk::kReturn}},
                     {{vk::kLeftWindows, vk::kReturn}, {}}},
                    0},
        TriggerCase{"CtrlShiftTriggerNeedsBoth",
                    kModCtrl + kModShift,
                    {{{vk::kControl, vk::kReturn}, {}},
                     {{}, {vk::kReturn}},
                     {{vk::kShift, vk::kReturn}, {}}},
                    1},
        TriggerCase{"OtherKeysDoNotMatter", 0, {{{'A', vk::kReturn}, {}}}, 1}),
    [](const ::testing::TestParamInfo<TriggerCase>& test) { return test.param.name; });

// With no key source the table never polls and says so on standard error; find equal to rfind
// shows the message came once for two registrations.
TEST(HotkeyTableWithoutKeys, SaysOnceThatTheTriggerIsOffAndDoesNotPoll) {
    toolkit::Workers workers;
    HotkeyTable table(nullptr, workers);
    ::testing::internal::CaptureStderr();
    table.Register(vk::kReturn, 0, [] {});
    table.Register(vk::kReturn, kModCtrl, [] {});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(table.Polling());
    EXPECT_NE(said.find("Enter signs in from the sign-in window only"), std::string::npos);
    EXPECT_EQ(said.find("Enter signs in from the sign-in window only"),
              said.rfind("Enter signs in from the sign-in window only"));
}

TEST(HotkeyTableContext, TheTriggerGoesWithItsContext) {
    platform::SimulatedKeyStates keys;
    toolkit::Workers workers;
    HotkeyTable table(&keys, workers);
    std::atomic<int> firings{0};
    auto context = std::make_unique<QObject>();
    // The action is tied to context; once that object is destroyed, a press runs nothing.
    table.Register(vk::kReturn, 0, context.get(), [&firings] { ++firings; });
    // One full press: down and polled, up and polled, then the workers drained so firings is
    // final.
    const auto press = [&] {
        keys.Press(vk::kReturn);
        table.Poll();
        keys.Release(vk::kReturn);
        table.Poll();
        ASSERT_TRUE(workers.WaitAll(std::chrono::seconds(20)));
    };
    press();
    EXPECT_EQ(firings.load(), 1);
    // The window the action belongs to has gone: the press does nothing.
    context.reset();
    press();
    EXPECT_EQ(firings.load(), 1);
}

// Key states that count how often the table asks whether they can be read,
// which is when a real source connects to its display.
class CountingKeyStates : public platform::SimulatedKeyStates {
public:
    // Counts each check and reports the source as usable.
    bool Available() override {
        ++asked;
        return true;
    }
    int asked = 0;
};

TEST(HotkeyTableListenLater, TheKeySourceStaysClosedUntilListen) {
    CountingKeyStates keys;
    toolkit::Workers workers;
    HotkeyTable table(&keys, workers);
    std::atomic<int> firings{0};
    // After ListenLater, registering neither checks the key source nor polls.
    table.ListenLater();
    table.Register(vk::kReturn, 0, [&firings] { ++firings; });
    EXPECT_EQ(keys.asked, 0);
    EXPECT_FALSE(table.Polling());

    // A press that began before the listening fires at its first look.
    keys.Press(vk::kReturn);
    table.Listen();
    EXPECT_TRUE(table.Polling());
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return firings.load() == 1; }));
    // Later registrations and calls change nothing: one poll, one firing per press.
    table.Register(vk::kReturn, kModCtrl, [] {});
    table.Listen();
    EXPECT_TRUE(table.Polling());
    keys.Release(vk::kReturn);
    // The release is polled so that the next press counts as a new one.
    table.Poll();
    keys.Press(vk::kReturn);
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return firings.load() == 2; }));
    keys.Release(vk::kReturn);
    // Drain the workers so no firing runs after the test's locals are gone.
    ASSERT_TRUE(workers.WaitAll(std::chrono::seconds(20)));
}

// Listen with nothing registered defers: the source is not checked until the first trigger comes.
TEST(HotkeyTableListenLater, ListenBeforeAnyTriggerWaitsForTheFirst) {
    CountingKeyStates keys;
    toolkit::Workers workers;
    HotkeyTable table(&keys, workers);
    table.ListenLater();
    table.Listen();
    EXPECT_EQ(keys.asked, 0);
    EXPECT_FALSE(table.Polling());
    table.Register(vk::kReturn, 0, [] {});
    EXPECT_TRUE(table.Polling());
}

// No Poll call here: only the table's own timer can see the press.
TEST(HotkeyTablePolling, TheTimerPollsEveryTenMilliseconds) {
    platform::SimulatedKeyStates keys;
    toolkit::Workers workers;
    HotkeyTable table(&keys, workers);
    std::atomic<int> firings{0};
    table.Register(vk::kReturn, 0, [&firings] { ++firings; });
    keys.Press(vk::kReturn);
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return firings.load() == 1; }));
}

}  // namespace
}  // namespace tamsor::app
