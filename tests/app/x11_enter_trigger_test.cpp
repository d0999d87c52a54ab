// The Enter trigger against the real keyboard state of an X display, pressed by
// another process. Runs where a display and xdotool are there (make test starts
// a virtual display).
#include <gtest/gtest.h>

#include <QtGlobal>
#include <atomic>
#include <cstdlib>

#include "app/hotkey_table.h"
#include "platform/system/x11_key_states.h"
#include "tests/support/wait.h"

namespace tamsor::app {
namespace {

int Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
}

TEST(X11EnterTrigger, FiresOncePerPlainPressAndNotWithCtrl) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") ||
        std::system("command -v xdotool >/dev/null") != 0) {
        GTEST_SKIP() << "needs a display and xdotool";
    }
    platform::X11KeyStates keys;
    ASSERT_TRUE(keys.Available());
    toolkit::Workers workers;
    HotkeyTable table(&keys, workers);
    std::atomic<int> firings{0};
    table.Register(platform::vk::kReturn, 0, [&firings] { ++firings; });

    // The key is held ~25 ms, long enough for the 10 ms poll to see it; the
    // xdotool call blocks the window thread, so the poll runs while it waits.
    std::atomic<bool> sent{false};
    workers.Start([&] {
        Xdotool("key --delay 50 Return");
        sent = true;
    });
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return sent.load() && firings.load() == 1; }));

    sent = false;
    workers.Start([&] {
        Xdotool("keydown ctrl key --delay 50 Return keyup ctrl");
        sent = true;
    });
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return sent.load(); }));
    // Any firing would have started a worker while the keys were down.
    ASSERT_TRUE(workers.WaitAll(std::chrono::seconds(20)));
    EXPECT_EQ(firings.load(), 1);
}

}  // namespace
}  // namespace tamsor::app
