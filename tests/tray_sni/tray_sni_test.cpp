// The tray icon on a StatusNotifierItem host (a fake watcher on a private session
// bus), driven over the bus as the desktop's panel drives it: Activate (one
// click) hides and shows the window, and the menu, walked and clicked over
// com.canonical.dbusmenu, shows, hides and asks to exit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <map>

#include "app/tray_icon.h"
#include "app/tray_texts.h"
#include "platform/toolkit/text.h"
#include "tests/support/wait.h"
#include "tests/tray_sni/private_session_bus.h"

namespace tamsor::app {
namespace {

using tamsor::testing::WaitUntil;

// Runs gdbus on the session bus while this program's events flow (the item it
// calls lives here); its standard output.
QString Gdbus(const QStringList& arguments) {
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                QStringList{QStringLiteral("call"), QStringLiteral("--session")} + arguments);
    EXPECT_TRUE(WaitUntil([&] { return gdbus.state() == QProcess::NotRunning; }))
        << arguments.join(QLatin1Char(' ')).toStdString();
    const QString error = QString::fromUtf8(gdbus.readAllStandardError());
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return QString::fromUtf8(gdbus.readAllStandardOutput());
}

class TrayOnAStatusNotifierHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "needs an X display, dbus-daemon, gdbus and python3-dbusmock";
        }
        owner.Load();
        tray.SetExitRequest([this] { ++exitRequests; });
        tray.Install(owner);
        // The icon registers with the watcher under its bus connection's name.
        ASSERT_TRUE(WaitUntil([this] {
            const QString calls =
                Gdbus({QStringLiteral("--dest"), QStringLiteral("org.kde.StatusNotifierWatcher"),
                       QStringLiteral("--object-path"), QStringLiteral("/StatusNotifierWatcher"),
                       QStringLiteral("--method"),
                       QStringLiteral("org.freedesktop.DBus.Mock.GetMethodCalls"),
                       QStringLiteral("RegisterStatusNotifierItem")});
            // The newest: each icon has a bus connection of its own.
            QRegularExpressionMatchIterator names =
                QRegularExpression(QStringLiteral("<'([^']+)'>")).globalMatch(calls);
            while (names.hasNext()) {
                item = names.next().captured(1);
            }
            return !item.isEmpty();
        }));
    }
    void TearDown() override { tray.Remove(); }

    QString CallItem(const QString& path, const QString& method,
                     const QStringList& arguments = {}) {
        return Gdbus(QStringList{QStringLiteral("--dest"), item, QStringLiteral("--object-path"),
                                 path, QStringLiteral("--method"), method, QStringLiteral("--")} +
                     arguments);
    }
    QString ItemProperty(const QString& name) {
        return CallItem(QStringLiteral("/StatusNotifierItem"),
                        QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                        {QStringLiteral("org.kde.StatusNotifierItem"), name});
    }
    void Activate() {
        CallItem(QStringLiteral("/StatusNotifierItem"),
                 QStringLiteral("org.kde.StatusNotifierItem.Activate"),
                 {QStringLiteral("0"), QStringLiteral("0")});
    }

    // The menu's entries as the host reads them: label to id.
    std::map<std::string, QString> MenuEntries(const QString& menuPath) {
        const QString layout =
            CallItem(menuPath, QStringLiteral("com.canonical.dbusmenu.GetLayout"),
                     {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("[]")});
        std::map<std::string, QString> entries;
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("\\((\\d+), \\{[^}]*'label': <'([^']*)'>"))
                .globalMatch(layout);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            entries[toolkit::FromQt(match.captured(2))] = match.captured(1);
        }
        return entries;
    }
    void Click(const QString& menuPath, const QString& id) {
        CallItem(menuPath, QStringLiteral("com.canonical.dbusmenu.Event"),
                 {id, QStringLiteral("clicked"), QStringLiteral("<int32 0>"), QStringLiteral("0")});
    }

    toolkit::Window owner{"TrayOwner", {240, 160}};
    TrayIcon tray;
    QString item;
    int exitRequests = 0;
};

