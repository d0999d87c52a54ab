// The caret of the sign-in window's boxes rests, shown, after 10 s without
// input, and blinks again at the next key or click.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

int FlashTime() {
    return QGuiApplication::styleHints()->cursorFlashTime();
}

class CaretBlinkTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        windows->Start();
        // The window's own activation and focus changes are input of a kind:
        // they land before the clock starts to count.
        QCoreApplication::processEvents();
        blinking = FlashTime();
        ASSERT_GT(blinking, 0);
    }
    LoginWindow& login() { return windows->login; }
    // The account box as the window draws it (a transparent box grabbed on its
    // own leaves its caret out).
    QImage AccountBox() { return login().grab(login().编辑框_帐号->geometry()).toImage(); }

    int blinking = 0;
};

TEST_F(CaretBlinkTest, RestsAfterTenQuietSecondsAndBlinksAgainAtAKeyOrAClick) {
    clock.Advance(seconds(10) - milliseconds(1));
    EXPECT_EQ(FlashTime(), blinking);
    clock.Advance(milliseconds(1));
    EXPECT_EQ(FlashTime(), 0);

    // The key wakes the caret and still types.
    QTest::keyClick(login().编辑框_帐号, Qt::Key_T);
    EXPECT_EQ(FlashTime(), blinking);
    EXPECT_EQ(login().编辑框_帐号->Text(), "t");

    // The quiet spell counts from the last input.
    clock.Advance(seconds(6));
    QTest::keyClick(login().编辑框_帐号, Qt::Key_E);
    clock.Advance(seconds(6));
    EXPECT_EQ(FlashTime(), blinking);
    clock.Advance(seconds(4));
    EXPECT_EQ(FlashTime(), 0);

    QTest::mouseClick(login().编辑框_密码, Qt::LeftButton);
    EXPECT_EQ(FlashTime(), blinking);
    clock.Advance(seconds(10));
    EXPECT_EQ(FlashTime(), 0);
    EXPECT_EQ(login().编辑框_帐号->Text(), "te");
}

TEST_F(CaretBlinkTest, TheRestingCaretStaysDrawn) {
    login().activateWindow();
    login().编辑框_帐号->setFocus();
    ASSERT_TRUE(WaitUntil([this] { return login().编辑框_帐号->hasFocus(); }));
    QTest::keyClicks(login().编辑框_帐号, QStringLiteral("test"));
    clock.Advance(seconds(10));
    ASSERT_EQ(FlashTime(), 0);
    const QImage resting = AccountBox();

    // The same box without the caret: the focus elsewhere.
    login().编辑框_密码->setFocus();
    ASSERT_TRUE(WaitUntil([this] { return login().编辑框_密码->hasFocus(); }));
    EXPECT_NE(AccountBox(), resting);
}

TEST_F(CaretBlinkTest, TheProgramsEndLeavesTheCaretBlinking) {
    clock.Advance(seconds(10));
    ASSERT_EQ(FlashTime(), 0);
    windows.reset();
    EXPECT_EQ(FlashTime(), blinking);
}

}  // namespace
}  // namespace tamsor::app
