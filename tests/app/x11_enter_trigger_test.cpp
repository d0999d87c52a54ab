// The Enter trigger against the real keyboard of an X display, pressed by
// another process: through XInput 2 raw key events, and through the 10 ms poll
// that stands in where a display has no XInput 2. Runs where a display and
// xdotool are there (make test starts a virtual display).
#include <gtest/gtest.h>

#include <QtGlobal>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "app/hotkey_table.h"
#include "platform/system/x11_key_states.h"
#include "tests/support/wait.h"

namespace tamsor::app {
namespace {

int Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
}

// The display's key states without their change events, as on a server
// without XInput 2: the table has to poll.
class PollOnlyKeys : public platform::KeyStates {
public:
    explicit PollOnlyKeys(platform::KeyStates& inner) : inner_(inner) {}
    bool Available() override { return inner_.Available(); }
    void Read(std::array<bool, 256>& down) override { inner_.Read(down); }

private:
    platform::KeyStates& inner_;
};

struct TriggerPath {
    std::string name;
    bool events;
    // How a plain press is sent: the poll needs a press held ~25 ms to see it
    // surely; events see xdotool's default tap of a few milliseconds.
    std::string plainPress;
};

// Both paths in one test: presses are system-wide, so two tests pressing keys on
// one display at the same time (ctest -j) would see each other's presses.
class X11EnterTrigger : public ::testing::Test {
protected:
    // One connection for the suite, as the program holds one for its life.
    static void SetUpTestSuite() {
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            shared = std::make_unique<platform::X11KeyStates>();
        }
    }
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override {
        if (!shared || std::system("command -v xdotool >/dev/null") != 0) {
            GTEST_SKIP() << "needs a display and xdotool";
        }
        ASSERT_TRUE(shared->Available());
    }

    // Sends the keys from a worker while this thread serves the window events
    // (the watch's socket, the poll's timer); returns when xdotool has ended and
    // every trigger worker has finished.
    void Send(toolkit::Workers& workers, const std::string& arguments) {
        std::atomic<bool> sent{false};
        workers.Start([&] {
            Xdotool(arguments);
            sent = true;
        });
        ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return sent.load(); }));
        ASSERT_TRUE(workers.WaitAll(std::chrono::seconds(20)));
    }

    void CheckPath(const TriggerPath& path) {
        SCOPED_TRACE(path.name);
        platform::X11KeyStates& keys = *shared;
        PollOnlyKeys pollOnly(keys);
        toolkit::Workers workers;
        HotkeyTable table(path.events ? static_cast<platform::KeyStates*>(&keys) : &pollOnly,
                          workers);
        std::atomic<int> firings{0};
        table.Register(platform::vk::kReturn, 0, [&firings] { ++firings; });
        if (path.events) {
            // The display has XInput 2: no timer wakes the program while no key moves.
            ASSERT_TRUE(table.Watching());
            EXPECT_FALSE(table.Polling());
        } else {
            EXPECT_FALSE(table.Watching());
            EXPECT_TRUE(table.Polling());
        }

        Send(workers, path.plainPress);
        ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return firings.load() == 1; }));
        Send(workers, "keydown ctrl key --delay 50 Return keyup ctrl");
        EXPECT_EQ(firings.load(), 1);
        // Held down for a while, one press still fires once.
        Send(workers, "keydown Return sleep 0.3 keyup Return");
        ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return firings.load() == 2; }));
        // Ctrl released while Enter stays down: that press stays spent.
        Send(workers, "keydown ctrl keydown Return sleep 0.1 keyup ctrl sleep 0.1 keyup Return");
        EXPECT_EQ(firings.load(), 2);
    }

    static inline std::unique_ptr<platform::X11KeyStates> shared;
};

TEST_F(X11EnterTrigger, FiresOncePerPlainPressAndNotWithCtrl) {
    for (const TriggerPath& path : {TriggerPath{"RawKeyEvents", true, "key Return"},
                                    TriggerPath{"Poll", false, "key --delay 50 Return"}}) {
        CheckPath(path);
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace tamsor::app
