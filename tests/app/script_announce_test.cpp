// What scripts hear on the bus when the tunnel falls or the user signs out: every
// change of State, PublicIp, Location, Line and Protocol comes as a
// PropertiesChanged, whether a watcher noticed the drop (the automatic reconnect,
// the kill-switch) or none watches at all.
#include <gtest/gtest.h>

#include <QTest>

#include "supervision/kill_switch_state.h"
#include "supervision/reconnect_rules.h"
#include "tests/app/script_fixture.h"

namespace tamsor::app {
namespace {

using std::chrono::milliseconds;

class ScriptAnnounceTest : public ScriptFixture {
protected:
    void SignInAndConnect() {
        SignIn("test", "test123");
        ConnectAndWaitForAddress();
        ASSERT_EQ(client->Announced(QStringLiteral("State")), QStringLiteral("connected"));
        ASSERT_TRUE(WaitUntilAnnounced(Ip()));
        client->changes.clear();
        client->states.clear();
    }
    // The address's PropertiesChanged follows its PublicIpChanged signal, and
    // may reach the client a moment after it.
    bool WaitUntilAnnounced(const std::string& ip) {
        return WaitUntil(
            [&] { return client->Announced(QStringLiteral("PublicIp")).toStdString() == ip; });
    }
    // The announced values agree with what a script reads now.
    void ExpectAnnouncedAsRead() {
        for (const char* name : {"State", "PublicIp", "Location", "Line", "Protocol"}) {
            const QString property = QString::fromLatin1(name);
            const QString announced = client->Announced(property);
            if (announced != QStringLiteral("<never>")) {
                EXPECT_EQ(announced, client->Property(property)) << name;
            }
        }
    }
};

TEST_F(ScriptAnnounceTest, ADropNobodyWatchesIsAnnouncedWithinASecond) {
    SignInAndConnect();
    remoteAccess().DropAll();
    clock.Advance(milliseconds(1000));
    ASSERT_TRUE(WaitUntil([&] {
        return client->Announced(QStringLiteral("State")) == QStringLiteral("disconnected");
    }));
    EXPECT_EQ(client->Announced(QStringLiteral("PublicIp")), QString());
    EXPECT_EQ(client->Announced(QStringLiteral("Location")), QString());
    ExpectAnnouncedAsRead();
    // The window shows the drop too, with no option watching.
    EXPECT_EQ(main().超级按钮_连接->Tag(), "连接");
    EXPECT_EQ(main().透明标签_连接状态->Text(), "检测到异常掉线，连接已断开");

    // A script's connect now dials again instead of being told the tunnel is up.
    EXPECT_EQ(ErrorOf(QStringLiteral("Disconnect")),
              QStringLiteral("org.tamsor.Client.Error.NotConnected"));
    client->shownIps.clear();
    ConnectAndWaitForAddress();
    EXPECT_EQ(remoteAccess().Dials().size(), 2u);
    EXPECT_EQ(client->states.back(), QStringLiteral("connected"));
    EXPECT_TRUE(WaitUntilAnnounced(Ip()));
}

TEST_F(ScriptAnnounceTest, TheAutomaticReconnectsDropIsAnnouncedAndSoIsItsRedial) {
    WriteSetting(service::kAutoReconnect, "yes");
    SignInAndConnect();
    ASSERT_EQ(main().时钟_掉线自动重连->Period(), supervision::kAutoReconnectPeriodMs);
    const QString before = client->shownIps.back().first;
    remoteAccess().DropAll();
    clock.Advance(milliseconds(supervision::kAutoReconnectPeriodMs));
    ASSERT_TRUE(WaitUntil([&] { return client->shownIps.size() == 2; }));
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(20)));
    EXPECT_EQ(remoteAccess().Dials().size(), 2u);
    EXPECT_EQ(client->states,
              (QStringList{QStringLiteral("disconnected"), QStringLiteral("connecting"),
                           QStringLiteral("connected")}));
    EXPECT_NE(QString::fromStdString(Ip()), before);
    EXPECT_TRUE(WaitUntilAnnounced(Ip()));
    ExpectAnnouncedAsRead();
}

TEST_F(ScriptAnnounceTest, TheKillSwitchsDropIsAnnouncedAtOnce) {
    WriteSetting(service::kKillSwitch, "yes");
    WriteSetting(service::kKillSwitchAdapter, "以太网");
    SignInAndConnect();
    ASSERT_EQ(main().killSwitchBox.Tag(), "yes");
    remoteAccess().DropAll();
    // Only the kill-switch's tick: the second's look has not come yet.
    Q_EMIT main().时钟_异常掉线禁用网卡->tick();
    ASSERT_TRUE(WaitUntil([&] { return !main().CuttingAfterDrop(); }));
    ASSERT_TRUE(WaitUntil([&] { return !client->changes.empty(); }));
    EXPECT_EQ(client->Announced(QStringLiteral("State")), QStringLiteral("disconnected"));
    EXPECT_EQ(client->Announced(QStringLiteral("PublicIp")), QString());
    EXPECT_EQ(client->Announced(QStringLiteral("Location")), QString());
    ExpectAnnouncedAsRead();
    // The address ended with the drop, not at some later connect.
    const std::vector<history::HistoryEntry> held = process->ipHistory.Newest();
    ASSERT_FALSE(held.empty());
    EXPECT_TRUE(held.front().heldUntil.has_value());
}

TEST_F(ScriptAnnounceTest, SignOutAndSignInAreAnnounced) {
    SignInAndConnect();
    main().透明标签_注销->pressed();
    windows->Confirm().超级按钮_确认->click();
    ASSERT_TRUE(WaitUntil([&] {
        return client->Announced(QStringLiteral("State")) == QStringLiteral("signed-out");
    }));
    // Each value's change may reach the client a moment after the state's.
    EXPECT_TRUE(WaitUntil([&] {
        for (const char* name : {"PublicIp", "Location", "Line", "Protocol"}) {
            if (!client->Announced(QString::fromLatin1(name)).isEmpty()) {
                return false;
            }
        }
        return true;
    }));
    ExpectAnnouncedAsRead();

    // The logout left the tunnel up; the window shows it again after the sign-in.
    SignIn("test", "test123");
    ASSERT_TRUE(WaitUntil(
        [&] { return client->Announced(QStringLiteral("State")) == QStringLiteral("connected"); }));
    EXPECT_TRUE(WaitUntilAnnounced(Ip()));
    EXPECT_TRUE(WaitUntil([&] {
        return client->Announced(QStringLiteral("Line")) ==
               QStringLiteral("default.lines.tamsor.example");
    }));
    ExpectAnnouncedAsRead();
}

TEST_F(ScriptAnnounceTest, AnotherProtocolIsAnnouncedWithinASecond) {
    SignIn("test", "test123");
    client->changes.clear();
    QTest::mouseClick(main().透明标签_SSTP, Qt::LeftButton);
    clock.Advance(milliseconds(1000));
    ASSERT_TRUE(WaitUntil([&] { return !client->changes.empty(); }));
    EXPECT_EQ(client->changes.back(),
              (QVariantMap{{QStringLiteral("Protocol"), QStringLiteral("SSTP")}}));
}

}  // namespace
}  // namespace tamsor::app
