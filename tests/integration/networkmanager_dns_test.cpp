// Name queries while the tunnel is up, against the real daemon managing DNS as on
// a desktop without a local resolver: it writes the namespace's resolv.conf, and
// while Tamsor's tunnel is up that file names the tunnel's server alone, so no
// query can go to the LAN's server beside the tunnel.
#include <QFile>

#include "tests/integration/networkmanager_fixture.h"

namespace tamsor::nmtest {
namespace {

// The server the base connection brings, and the one the test plug-in's tunnel reports.
const std::vector<std::string> kLanServer{"10.99.0.1"};
const std::vector<std::string> kTunnelServer{"10.200.0.1"};

class NetworkManagerDnsTest : public NetworkManagerDialerTest {
protected:
    std::vector<std::string> Protocols() const override { return {"pptp"}; }
    void Configure(NetworkManagerSandbox& sandbox) override { sandbox.WriteResolvConf(); }

    std::string ResolvConf() {
        QFile file(QString::fromStdString(sandbox_->ResolvConfPath()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    std::vector<std::string> NameServers() {
        std::vector<std::string> servers;
        const QString text = QString::fromStdString(ResolvConf());
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QStringList words = line.simplified().split(QLatin1Char(' '));
            if (words.size() == 2 && words[0] == QStringLiteral("nameserver")) {
                servers.push_back(words[1].toStdString());
            }
        }
        return servers;
    }
};

TEST_F(NetworkManagerDnsTest, WhileConnectedTheTunnelsServerIsTheOnlyOne) {
    ASSERT_TRUE(WaitUntil([&] { return NameServers() == kLanServer; }))
        << "the daemon never wrote the LAN's server: the case shows nothing\n"
        << ResolvConf();

    Progress progress;
    const ConnectionHandle handle = DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress);
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(WaitUntil([&] { return NameServers() == kTunnelServer; })) << ResolvConf();

    dialer_->HangUp(handle);
    EXPECT_TRUE(WaitUntil([&] { return NameServers() == kLanServer; })) << ResolvConf();
}

}  // namespace
}  // namespace tamsor::nmtest