TEST_F(TrayOnAStatusNotifierHost, ActivateHidesAndShowsTheWindow) {
    // The tray counts as there: hiding goes into it, not to the taskbar.
    EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    Activate();
    ASSERT_TRUE(WaitUntil([&] { return !owner.isVisible(); }));
    Activate();
    ASSERT_TRUE(WaitUntil([&] { return owner.isVisible(); }));
    EXPECT_FALSE(owner.isMinimized());

    tray.HideOwner();
    EXPECT_FALSE(owner.isVisible());
    Activate();
    ASSERT_TRUE(WaitUntil([&] { return owner.isVisible(); }));
    EXPECT_FALSE(owner.isMinimized());
    EXPECT_EQ(exitRequests, 0);
}

TEST_F(TrayOnAStatusNotifierHost, TheMenuOverTheBusShowsHidesAndAsksToExit) {
    const QString menuProperty = ItemProperty(QStringLiteral("Menu"));
    const QRegularExpressionMatch path =
        QRegularExpression(QStringLiteral("objectpath '([^']+)'")).match(menuProperty);
    ASSERT_TRUE(path.hasMatch()) << menuProperty.toStdString();
    const QString menu = path.captured(1);
    ASSERT_NE(menu, QStringLiteral("/NO_DBUSMENU"));

    std::map<std::string, QString> entries = MenuEntries(menu);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(entries.count(tray_texts::kHideMainWindow), 1u);
    ASSERT_EQ(entries.count(tray_texts::kExit), 1u);

    Click(menu, entries[tray_texts::kHideMainWindow]);
    ASSERT_TRUE(WaitUntil([&] { return !owner.isVisible(); }));
    entries = MenuEntries(menu);
    ASSERT_EQ(entries.count(tray_texts::kShowMainWindow), 1u);
    Click(menu, entries[tray_texts::kShowMainWindow]);
    ASSERT_TRUE(WaitUntil([&] { return owner.isVisible(); }));

    Click(menu, entries[tray_texts::kExit]);
    EXPECT_TRUE(WaitUntil([&] { return exitRequests == 1; }));
    EXPECT_TRUE(owner.isVisible());
}

// The host reads the tunnel's state from the item: its tip, and a new picture
// (the item's pixmaps) for each state.
TEST_F(TrayOnAStatusNotifierHost, TheHostSeesTheTipAndThePictureOfTheTunnel) {
    const QString before = ItemProperty(QStringLiteral("IconPixmap"));
    const std::string tip = "Tamsor - 已连接 203.0.113.7";
    tray.ShowTunnel("tray_connected", tip);
    ASSERT_TRUE(WaitUntil(
        [&] { return ItemProperty(QStringLiteral("ToolTip")).contains(toolkit::ToQt(tip)); }));
    const QString connected = ItemProperty(QStringLiteral("IconPixmap"));
    EXPECT_NE(connected, before);
    tray.ShowTunnel("tray_cut_off", "Tamsor - 已断网，网卡已禁用");
    ASSERT_TRUE(WaitUntil([&] {
        return ItemProperty(QStringLiteral("ToolTip")).contains(QStringLiteral("已断网"));
    }));
    EXPECT_NE(ItemProperty(QStringLiteral("IconPixmap")), connected);
}

}  // namespace
}  // namespace tamsor::app

// Its own main: the bus and the tray host must be there before the toolkit first
// asks for a tray, which it does once per process. Without a display (and while
// CTest lists the tests) it runs offscreen, where the tests skip.
int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        listing = listing || std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0;
    }
    tamsor::testing::PrivateSessionBus bus;
    if (!listing && !qEnvironmentVariableIsEmpty("DISPLAY") &&
        bus.Start(TRAY_SNI_WATCHER_TEMPLATE)) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
