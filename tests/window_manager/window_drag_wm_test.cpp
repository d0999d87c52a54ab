// A drag under a window manager (openbox on X11): pressed on the window's bare
// background or on its title text and moved, the window follows the pointer
// through the window manager's own move, and the title text never acts as a
// pressed label.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/window.h"
#include "tests/support/wait.h"
#include "tests/window_manager/window_manager_session.h"

namespace tamsor::toolkit {
namespace {

using tamsor::testing::WaitUntil;
using tamsor::testing::WindowManagerSession;

// Counts the presses that reach the window and its title text.
struct PressesSeen : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::MouseButtonPress ? 1 : 0;
        return false;
    }
};

struct DragCase {
    const char* name;
    bool byTitleText;
};

class WindowDragUnderAWindowManagerTest : public ::testing::TestWithParam<DragCase> {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "no X display with a window manager";
        }
    }
};

TEST_P(WindowDragUnderAWindowManagerTest, TheWindowFollowsThePointer) {
    Window window("Dragged", QSize(400, 300));
    auto* title = new TransparentLabel(&window, "Title", {40, 8, 120, 24}, "Title");
    window.DragBy(title);
    int titlePresses = 0;
    QObject::connect(title, &TransparentLabel::pressed, [&] { ++titlePresses; });
    PressesSeen presses;
    window.installEventFilter(&presses);
    title->installEventFilter(&presses);
    window.Load();
    const WId id = window.winId();
    ASSERT_TRUE(
        WaitUntil([&] { return WindowManagerSession::WmState(id) == QStringLiteral("Normal"); }));
    const QRect before = WindowManagerSession::PlacedGeometry(id);
    const QPoint at =
        before.topLeft() + (GetParam().byTitleText ? QPoint(60, 20) : QPoint(250, 20));
    const QPoint by(-120, 90);
    const auto number = [](int v) { return QString::number(v); };
    WindowManagerSession::Run("xdotool",
                              {QStringLiteral("mousemove"), number(at.x()), number(at.y()),
                               QStringLiteral("mousedown"), QStringLiteral("1")});
    // The move starts from the program's answer to the press.
    ASSERT_TRUE(WaitUntil([&] { return presses.count > 0; }));
    QCoreApplication::processEvents();
    for (int step = 1; step <= 10; ++step) {
        const QPoint now = at + by * step / 10;
        WindowManagerSession::Run("xdotool",
                                  {QStringLiteral("mousemove"), number(now.x()), number(now.y())});
        QCoreApplication::processEvents();
    }
    WindowManagerSession::Run("xdotool", {QStringLiteral("mouseup"), QStringLiteral("1")});
    const QPoint expected = before.topLeft() + by;
    EXPECT_TRUE(WaitUntil([&] {
        return (WindowManagerSession::PlacedGeometry(id).topLeft() - expected).manhattanLength() <=
               2;
    })) << WindowManagerSession::PlacedGeometry(id).x()
        << "," << WindowManagerSession::PlacedGeometry(id).y() << ", expected " << expected.x()
        << "," << expected.y();
    EXPECT_EQ(titlePresses, 0);
}

INSTANTIATE_TEST_SUITE_P(Places, WindowDragUnderAWindowManagerTest,
                         ::testing::Values(DragCase{"TitleArea", false},
                                           DragCase{"TitleText", true}),
                         [](const ::testing::TestParamInfo<DragCase>& test) {
                             return test.param.name;
                         });

}  // namespace
}  // namespace tamsor::toolkit
