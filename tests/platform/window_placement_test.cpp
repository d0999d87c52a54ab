// Where windows open without a window manager (offscreen): in the middle of the
// pointer's screen, or over their owner; and the stock message window: Chinese
// buttons, the program's icon, over the window the user is looking at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "platform/toolkit/pictures.h"
#include "platform/toolkit/qt_message_boxes.h"
#include "platform/toolkit/translations.h"
#include "platform/toolkit/window.h"

namespace tamsor::toolkit {
namespace {

// Centre of the primary screen's area left free of panels, the point an ownerless window is
// expected to centre on.
QPoint ScreenCentre() {
    return QGuiApplication::primaryScreen()->availableGeometry().center();
}

TEST(WindowPlacementTest, AWindowWithoutOwnerOpensInTheMiddleOfTheScreen) {
    Window window("Lone", QSize(349, 455));
    window.Load();
    // The tolerance allows for halving odd sizes: 349 / 2 = 174.5 cannot land on a whole pixel.
    EXPECT_LE((window.frameGeometry().center() - ScreenCentre()).manhattanLength(), 2);
    // Moved by the user, hidden and shown again, it stays where it was left.
    window.move(10, 20);
    window.SetVisible(false);
    window.SetVisible(true);
    // Re-showing does not re-centre a window that has no owner.
    EXPECT_EQ(window.pos(), QPoint(10, 20));
}

TEST(WindowPlacementTest, AnOwnedWindowOpensOverItsOwnerEveryTime) {
    Window owner("Owner", QSize(500, 400));
    owner.Load();
    owner.move(30, 40);
    Window owned("Owned", QSize(240, 209));
    owned.SetOwner(&owner);
    owned.Load();
    EXPECT_LE((owned.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
              2);
    owned.SetVisible(false);
    owner.move(200, 100);
    // With the default placement each show re-centres over the owner, here after the owner moved
    // from (30, 40) to (200, 100).
    owned.SetVisible(true);
    EXPECT_LE((owned.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
              2);
}

TEST(WindowPlacementTest, AWindowPlacedOverItsOwnerOnceStaysWhereTheUserLeftIt) {
    Window owner("Owner", QSize(500, 400));
    owner.Load();
    owner.move(30, 40);
    Window owned("Owned", QSize(240, 209));
    // FirstShow centres over the owner on the first show only.
    owned.SetOwner(&owner, Window::OwnerPlacement::FirstShow);
    owned.Load();
    EXPECT_LE((owned.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
              2);
    owned.move(300, 250);
    owned.SetVisible(false);
    owner.move(200, 100);
    owned.SetVisible(true);
    EXPECT_EQ(owned.pos(), QPoint(300, 250));
    owned.SetVisible(false);
    owned.Load();
    // Load on an already created window shows it without placing it again.
    EXPECT_EQ(owned.pos(), QPoint(300, 250));
}

TEST(MessageWindowTest, ReadsChineseCarriesTheIconAndSitsOverTheActiveWindow) {
    // Without the installed translation the buttons would keep their untranslated text.
    ASSERT_TRUE(InstallToolkitTranslation());
    Window owner("Owner", QSize(500, 400));
    owner.Load();
    owner.move(60, 50);
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));

    QString okText;
    QImage icon;
    QPoint centre;
    // Show blocks in the box's modal loop, so the box is inspected by a zero-delay timer that
    // fires inside that loop and accepts it so Show can return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        okText = box->button(QMessageBox::Ok)->text();
        icon = box->windowIcon().pixmap(32).toImage();
        centre = box->frameGeometry().center();
        box->accept();
    });
    platform::QtMessageBoxes().Show("Tamsor", "程序已经在运行", platform::MessageIcon::Error);

    // The ampersand that marks the keyboard shortcut is removed before comparing.
    EXPECT_EQ(okText.remove(QLatin1Char('&')), QStringLiteral("确定"));
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon, LoadIcon().pixmap(32).toImage());
    // A looser tolerance than for windows, since this compares a frame centre with the owner's
    // frame centre, as measured by Qt.
    EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 4);
}

}  // namespace
}  // namespace tamsor::toolkit
