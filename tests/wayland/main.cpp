// The main of the Wayland session tests: a private weston session (see
// weston_session.h) for the life of the program, and the program's windows in
// it through Qt's wayland platform plugin, with XWayland's display set too, as
// on a desktop. Without weston or Xvfb every test skips and says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

#include "tests/wayland/wayland_session.h"
#include "tests/wayland/weston_session.h"

namespace tamsor::testing {
namespace {
WestonSession* session = nullptr;
bool up = false;
}  // namespace
WestonSession& TheSession() {
    return *session;
}
bool SessionUp() {
    return up;
}
}  // namespace tamsor::testing

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    }
    tamsor::testing::WestonSession session;
    tamsor::testing::session = &session;
    tamsor::testing::up = !listing && session.Start();
    if (tamsor::testing::up) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        qputenv("WAYLAND_DISPLAY", session.Socket().toUtf8());
        qputenv("XDG_RUNTIME_DIR", session.RuntimeDir().toUtf8());
        qputenv("DISPLAY", session.XWaylandDisplay().toUtf8());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
