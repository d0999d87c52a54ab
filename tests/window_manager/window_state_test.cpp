// A window shown again after the user minimised it and restored it through the
// window manager comes back normal and raised, never iconic.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include "platform/toolkit/window.h"
#include "tests/support/wait.h"
#include "tests/window_manager/window_manager_session.h"

namespace tamsor::toolkit {
namespace {

using tamsor::testing::WaitUntil;
using tamsor::testing::WindowManagerSession;

class WindowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "no X display with a window manager";
        }
        window.Load();
        ASSERT_TRUE(WaitUntil([&] { return WmState() == QStringLiteral("Normal"); }))
            << WindowManagerSession::Output("xprop", {QStringLiteral("-id"), Id()}).toStdString();
        // Qt asks for the activation only once it has seen the window mapped; one
        // that reaches the window manager after the minimise below would undo it.
        ASSERT_TRUE(WaitUntil([&] { return window.isActiveWindow() && ActiveWindow() == Id(); }));
    }

    QString Id() const { return QString::number(window.winId()); }
    QString WmState() const { return WindowManagerSession::WmState(window.winId()); }
    static QString ActiveWindow() { return WindowManagerSession::ActiveWindow(); }

    // The user's minimise mark, then a restore from the taskbar.
    void MinimiseAndRestoreThroughTheWindowManager() {
        window.SetMinimised(true);
        ASSERT_TRUE(WaitUntil([&] { return WmState() == QStringLiteral("Iconic"); }));
        ASSERT_TRUE(WindowManagerSession::RestoreFromTheTaskbar(window.winId()));
    }

    Window window{"TestWindow", QSize(300, 200)};
};

TEST_F(WindowStateTest, HiddenAndShownAfterARestoreComesBackNormalAndActive) {
    MinimiseAndRestoreThroughTheWindowManager();
    for (int round = 0; round < 2; ++round) {
        window.SetVisible(false);
        ASSERT_TRUE(WaitUntil(
            [&] { return WmState().isEmpty() || WmState() == QStringLiteral("Withdrawn"); }));
        window.SetVisible(true);
        ASSERT_TRUE(WaitUntil(
            [&] { return !WmState().isEmpty() && WmState() != QStringLiteral("Withdrawn"); }));
        EXPECT_EQ(WmState(), QStringLiteral("Normal")) << "round " << round;
        EXPECT_FALSE(window.IsMinimised());
        EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == Id(); })) << "round " << round;
    }
}

TEST_F(WindowStateTest, LoadingAHiddenWindowAgainShowsItNormal) {
    MinimiseAndRestoreThroughTheWindowManager();
    window.SetVisible(false);
    ASSERT_TRUE(
        WaitUntil([&] { return WmState().isEmpty() || WmState() == QStringLiteral("Withdrawn"); }));
    window.Load();
    ASSERT_TRUE(WaitUntil(
        [&] { return !WmState().isEmpty() && WmState() != QStringLiteral("Withdrawn"); }));
    EXPECT_EQ(WmState(), QStringLiteral("Normal"));
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == Id(); }));
}

}  // namespace
}  // namespace tamsor::toolkit
