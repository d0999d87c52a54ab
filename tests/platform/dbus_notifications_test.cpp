// The real DbusNotifications against a notification service on a private session
// bus (python-dbusmock's notification_daemon template, which records each call):
// what a notification carries, that each one replaces the one before, and a
// service that comes only after the program started.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

#include "platform/notifications/dbus_notifications.h"
#include "tests/support/child_process.h"
#include "tests/support/private_bus.h"
#include "tests/support/wait.h"

namespace tamsor::platform {
namespace {

using tamsor::testing::WaitUntil;

const QString kService = QStringLiteral("org.freedesktop.Notifications");

// One recorded Notify call: its eight arguments.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QVariantMap hints;
    int expiry = 0;
};

class DbusNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus_.Address().empty()) {
            GTEST_SKIP() << bus_.Problem().toStdString();
        }
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
            GTEST_SKIP() << "python3-dbusmock is not installed";
        }
        observer_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(bus_.Address()), QStringLiteral("notifications-observer")));
        ASSERT_TRUE(observer_->isConnected());
    }
    void TearDown() override {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(10000);
        }
        observer_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications-observer"));
    }

    // The desktop's notification service comes up on the bus.
    void StartServer() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QString::fromStdString(bus_.Address()));
        server_.setProcessEnvironment(environment);
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.setStandardErrorFile(QProcess::nullDevice());
        tamsor::testing::EndWithThisProgram(server_);
        server_.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                       QStringLiteral("--template"), QStringLiteral("notification_daemon")});
        ASSERT_TRUE(WaitUntil(
            [this] { return observer_->interface()->isServiceRegistered(kService).value(); }));
    }

    std::vector<NotifyCall> Calls() {
        const QDBusMessage reply = observer_->call(
            QDBusMessage::createMethodCall(
                kService, QStringLiteral("/org/freedesktop/Notifications"),
                QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"))
            << QStringLiteral("Notify"));
        std::vector<NotifyCall> calls;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ADD_FAILURE() << reply.errorMessage().toStdString();
            return calls;
        }
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            qulonglong time = 0;
            QVariantList args;
            list.beginStructure();
            list >> time;
            list.beginArray();
            while (!list.atEnd()) {
                QDBusVariant value;
                list >> value;
                args << value.variant();
            }
            list.endArray();
            list.endStructure();
            if (args.size() != 8) {
                ADD_FAILURE() << "Notify with " << args.size() << " arguments";
                continue;
            }
            calls.push_back({args[0].toString(), args[1].toUInt(), args[2].toString(),
                             args[3].toString(), args[4].toString(),
                             qdbus_cast<QVariantMap>(args[6].value<QDBusArgument>()),
                             args[7].toInt()});
        }
        list.endArray();
        return calls;
    }

    tamsor::testing::PrivateBus bus_;
    std::unique_ptr<QDBusConnection> observer_;
    QProcess server_;
};

TEST_F(DbusNotificationsTest, ShowsTheTextAndEachOneReplacesTheOneBefore) {
    StartServer();
    DbusNotifications notifications("tamsor", bus_.Address());
    notifications.Show("Tamsor", "检测到异常掉线，连接已断开");
    // Asked for before the first is answered: it waits for the id to replace
    // (the template answers the first call with 1).
    notifications.Show("Tamsor", "自动重连第1次失败，2秒后重试...");
    ASSERT_TRUE(WaitUntil([&] { return Calls().size() == 2; }));
    const NotifyCall first = Calls()[0];
    EXPECT_EQ(first.appName, QStringLiteral("Tamsor"));
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.icon, QStringLiteral("tamsor"));
    EXPECT_EQ(first.summary, QStringLiteral("Tamsor"));
    EXPECT_EQ(first.body, QStringLiteral("检测到异常掉线，连接已断开"));
    EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("tamsor"));
    EXPECT_EQ(first.expiry, -1);

    EXPECT_EQ(Calls()[1].replacesId, 1u);
    EXPECT_EQ(Calls()[1].body, QStringLiteral("自动重连第1次失败，2秒后重试..."));
}

// A body with outside text reaches the server as text, never as markup that
// would fetch a picture, make a link or change the font.
TEST_F(DbusNotificationsTest, MarkupInTheBodyArrivesEscaped) {
    StartServer();
    DbusNotifications notifications("tamsor", bus_.Address());
    notifications.Show("Tamsor", "新IP：203.0.113.7 <img src=\"file:///x\"/><a href='u'>a & b</a>");
    ASSERT_TRUE(WaitUntil([&] { return Calls().size() == 1; }));
    EXPECT_EQ(Calls()[0].body,
              QStringLiteral("新IP：203.0.113.7 &lt;img src=&quot;file:///x&quot;/&gt;&lt;a "
                             "href='u'&gt;a &amp; b&lt;/a&gt;"));
}

// A desktop whose notification service starts after the program (or restarts):
// what was shown meanwhile is lost, and the next one reaches the new service.
TEST_F(DbusNotificationsTest, AServiceThatComesLaterGetsTheNextNotification) {
    DbusNotifications notifications("tamsor", bus_.Address());
    notifications.Show("Tamsor", "检测到异常掉线，连接已断开");
    StartServer();
    notifications.Show("Tamsor", "检测到异常掉线，已禁止网卡：以太网 请恢复网卡后再连接");
    ASSERT_TRUE(WaitUntil([&] { return Calls().size() == 1; }));
    EXPECT_EQ(Calls()[0].body,
              QStringLiteral("检测到异常掉线，已禁止网卡：以太网 请恢复网卡后再连接"));
    EXPECT_EQ(Calls()[0].replacesId, 0u);
}

}  // namespace
}  // namespace tamsor::platform
