// Work a window holds back until it is first on the screen: after its first
// drawing, or after a bound when it is never drawn.
#include <gtest/gtest.h>

#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/toolkit/window.h"
#include "tests/support/wait.h"

namespace tamsor::toolkit {
namespace {

using testing::WaitUntil;

// Writes "paint" to a log at each paint event of the watched window.
class PaintLog : public QObject {
public:
    PaintLog(QWidget* window, std::vector<std::string>& log) : log_(log) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            log_.push_back("paint");
        }
        return false;
    }

private:
    std::vector<std::string>& log_;
};

bool Contains(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

TEST(AfterFirstPaintTest, WorkRunsOnceTheWindowHasBeenDrawn) {
    Window window("Painted", QSize(200, 100));
    std::vector<std::string> log;
    PaintLog paints(&window, log);
    window.AfterFirstPaint([&] { log.push_back("first"); });
    window.AfterFirstPaint([&] { log.push_back("second"); });
    window.Load();
    EXPECT_TRUE(log.empty()) << "nothing runs before the window is drawn";

    ASSERT_TRUE(WaitUntil([&] { return Contains(log, "second"); }));
    const std::vector<std::string> drawn{"paint", "first", "second"};
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3), drawn);

    // Asked for after the first drawing, the work runs on the next turn.
    window.AfterFirstPaint([&] { log.push_back("later"); });
    EXPECT_FALSE(Contains(log, "later"));
    ASSERT_TRUE(WaitUntil([&] { return Contains(log, "later"); }));
    // Each piece runs once: the bound for an undrawn window, once past, runs
    // nothing again.
    bool boundPassed = false;
    QTimer::singleShot(Window::kFirstPaintBound * 2, [&] { boundPassed = true; });
    ASSERT_TRUE(WaitUntil([&] { return boundPassed; }));
    EXPECT_EQ(std::count(log.begin(), log.end(), "first"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "second"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "later"), 1);
}

TEST(AfterFirstPaintTest, AWindowNeverDrawnRunsTheWorkAfterTheBound) {
    // Never shown, as a window on another workspace is never drawn.
    Window window("Undrawn", QSize(200, 100));
    int runs = 0;
    window.AfterFirstPaint([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(WaitUntil([&] { return runs == 1; }));
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace tamsor::toolkit
