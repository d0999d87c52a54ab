// The main of every test executable: a QApplication on the window thread (the
// test's own thread), then the tests.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // Test listing at build time runs without CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
