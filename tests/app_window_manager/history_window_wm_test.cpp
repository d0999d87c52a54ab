// The IP history window under a real window manager (openbox on a private Xvfb):
// opened from the main window's pill, moved to a place of the user's, then
// minimised and restored from the taskbar, hidden and shown, closed and opened
// again. Each time it comes back normal, where the user put it, at its size, with
// its rows and the search the user typed.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include "tests/app/app_fixture.h"
#include "tests/window_manager/window_manager_session.h"

namespace tamsor::app {
namespace {

using tamsor::testing::WindowManagerSession;

class HistoryWindowUnderAWindowManagerTest : public AppFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "no X display with a window manager";
        }
        AppFixture::SetUp();
        std::int64_t at = 1'700'000'000;
        for (const char* ip : {"198.51.100.1", "203.0.113.2", "198.51.100.3"}) {
            history::HistoryEntry entry;
            entry.ip = ip;
            entry.location = "广东省深圳市 电信";
            entry.shownAt = at += 600;
            process->ipHistory.Record(entry);
        }
        StartSignedIn();
    }

    HistoryWindow& history() { return windows->History(); }
    WId Id() { return history().winId(); }
    QRect Placed() { return WindowManagerSession::PlacedGeometry(Id()); }
    bool Normal() { return WindowManagerSession::WmState(Id()) == QStringLiteral("Normal"); }

    void ClickThePill() {
        QTest::mouseClick(windows->Main().透明标签_IP记录, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Normal(); }))
            << WindowManagerSession::WmState(Id()).toStdString();
    }

    // Moves the window as the user moves it with the window manager's own
    // means (xdotool asks openbox, as a pager or a keyboard move would).
    void MoveTo(QPoint place) {
        WindowManagerSession::Run("xdotool",
                                  {QStringLiteral("windowmove"), QString::number(Id()),
                                   QString::number(place.x()), QString::number(place.y())});
    }

    // Normal, active, where `place` says and as large as ever, with the search
    // and what it lists.
    void ExpectAsTheUserLeftIt(const QRect& place, const std::string& when) {
        EXPECT_TRUE(WaitUntil([&] { return Normal() && Placed() == place; }))
            << when << ": " << WindowManagerSession::WmState(Id()).toStdString() << " at "
            << Placed().x() << "," << Placed().y() << " " << Placed().width() << "x"
            << Placed().height() << ", not " << place.x() << "," << place.y();
        EXPECT_EQ(place.size(), HistoryWindow::kSize) << when;
        // Qt hears of the window manager's state a moment after the window manager
        // has set it.
        EXPECT_TRUE(WaitUntil([&] { return !history().IsMinimised(); })) << when;
        EXPECT_TRUE(WaitUntil([&] {
            return WindowManagerSession::ActiveWindow() == QString::number(Id());
        })) << when;
        EXPECT_EQ(history().编辑框_搜索->Text(), "198.51") << when;
        ASSERT_EQ(history().超级列表框_IP记录->RowCount(), 2) << when;
        EXPECT_EQ(history().超级列表框_IP记录->ReadCell(0, history::kColumnIp), "198.51.100.3")
            << when;
        EXPECT_EQ(history().透明标签_记录数->Text(), "2 / 3 条") << when;
    }

    void MinimiseThroughTheWindowManager() {
        WindowManagerSession::Run("xdotool",
                                  {QStringLiteral("windowminimize"), QString::number(Id())});
        ASSERT_TRUE(WaitUntil(
            [&] { return WindowManagerSession::WmState(Id()) == QStringLiteral("Iconic"); }));
    }
};

TEST_F(HistoryWindowUnderAWindowManagerTest, ComesBackNormalWhereTheUserLeftIt) {
    ClickThePill();
    QTest::keyClicks(history().编辑框_搜索, QStringLiteral("198.51"));
    const QPoint moved = Placed().topLeft() + QPoint(-150, 90);
    MoveTo(moved);
    ASSERT_TRUE(WaitUntil([&] { return Placed().topLeft() == moved && history().pos() == moved; }))
        << Placed().x() << "," << Placed().y();
    const QRect place = Placed();
    ExpectAsTheUserLeftIt(place, "moved");

    MinimiseThroughTheWindowManager();
    ASSERT_TRUE(WindowManagerSession::RestoreFromTheTaskbar(Id()));
    ExpectAsTheUserLeftIt(place, "restored from the taskbar");

    history().SetVisible(false);
    ASSERT_TRUE(WaitUntil([&] { return WindowManagerSession::Withdrawn(Id()); }));
    history().SetVisible(true);
    ExpectAsTheUserLeftIt(place, "hidden and shown");

    QTest::mouseClick(history().透明标签_关闭, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return WindowManagerSession::Withdrawn(Id()); }));
    ClickThePill();
    ExpectAsTheUserLeftIt(place, "closed and opened again");

    // The pill clicked while the window sits minimised in the taskbar.
    MinimiseThroughTheWindowManager();
    ClickThePill();
    ExpectAsTheUserLeftIt(place, "opened from the taskbar's minimised state");

    // Minimised, restored, closed and opened: once more the path that once came
    // back iconic.
    MinimiseThroughTheWindowManager();
    ASSERT_TRUE(WindowManagerSession::RestoreFromTheTaskbar(Id()));
    QTest::mouseClick(history().透明标签_关闭, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return WindowManagerSession::Withdrawn(Id()); }));
    ClickThePill();
    ExpectAsTheUserLeftIt(place, "minimised, restored, closed and opened");
}

}  // namespace
}  // namespace tamsor::app
