// The program's control service on a private session bus, against the real main
// window with the simulated dialer: what a script's call does to the window and
// what the window tells scripts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/app/script_fixture.h"

namespace tamsor::app {
namespace {

using platform::SimulatedRemoteAccess;

using ScriptControlTest = ScriptFixture;

TEST_F(ScriptControlTest, ActionsAreRefusedUntilSomeoneHasSignedIn) {
    EXPECT_EQ(client->Property(QStringLiteral("State")), QStringLiteral("signed-out"));
    for (const char* method : {"SwitchIp", "Connect", "Disconnect"}) {
        EXPECT_EQ(ErrorOf(QString::fromLatin1(method)),
                  QStringLiteral("org.tamsor.Client.Error.NotSignedIn"))
            << method;
    }
    EXPECT_TRUE(remoteAccess().Dials().empty());

    SignIn("test", "test123");
    EXPECT_EQ(client->Property(QStringLiteral("State")), QStringLiteral("disconnected"));
    EXPECT_EQ(client->Property(QStringLiteral("Line")),
              QStringLiteral("default.lines.tamsor.example"));
    EXPECT_EQ(client->Property(QStringLiteral("Protocol")), QStringLiteral("PPTP"));
    EXPECT_EQ(client->Property(QStringLiteral("PublicIp")), QString());
    // Read-only, and nothing but the five.
    EXPECT_EQ(client
                  ->Call(QStringLiteral("Set"),
                         {QStringLiteral("org.tamsor.Client"), QStringLiteral("Line"),
                          QVariant::fromValue(QDBusVariant(QStringLiteral("x")))},
                         QStringLiteral("org.freedesktop.DBus.Properties"))
                  .errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"));
    EXPECT_EQ(ErrorOf(QStringLiteral("Reboot")),
              QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
}

// The call returns while the dial still waits, and the window dials exactly as
// after a click on its connect button. The script runs on a thread of its own,
// as another program would: the window thread is inside the dial's wait then.
TEST_F(ScriptControlTest, ConnectReturnsAtOnceAndTheWindowDialsAsTheButtonDoes) {
    SignIn("test", "test123");
    remoteAccess().SetHold(true);
    struct Seen {
        QString connect, state, labelWhileDialing, secondSwitch, secondConnect;
        size_t dialsWhileHeld = 0;
    } seen;
    std::atomic<bool> scriptDone{false};
    std::thread script([&] {
        const auto errorOf = [&](const QString& method) {
            const QDBusMessage reply = client->CallFromScriptThread(method);
            return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
        };
        seen.connect = errorOf(QStringLiteral("Connect"));
        tamsor::testing::WaitUntil([&] { return remoteAccess().Dials().size() == 1; });
        seen.state = client->Property(QStringLiteral("State"), true);
        seen.labelWhileDialing = QString::fromStdString(main().透明标签_当前IP->Text());
        // While it dials, a second action is refused, as a click would be held back.
        seen.secondSwitch = errorOf(QStringLiteral("SwitchIp"));
        seen.secondConnect = errorOf(QStringLiteral("Connect"));
        seen.dialsWhileHeld = remoteAccess().Dials().size();
        remoteAccess().SetHold(false);
        scriptDone = true;
    });
    const bool shown = WaitUntil([&] { return scriptDone && !client->shownIps.empty(); });
    script.join();
    ASSERT_TRUE(shown);
    EXPECT_EQ(seen.connect, QString());
    EXPECT_EQ(seen.state, QStringLiteral("connecting"));
    EXPECT_EQ(seen.labelWhileDialing, QStringLiteral("连接中..."));
    EXPECT_EQ(seen.secondSwitch, QStringLiteral("org.tamsor.Client.Error.Busy"));
    EXPECT_EQ(seen.secondConnect, QStringLiteral("org.tamsor.Client.Error.Busy"));
    EXPECT_EQ(seen.dialsWhileHeld, 1u);

    EXPECT_EQ(client->shownIps.back().first.toStdString(), Ip());
    EXPECT_EQ(client->shownIps.back().second.toStdString(), main().透明标签_归属地->Text());
    EXPECT_TRUE(IsAddress(Ip())) << Ip();
    EXPECT_EQ(main().超级按钮_连接->Tag(), "断开");
    EXPECT_EQ(main().透明标签_连接状态->Text(), "连接成功");
    EXPECT_EQ(remoteAccess().Dials().at(0).userName, "test");
    EXPECT_EQ(client->Property(QStringLiteral("State")), QStringLiteral("connected"));
    EXPECT_EQ(client->Property(QStringLiteral("PublicIp")).toStdString(), Ip());
    // The sign-in first, then the dial.
    EXPECT_EQ(client->states.join(QLatin1Char(',')).toStdString(),
              "disconnected,connecting,connected");
}

TEST_F(ScriptControlTest, SwitchGivesANewAddressAndDisconnectClearsIt) {
    SignIn("test", "test123");
    EXPECT_EQ(ErrorOf(QStringLiteral("Disconnect")),
              QStringLiteral("org.tamsor.Client.Error.NotConnected"));
    ConnectAndWaitForAddress();
    const QString first = client->shownIps.back().first;
    EXPECT_EQ(ErrorOf(QStringLiteral("Connect")),
              QStringLiteral("org.tamsor.Client.Error.AlreadyConnected"));

    EXPECT_EQ(ErrorOf(QStringLiteral("SwitchIp")), QString());
    ASSERT_TRUE(WaitUntil([&] { return client->shownIps.size() == 2; }));
    EXPECT_NE(client->shownIps.back().first, first);
    EXPECT_EQ(client->shownIps.back().first.toStdString(), Ip());
    EXPECT_EQ(remoteAccess().Dials().size(), 2u);

    // Another line and protocol picked meanwhile serve the next dial: the status
    // keeps telling what the tunnel up was dialled with.
    const std::string dialledLine = process->windowValues.chosenServer;
    process->windowValues.chosenServer = "next.lines.tamsor.example";
    process->windowValues.protocol = "SSTP";
    EXPECT_EQ(client->Property(QStringLiteral("Line")).toStdString(), dialledLine);
    EXPECT_EQ(client->Property(QStringLiteral("Protocol")), QStringLiteral("PPTP"));

    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(20)));
    EXPECT_EQ(ErrorOf(QStringLiteral("Disconnect")), QString());
    ASSERT_TRUE(WaitUntil([&] {
        return client->Property(QStringLiteral("State")) == QStringLiteral("disconnected");
    }));
    EXPECT_EQ(main().透明标签_连接状态->Text(), "已断开");
    EXPECT_EQ(Ip(), "- -");
    EXPECT_EQ(client->Property(QStringLiteral("PublicIp")), QString());
    EXPECT_TRUE(remoteAccess().Connections().empty());
    EXPECT_EQ(client->Property(QStringLiteral("Line")),
              QStringLiteral("next.lines.tamsor.example"));
    EXPECT_EQ(client->Property(QStringLiteral("Protocol")), QStringLiteral("SSTP"));
}

// A switch whose dial fails: the window shows the failure, and scripts hear
// that nothing is up instead of a new address.
TEST_F(ScriptControlTest, FailingSwitchEndsDisconnectedWithoutANewAddress) {
    SignIn("test", "test123");
    ConnectAndWaitForAddress();
    client->states.clear();
    remoteAccess().SetScript({{0, 0}, {0, SimulatedRemoteAccess::kErrorPortClosed}});

    EXPECT_EQ(ErrorOf(QStringLiteral("SwitchIp")), QString());
    ASSERT_TRUE(WaitUntil([&] { return client->states.contains(QStringLiteral("disconnected")); }));
    EXPECT_EQ(client->states.front(), QStringLiteral("connecting"));
    EXPECT_EQ(client->shownIps.size(), 1u);
    EXPECT_EQ(main().超级按钮_连接->Tag(), "连接");
    EXPECT_NE(main().透明标签_连接状态->Text().find("错误代码:"), std::string::npos)
        << main().透明标签_连接状态->Text();
}

}  // namespace
}  // namespace tamsor::app
