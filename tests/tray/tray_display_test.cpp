// The tray icon on a real X display with a real tray host (trayer), clicked by
// another process (xdotool): double clicks hide and show, single clicks do
// nothing and the right button opens the icon's menu; with the tray gone a
// hidden window comes back and hiding minimises; a new tray gets the icon back.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QScreen>
#include <cstdlib>

#include "app/tray_icon.h"
#include "tests/support/wait.h"

extern char** environ;

namespace tamsor::app {
namespace {

using tamsor::testing::WaitUntil;

bool Has(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A tray host at the screen's top right, ended with the test.
class TrayHost {
public:
    bool Start() {
        const char* argv[] = {"trayer", "--edge",  "top", "--align",  "right", "--widthtype",
                              "pixel",  "--width", "200", "--height", "32",    nullptr};
        return posix_spawnp(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) ==
               0;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }
    ~TrayHost() { Stop(); }

private:
    pid_t pid_ = 0;
};

void ClickIcon(const TrayIcon& tray, const std::string& clicks) {
    const QPoint centre = tray.IconGeometry().center();
    const std::string command = "xdotool mousemove " + std::to_string(centre.x()) + " " +
                                std::to_string(centre.y()) + " " + clicks + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The icon has been taken into the tray host's strip at the screen's top right.
bool IconInTray(const TrayIcon& tray) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect strip(screen.right() - 200, screen.top(), 201, 32);
    const QRect icon = tray.IconGeometry();
    return icon.width() > 0 && strip.contains(icon);
}

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

bool TrayThere() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TEST(TrayOnADisplay, DoubleClicksFlipTheWindowAndTheIconFollowsTheTray) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !Has("trayer") ||
        !Has("xdotool")) {
        GTEST_SKIP() << "needs an X display, trayer and xdotool";
    }
    if (TrayThere()) {
        GTEST_SKIP() << "the display has a tray of its own; this test brings its own";
    }
    TrayHost host;
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(WaitUntil(TrayThere));

    toolkit::Window owner("TrayOwner", {240, 160});
    owner.Load();
    TrayIcon tray;
    tray.Install(owner);
    ASSERT_TRUE(WaitUntil([&] { return IconInTray(tray); })) << Describe(tray.IconGeometry());

    ClickIcon(tray, "click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitUntil([&] { return !owner.isVisible(); }));
    ClickIcon(tray, "click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitUntil([&] { return owner.isVisible(); }));
    // A single click does nothing and the right button opens the icon's menu;
    // with the menu closed, a double click hides the window.
    ClickIcon(tray, "click 1 sleep 0.6 click 3");
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == &tray.Menu(); }));
    EXPECT_TRUE(owner.isVisible());
    tray.Menu().hide();
    ClickIcon(tray, "click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitUntil([&] { return !owner.isVisible(); }));
    ClickIcon(tray, "click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitUntil([&] { return owner.isVisible(); }));

    tray.HideOwner();
    ASSERT_TRUE(WaitUntil([&] { return !owner.isVisible(); }));
    host.Stop();
    // The hidden window comes back once the icon sees that the tray is gone.
    ASSERT_TRUE(WaitUntil([&] { return owner.isVisible(); }));
    tray.HideOwner();
    EXPECT_TRUE(owner.isVisible());
    EXPECT_TRUE(owner.isMinimized());
    owner.SetMinimised(false);

    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(WaitUntil(TrayThere));
    ASSERT_TRUE(WaitUntil([&] { return IconInTray(tray); })) << Describe(tray.IconGeometry());
    ClickIcon(tray, "click --repeat 2 --delay 80 1");
    EXPECT_TRUE(WaitUntil([&] { return !owner.isVisible(); })) << "no icon on the new tray";
    tray.Remove();
}

}  // namespace
}  // namespace tamsor::app

// Its own main: these windows need the display's platform. Without a display (and
// while CTest lists the tests) it runs offscreen, where the test skips.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
