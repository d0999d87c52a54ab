#include "platform/system/x11_key_states.h"

#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace tamsor::platform {
namespace {

// Presses and releases keys on the X server through xdotool, a separate
// client, as another application's keyboard would.
bool Xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

class X11KeyStatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "xdotool is not installed";
        }
        ASSERT_TRUE(keys_.Available());
    }

    std::array<bool, 256> Read() {
        std::array<bool, 256> down{};
        keys_.Read(down);
        return down;
    }

    X11KeyStates keys_;
};

TEST(X11KeyStatesWithoutDisplayTest, IsUnavailableAndReadsAllUp) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    ::unsetenv("DISPLAY");
    // The display is opened at the first use, so it stays unset until then.
    X11KeyStates keys;
    const bool available = keys.Available();
    std::array<bool, 256> down;
    down.fill(true);
    keys.Read(down);
    if (display != nullptr) {
        ::setenv("DISPLAY", saved.c_str(), 1);
    }
    EXPECT_FALSE(available);
    EXPECT_EQ(std::count(down.begin(), down.end(), true), 0);
    // Once found missing it stays so: the trigger said it is off, and is.
    EXPECT_FALSE(keys.Available());
}

struct KeyCase {
    const char* keysym;  // as xdotool names it
    std::vector<int> virtualKeys;
    // xdotool holds the left modifier too when it presses a right one.
    std::vector<int> alsoHeldByXdotool = {};
};

TEST_F(X11KeyStatesTest, HeldKeysShowAsTheirVirtualKeys) {
    const KeyCase cases[] = {
        {"Return", {vk::kReturn}},
        {"Shift_L", {vk::kShift, 160}},
        {"Shift_R", {vk::kShift, 161}, {160}},
        {"Control_L", {vk::kControl, 162}},
        {"Control_R", {vk::kControl, 163}, {162}},
        {"Alt_R", {vk::kMenu, 165}, {164}},
        {"Alt_L", {vk::kMenu, 164}},
        {"Super_L", {vk::kLeftWindows}},
        {"a", {'A'}},
        {"z", {'Z'}},
        {"7", {'7'}},
        {"F5", {116}},
    };
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.keysym);
        ASSERT_TRUE(Xdotool({QStringLiteral("keydown"), key})) << c.keysym;
        const auto down = Read();
        ASSERT_TRUE(Xdotool({QStringLiteral("keyup"), key})) << c.keysym;

        std::vector<int> seen;
        for (int i = 0; i < 256; ++i) {
            const bool extra =
                std::count(c.alsoHeldByXdotool.begin(), c.alsoHeldByXdotool.end(), i) > 0;
            if (down[static_cast<size_t>(i)] && !extra) {
                seen.push_back(i);
            }
        }
        EXPECT_EQ(seen, c.virtualKeys) << c.keysym;
    }
    const auto after = Read();
    EXPECT_EQ(std::count(after.begin(), after.end(), true), 0);
}

// A watch takes the key states' connection; reads go on, on one of their own.
TEST_F(X11KeyStatesTest, AWatchAndLaterReadsBothSeeAHeldKey) {
    bool watchedDown = false;
    auto watch = keys_.Watch([&](const std::array<bool, 256>& down) {
        watchedDown = down[static_cast<size_t>(vk::kReturn)];
    });
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(Xdotool({QStringLiteral("keydown"), QStringLiteral("Return")}));
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return watchedDown; }));
    EXPECT_TRUE(Read()[static_cast<size_t>(vk::kReturn)]);
    ASSERT_TRUE(Xdotool({QStringLiteral("keyup"), QStringLiteral("Return")}));
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return !watchedDown; }));
    EXPECT_FALSE(Read()[static_cast<size_t>(vk::kReturn)]);
}

}  // namespace
}  // namespace tamsor::platform
