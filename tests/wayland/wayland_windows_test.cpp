// The program's windows in a native Wayland session (weston, driven by real
// pointer and key input through its X11 back end): they map where the
// compositor puts them, follow a drag by their title area or title text, come
// back from minimised when the program shows them, and Enter typed into the
// sign-in window signs in once per press, with XWayland's display set beside.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "tests/app/app_fixture.h"
#include "tests/wayland/wayland_session.h"

namespace tamsor::app {
namespace {

using tamsor::testing::TheSession;

QString Number(int value) {
    return QString::number(value);
}

// Counts the input events that reach one window, to know the program has seen them.
class InputSeen : public QObject {
public:
    explicit InputSeen(QWidget* window) {
        qApp->installEventFilter(this);
        window_ = window;
    }
    ~InputSeen() override { qApp->removeEventFilter(this); }
    int presses = 0;
    int enterRepeats = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) {
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress && widget->window() == window_) {
            ++presses;
        }
        // A held key repeats in whichever window has the focus by then.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat() &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
            ++enterRepeats;
        }
        return false;
    }

private:
    QWidget* window_;
};

class WaylandWindowsTest : public AppFixture {
protected:
    void SetUp() override {
        if (!tamsor::testing::SessionUp()) {
            GTEST_SKIP() << "no Wayland session: " << TheSession().Missing().toStdString();
        }
        ASSERT_TRUE(QGuiApplication::platformName().startsWith(QStringLiteral("wayland")));
        AppFixture::SetUp();
        // As the program's platform is made on Wayland: no system-wide keyboard.
        process->platform.keyStates.reset();
        TheSession().ParkThePointer();
    }

    // Waits until the session shows exactly one window of `size`, and says where.
    QRect Shown(QSize size) {
        QRect drawn;
        const bool seen = WaitUntil([&] {
            drawn = TheSession().Drawn();
            return drawn.size() == size;
        });
        EXPECT_TRUE(seen) << "drawn: " << drawn.x() << "," << drawn.y() << " " << drawn.width()
                          << "x" << drawn.height();
        return drawn;
    }

    // Presses the left button at `at` (in the session), moves it by `by` in
    // steps and lets go, as a user drags.
    void Drag(QWidget* window, QPoint at, QPoint by) {
        InputSeen seen(window);
        TheSession().Xdotool({QStringLiteral("mousemove"), Number(at.x()), Number(at.y()),
                              QStringLiteral("mousedown"), QStringLiteral("1")});
        // The program starts the system move from its press; the pointer moves after.
        ASSERT_TRUE(WaitUntil([&] { return seen.presses > 0; }));
        QCoreApplication::processEvents();
        constexpr int kSteps = 10;
        for (int step = 1; step <= kSteps; ++step) {
            const QPoint now = at + by * step / kSteps;
            TheSession().Xdotool({QStringLiteral("mousemove"), Number(now.x()), Number(now.y())});
            QCoreApplication::processEvents();
        }
        TheSession().Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        TheSession().ParkThePointer();
    }

    void ExpectMovedBy(QSize size, QRect before, QPoint by) {
        QRect after;
        const QPoint expected = before.topLeft() + by;
        EXPECT_TRUE(WaitUntil([&] {
            after = TheSession().Drawn();
            return after.size() == size && (after.topLeft() - expected).manhattanLength() <= 2;
        })) << "from "
            << before.x() << "," << before.y() << " to " << after.x() << "," << after.y()
            << ", expected " << expected.x() << "," << expected.y();
    }

    void Key(const QStringList& keys) {
        QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")};
        TheSession().Xdotool(args + keys);
    }
};

TEST_F(WaylandWindowsTest, TheSignInWindowMapsAndFollowsADragByItsTitleArea) {
    windows->Start();
    const QRect before = Shown(LoginWindow::kSize);
    const QPoint by(-180, 120);
    Drag(&windows->login, before.topLeft() + QPoint(150, 20), by);
    ExpectMovedBy(LoginWindow::kSize, before, by);
}

TEST_F(WaylandWindowsTest, TheMainWindowFollowsADragByItsTitleText) {
    StartSignedIn();
    const QRect before = Shown(MainWindow::kSize);
    const QRect title = windows->Main().透明标签_窗口标题->geometry();
    const QPoint by(150, 90);
    Drag(&windows->Main(), before.topLeft() + title.center(), by);
    ExpectMovedBy(MainWindow::kSize, before, by);
}

TEST_F(WaylandWindowsTest, AMinimisedMainWindowComesBackWhenTheProgramShowsIt) {
    StartSignedIn();
    const QRect shown = Shown(MainWindow::kSize);
    // The window's own minimise control, clicked as the user clicks it.
    const QPoint control = shown.topLeft() + windows->Main().透明标签_最小化->geometry().center();
    TheSession().Xdotool({QStringLiteral("mousemove"), Number(control.x()), Number(control.y()),
                          QStringLiteral("click"), QStringLiteral("1")});
    TheSession().ParkThePointer();
    EXPECT_TRUE(WaitUntil([] { return TheSession().Drawn().isEmpty(); }))
        << "the minimised window is still on the screen";
    // What the tray and the sign-in trigger do to bring it back.
    windows->Main().SetVisible(true);
    Shown(MainWindow::kSize);
    // And once more, through the minimised state itself.
    windows->Main().SetMinimised(true);
    EXPECT_TRUE(WaitUntil([] { return TheSession().Drawn().isEmpty(); }));
    windows->Main().SetMinimised(false);
    Shown(MainWindow::kSize);
}

TEST_F(WaylandWindowsTest, EnterInTheSignInWindowSignsInOncePerPressAndNotWithAModifier) {
    windows->Start();
    Shown(LoginWindow::kSize);
    windows->login.编辑框_帐号->SetText("test");
    // A refused password keeps the window, and its keyboard focus, for the repeats.
    windows->login.编辑框_密码->SetText("not-the-password");
    // The typing goes where the user clicked: the account box.
    const QRect shown = TheSession().Drawn();
    const QPoint box = shown.topLeft() + windows->login.编辑框_帐号->geometry().center();
    TheSession().Xdotool({QStringLiteral("mousemove"), Number(box.x()), Number(box.y()),
                          QStringLiteral("click"), QStringLiteral("1")});
    TheSession().ParkThePointer();
    ASSERT_TRUE(WaitUntil([&] { return windows->login.编辑框_帐号->hasFocus(); }));

    InputSeen seen(&windows->login);
    // With a modifier held, Enter is no trigger.
    TheSession().Xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("key"),
                          QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("Return"),
                          QStringLiteral("keyup"), QStringLiteral("ctrl")});
    // Enter held until it repeats: one sign-in for the one press.
    TheSession().Xdotool({QStringLiteral("keydown"), QStringLiteral("Return")});
    const bool repeated = WaitUntil([&] { return seen.enterRepeats >= 2; });
    TheSession().Xdotool({QStringLiteral("keyup"), QStringLiteral("Return")});
    EXPECT_TRUE(repeated) << "the held key never repeated";
    ASSERT_TRUE(WaitUntil([&] { return SignInRequests() >= 1; }));
    ASSERT_TRUE(WaitUntil([&] { return !process->signInThreadSlot.Running(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(SignInRequests(), 1u);
}

}  // namespace
}  // namespace tamsor::app
