// The program itself in the Wayland session, as a desktop starts it: with
// WAYLAND_DISPLAY and XWayland's DISPLAY both set it runs natively and leaves
// the X11 keyboard closed (XWayland never sees the keys typed into its own
// window); asked for XWayland (QT_QPA_PLATFORM=xcb) it runs there and reads the
// X11 keyboard as on X11.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "app/login_window.h"
#include "tests/support/wait.h"
#include "tests/wayland/wayland_session.h"

namespace tamsor::app {
namespace {

using tamsor::testing::TheSession;

struct SessionCase {
    const char* name;
    const char* platform;  // QT_QPA_PLATFORM, empty for Qt's own choice
    bool x11Keyboard;
};

class ProgramInSessionTest : public ::testing::TestWithParam<SessionCase> {
protected:
    void SetUp() override {
        if (!tamsor::testing::SessionUp()) {
            GTEST_SKIP() << "no Wayland session: " << TheSession().Missing().toStdString();
        }
        ASSERT_TRUE(home_.isValid());
        TheSession().ParkThePointer();
    }
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished();
        }
    }

    QTemporaryDir home_;
    QProcess program_;
};

TEST_P(ProgramInSessionTest, TheSignInWindowMapsAndTheKeyboardSourceFitsThePlatform) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), TheSession().Socket());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), TheSession().RuntimeDir());
    env.insert(QStringLiteral("DISPLAY"), TheSession().XWaylandDisplay());
    if (*GetParam().platform != '\0') {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(GetParam().platform));
    } else {
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("TMPDIR"), home_.path());
    env.insert(QStringLiteral("TAMSOR_INSTANCE_SCOPE"), home_.path());
    env.insert(QStringLiteral("TAMSOR_DIALER"), QStringLiteral("simulated"));
    env.insert(QStringLiteral("TAMSOR_ADAPTERS"), QStringLiteral("simulated"));
    env.insert(QStringLiteral("TAMSOR_MESSAGE_BOXES"), QStringLiteral("stderr"));
    // Nothing answers here: the program starts offline.
    env.insert(QStringLiteral("TAMSOR_ONLINE_PROBE_URL"), QStringLiteral("http://127.0.0.1:9/"));
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::SeparateChannels);
    program_.start(QStringLiteral(TAMSOR_PATH), {});
    ASSERT_TRUE(program_.waitForStarted());

    QRect drawn;
    EXPECT_TRUE(tamsor::testing::WaitUntil([&] {
        drawn = TheSession().Drawn();
        return drawn.size() == LoginWindow::kSize;
    })) << drawn.width()
        << "x" << drawn.height();
    // Once the window is on the screen, the key source has been opened or not.
    QString said;
    const QString noKeyboard = QStringLiteral("no system-wide keyboard");
    tamsor::testing::WaitUntil(
        [&] {
            said += QString::fromUtf8(program_.readAllStandardError());
            return said.contains(noKeyboard);
        },
        std::chrono::seconds(3));
    EXPECT_EQ(said.contains(noKeyboard), !GetParam().x11Keyboard) << said.toStdString();
    EXPECT_EQ(program_.state(), QProcess::Running) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Platforms, ProgramInSessionTest,
                         ::testing::Values(SessionCase{"NativeWayland", "", false},
                                           SessionCase{"ThroughXWayland", "xcb", true}),
                         [](const ::testing::TestParamInfo<SessionCase>& test) {
                             return test.param.name;
                         });

}  // namespace
}  // namespace tamsor::app
