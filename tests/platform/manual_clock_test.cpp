// The clock seam: timers and sleeps driven by hand, and the timer control on it.
#include <gtest/gtest.h>

#include <QObject>
#include <atomic>
#include <string>
#include <vector>

#include "platform/system/manual_clock.h"
#include "platform/toolkit/timer.h"
#include "platform/toolkit/window_thread.h"
#include "platform/toolkit/workers.h"
#include "tests/support/wait.h"

namespace tamsor::platform {
namespace {

using namespace std::chrono_literals;

// Advancing 2999 ms fires nothing. Going on to 15000 ms fires the one-shot at 3000 and the
// repeating timer at 5000, 10000 and 15000, each seeing Now() equal to its due time. A timer never
// started never fires, and only the repeating one stays active.
TEST(ManualClock, TimersFireAtTheirDueTimesInOrder) {
    ManualClock clock;
    std::vector<std::string> fired;
    auto every5 =
        clock.MakeTimer([&] { fired.push_back("5s@" + std::to_string(clock.Now().count())); });
    auto once3 =
        clock.MakeTimer([&] { fired.push_back("3s@" + std::to_string(clock.Now().count())); });
    auto stopped = clock.MakeTimer([&] { fired.push_back("never"); });
    every5->Start(5000ms, false);
    once3->Start(3000ms, true);
    clock.Advance(2999ms);
    EXPECT_TRUE(fired.empty());
    clock.Advance(12001ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"3s@3000", "5s@5000", "5s@10000", "5s@15000"}));
    EXPECT_FALSE(once3->IsActive());
    EXPECT_TRUE(every5->IsActive());
    EXPECT_EQ(clock.Now(), 15000ms);
    EXPECT_EQ(clock.ActiveTimers(), 1u);
}

// killer fires at 1000 and deletes victim; victim's action, due at 2000 within the same Advance,
// must not run.
TEST(ManualClock, ATimerStoppedOrDeletedByAnotherTimersActionDoesNotFire) {
    ManualClock clock;
    int late = 0;
    auto victim = clock.MakeTimer([&] { ++late; });
    auto killer = clock.MakeTimer([&] { victim.reset(); });
    killer->Start(1000ms, true);
    victim->Start(2000ms, true);
    clock.Advance(5000ms);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(victim, nullptr);
}

// Waiting for Sleepers() to reach 2 makes sure both workers sleep before time moves; 4999 ms wakes
// neither, one more wakes both with true. A sleeper woken by its stop returns false, so full stays
// 2.
TEST(ManualClock, ASleepingWorkerWakesWhenTimeHasPassedOrOnItsStop) {
    ManualClock clock;
    toolkit::Workers workers;
    std::atomic<int> woke{0};
    std::atomic<int> full{0};
    for (int i = 0; i < 2; ++i) {
        workers.Start([&] {
            full += clock.SleepFor(5000ms, toolkit::CurrentStopToken()) ? 1 : 0;
            ++woke;
        });
    }
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return clock.Sleepers() == 2; }));
    clock.Advance(4999ms);
    EXPECT_EQ(woke.load(), 0);
    clock.Advance(1ms);
    ASSERT_TRUE(workers.WaitAll(std::chrono::seconds(20)));
    EXPECT_EQ(full.load(), 2);

    toolkit::WorkerHandle stopped =
        workers.Start([&] { full += clock.SleepFor(5000ms, toolkit::CurrentStopToken()) ? 1 : 0; });
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return clock.Sleepers() == 1; }));
    stopped.StopAndJoin();
    EXPECT_EQ(full.load(), 2);
}

// The Timer counts time on the ManualClock. With a 5000 period, 14999 ms gives ticks at 5000 and
// 10000, and one more millisecond gives the third; SetPeriod(0) stops it for good.
TEST(ManualClock, TheTimerControlTicksOnItsClock) {
    ManualClock clock;
    QObject owner;
    toolkit::Timer timer(&owner, "时钟_掉线自动重连", clock);
    int ticks = 0;
    QObject::connect(&timer, &toolkit::Timer::tick, &owner, [&ticks] { ++ticks; });
    timer.SetPeriod(5000);
    EXPECT_EQ(timer.Period(), 5000);
    clock.Advance(14999ms);
    EXPECT_EQ(ticks, 2);
    clock.Advance(1ms);
    EXPECT_EQ(ticks, 3);
    timer.SetPeriod(0);
    EXPECT_FALSE(timer.IsRunning());
    clock.Advance(60000ms);
    EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace tamsor::platform
