// Worker lifetimes: a worker's owner stops and joins it before what it uses goes,
// the window thread can join a worker that waits for it, a control is never
// touched once it has gone, and nothing is left running.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/window.h"
#include "platform/toolkit/window_thread.h"
#include "platform/toolkit/workers.h"
#include "tests/support/wait.h"

namespace tamsor::toolkit {
namespace {

using tamsor::testing::WaitUntil;

// A worker that waits for the window thread while the window thread joins it:
// the join ends because the worker's wait ends on its stop, and the call it
// waited for never runs. Table: a plain call, and a read of a control.
struct BlockedCase {
    std::string name;
    bool read;
};

class WorkerBlockedOnTheWindowThread : public ::testing::TestWithParam<BlockedCase> {};

TEST_P(WorkerBlockedOnTheWindowThread, IsJoinedWithoutServingEvents) {
    Window window("W", {100, 100});
    auto label = new TransparentLabel(&window, "label", {0, 0, 10, 10}, "text");
    Workers workers;
    std::atomic<bool> asked{false};
    std::atomic<bool> ran{false};
    std::string read = "unset";
    WorkerHandle handle = workers.Start([&] {
        asked = true;
        if (GetParam().read) {
            read = label->Text();
        } else {
            CallOnWindowThread([&] { ran = true; });
        }
    });
    while (!asked.load()) {
        std::this_thread::yield();
    }
    // No event is served here: the call can only end through the stop.
    handle.StopAndJoin();
    EXPECT_FALSE(handle.Running());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.load());
    if (GetParam().read) {
        EXPECT_EQ(read, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, WorkerBlockedOnTheWindowThread,
                         ::testing::Values(BlockedCase{"Call", false}, BlockedCase{"Read", true}),
                         [](const auto& test) { return test.param.name; });

TEST(WorkerLifetime, DestroyingWorkersJoinsAWorkerThatWaitsForTheWindowThread) {
    std::atomic<bool> returned{false};
    {
        Workers workers;
        std::atomic<bool> asked{false};
        workers.Start([&] {
            asked = true;
            CallOnWindowThread([] {});
            returned = true;
        });
        while (!asked.load()) {
            std::this_thread::yield();
        }
    }
    // Joined in the destructor, not detached: the body has returned by now.
    EXPECT_TRUE(returned.load());
}

TEST(WorkerLifetime, AStoppedWorkersReadReturnsAtOnceWithoutAsking) {
    Window window("W", {100, 100});
    TransparentLabel label(&window, "label", {0, 0, 10, 10}, "text");
    Workers workers;
    std::string read = "unset";
    WorkerHandle handle = workers.Start([&] {
        while (!CurrentStopToken().stop_requested()) {
            std::this_thread::yield();
        }
        read = label.Text();
    });
    // Joined with no event served: the read cannot have been answered.
    handle.StopAndJoin();
    EXPECT_EQ(read, "");
}

TEST(WorkerLifetime, AWriteQueuedForAControlThatHasGoneIsDropped) {
    auto window = std::make_unique<Window>("W", QSize{100, 100});
    auto label = new TransparentLabel(window.get(), "label", {0, 0, 10, 10}, "before");
    std::atomic<int> applied{0};
    Workers workers;
    std::atomic<bool> queued{false};
    // Not stopped: the write is queued, then its control goes before it lands
    // (no event is served until then).
    workers.Start([&] {
        label->SetText("late");
        ApplyWrite(label, [&applied] { ++applied; });
        queued = true;
    });
    while (!queued.load()) {
        std::this_thread::yield();
    }
    window.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.load(), 0);
}

TEST(WorkerLifetime, WaitAllOnTheWindowThreadServesTheWorkersCalls) {
    Workers workers;
    std::atomic<int> calls{0};
    for (int i = 0; i < 4; ++i) {
        workers.Start([&] {
            for (int j = 0; j < 25; ++j) {
                CallOnWindowThread([&] { ++calls; });
            }
        });
    }
    EXPECT_TRUE(workers.WaitAll(std::chrono::seconds(20)));
    EXPECT_EQ(calls.load(), 100);
    EXPECT_EQ(workers.RunningCount(), 0u);
}

TEST(WorkerLifetime, WaitAllGivesUpAtItsBoundAndTheWorkerStillEndsOnItsStop) {
    Workers workers;
    std::atomic<bool> returned{false};
    workers.Start([&] {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait(lock, CurrentStopToken(), [] { return false; });
        returned = true;
    });
    EXPECT_FALSE(workers.WaitAll(std::chrono::milliseconds(30)));
    workers.StopAndJoinAll();
    EXPECT_TRUE(returned.load());
}

TEST(WorkerLifetime, TheSlotIsReplacedAndStoppedFromTwoThreadsAtOnce) {
    Workers workers;
    WorkerSlot slot;
    std::atomic<bool> go{true};
    // One thread keeps putting new workers in the slot while this one stops
    // whatever the slot holds, as the Enter trigger and the close control do.
    std::thread starter([&] {
        for (int i = 0; i < 200 && go; ++i) {
            slot = workers.Start([] {
                std::mutex mutex;
                std::condition_variable_any never;
                std::unique_lock lock(mutex);
                never.wait(lock, CurrentStopToken(), [] { return false; });
            });
        }
    });
    for (int i = 0; i < 200; ++i) {
        slot.RequestStop();
    }
    starter.join();
    slot.RequestStop();
    EXPECT_TRUE(slot.StopRequested());
    workers.StopAndJoinAll();
    EXPECT_FALSE(slot.Running());
}

}  // namespace
}  // namespace tamsor::toolkit
