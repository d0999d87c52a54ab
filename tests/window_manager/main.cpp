// The main of the window-manager tests: a private virtual display with a real
// window manager (openbox), and the program's windows on it through the X11
// platform plugin, so that minimising, restoring and placing go through a
// window manager as on a desktop. Without Xvfb or openbox every test skips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <cstring>

#include "tests/window_manager/window_manager_session.h"

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    }
    tamsor::testing::WindowManagerSession session;
    if (!listing && session.Start()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", session.Display().toUtf8());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
