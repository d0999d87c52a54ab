// A drag where the window system has no move of its own (offscreen, an X server
// without a window manager): the window follows the pointer by itself, from its
// bare background and from its title text, and the title text does not act as
// a pressed label meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/window.h"

namespace tamsor::toolkit {
namespace {

void Send(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    const QPointF local = widget->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

struct DragCase {
    const char* name;
    bool byTitleText;
};

class WindowDragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(WindowDragTest, TheWindowFollowsThePointerByItself) {
    Window window("Dragged", QSize(400, 300));
    auto* title = new TransparentLabel(&window, "Title", {40, 8, 120, 24}, "Title");
    window.DragBy(title);
    int titlePresses = 0;
    QObject::connect(title, &TransparentLabel::pressed, [&] { ++titlePresses; });
    window.Load();
    window.move(100, 80);
    QWidget* target = GetParam().byTitleText ? static_cast<QWidget*>(title) : &window;
    const QPoint start = window.mapToGlobal(QPoint(GetParam().byTitleText ? 60 : 250, 20));

    Send(target, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    Send(target, QEvent::MouseMove, start + QPoint(30, 15), Qt::NoButton, Qt::LeftButton);
    Send(target, QEvent::MouseMove, start + QPoint(70, 45), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(window.pos(), QPoint(170, 125));
    Send(target, QEvent::MouseButtonRelease, start + QPoint(70, 45), Qt::LeftButton, Qt::NoButton);
    // Let go, the pointer moves on alone.
    Send(target, QEvent::MouseMove, start + QPoint(200, 200), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.pos(), QPoint(170, 125));
    EXPECT_EQ(titlePresses, 0);
}

INSTANTIATE_TEST_SUITE_P(Places, WindowDragTest,
                         ::testing::Values(DragCase{"TitleArea", false},
                                           DragCase{"TitleText", true}),
                         [](const ::testing::TestParamInfo<DragCase>& test) {
                             return test.param.name;
                         });

TEST(WindowDragRightButtonTest, TheRightButtonDragsNothingAndTheTextStaysALabel) {
    Window window("Dragged", QSize(400, 300));
    auto* title = new TransparentLabel(&window, "Title", {40, 8, 120, 24}, "Title");
    window.DragBy(title);
    window.Load();
    window.move(100, 80);
    const QPoint start = window.mapToGlobal(QPoint(60, 20));
    Send(title, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
    Send(title, QEvent::MouseMove, start + QPoint(50, 50), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(window.pos(), QPoint(100, 80));
}

}  // namespace
}  // namespace tamsor::toolkit
