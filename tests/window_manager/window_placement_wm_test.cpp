// Where windows open under a window manager: the sign-in and main windows in the
// middle of the screen, the confirm window over its owner, as the window
// manager reports them.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/toolkit/window.h"
#include "tests/support/wait.h"
#include "tests/window_manager/window_manager_session.h"

namespace tamsor::toolkit {
namespace {

using tamsor::testing::WaitUntil;
using tamsor::testing::WindowManagerSession;

QRect PlacedGeometry(const QWidget& window) {
    return WindowManagerSession::PlacedGeometry(window.winId());
}

bool CentredOn(const QWidget& window, QPoint centre) {
    return (PlacedGeometry(window).center() - centre).manhattanLength() <= 4;
}

class WindowPlacementUnderAWindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "no X display with a window manager";
        }
    }
};

TEST_F(WindowPlacementUnderAWindowManagerTest, OwnerlessInTheMiddleOwnedOverTheOwner) {
    // The pointer's screen is the only one: 1280 x 800.
    WindowManagerSession::Run(
        "xdotool", {QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("700")});
    Window main("Main", QSize(929, 604));
    main.Load();
    EXPECT_TRUE(WaitUntil([&] { return CentredOn(main, QPoint(640, 400)); }))
        << PlacedGeometry(main).x() << "," << PlacedGeometry(main).y();

    Window confirm("Confirm", QSize(240, 209));
    confirm.SetOwner(&main);
    confirm.Load();
    EXPECT_TRUE(WaitUntil([&] { return CentredOn(confirm, PlacedGeometry(main).center()); }))
        << PlacedGeometry(confirm).x() << "," << PlacedGeometry(confirm).y();
}

}  // namespace
}  // namespace tamsor::toolkit
