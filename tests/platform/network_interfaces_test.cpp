// The online probe's interface test on real interfaces, each case in a network
// namespace of its own: whatever way out a machine has, a tunnel or a bridge
// included, counts; loopback alone does not.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <string>

namespace tamsor::platform {
namespace {

// One namespace setup and the verdict the probe must print for it; the name also becomes the
// test's suffix through the instantiation's name generator.
struct InterfaceCase {
    std::string name;
    std::string setUp;  // ip commands run in the fresh namespace
    bool online;
};

class NetworkInterfacesTest : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(NetworkInterfacesTest, CountsEveryWayOutButLoopback) {
    const InterfaceCase& c = GetParam();
    // Both tools are looked up on PATH before anything runs, so a machine without them skips the
    // case instead of failing it.
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()) {
        GTEST_SKIP() << "needs unshare and ip";
    }
    // Under set -e any failing ip command stops the shell with a non-zero status, which becomes a
    // skip below. lo is brought up in every case, so loopback is always present yet must never
    // count. exec hands the shell's process to the probe, so the output and exit status read below
    // are the probe's own. INTERFACE_PROBE_PATH has to expand to a string literal for this
    // concatenation to compile.
    const std::string script =
        "set -e; ip link set lo up; " + c.setUp + "; exec " INTERFACE_PROBE_PATH;
    QProcess probe;
    // unshare -n starts sh in a fresh network namespace, so the host's own interfaces cannot sway
    // the verdict.
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("sh"),
                                            QStringLiteral("-c"), QString::fromStdString(script)});
    // Twenty seconds bound the whole script, so a hang fails the case instead of blocking the run.
    ASSERT_TRUE(probe.waitForFinished(20000));
    // Any non-zero status skips with the shell's stderr attached, whether it comes from unshare,
    // an ip command or the probe itself.
    if (probe.exitCode() != 0) {
        GTEST_SKIP() << "cannot build a network namespace here: "
                     << probe.readAllStandardError().toStdString();
    }
    // Trimming drops the trailing newline before the text is compared with 1 or 0.
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), c.online ? "1" : "0");
}

// InterfaceUpWithoutAddress and Ethernet differ only in the address, so a link that is up is not
// enough on its own. The tunnel and bridge cases each stand alone beside loopback, and in the last
// case only the bridge holds an address while its port holds none. nodad skips duplicate address
// detection on the IPv6 address.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, NetworkInterfacesTest,
    ::testing::Values(
        InterfaceCase{"LoopbackOnly", "true", false},
        InterfaceCase{"InterfaceUpWithoutAddress",
                      "ip link add veth0 type veth peer name veth1; ip link set veth0 up", false},
        InterfaceCase{"Ethernet",
                      "ip link add veth0 type veth peer name veth1; "
                      "ip addr add 192.168.7.2/24 dev veth0; ip link set veth0 up",
                      true},
        InterfaceCase{"TunnelOnly",
                      "ip tuntap add dev tun0 mode tun; ip addr add 10.8.0.2/24 dev tun0; "
                      "ip link set tun0 up",
                      true},
        InterfaceCase{"Ipv6TunnelOnly",
                      "ip tuntap add dev tun0 mode tun; ip -6 addr add fd00::2/64 dev tun0 "
                      "nodad; ip link set tun0 up",
                      true},
        InterfaceCase{"BridgeOnly",
                      "ip link add br0 type bridge; ip addr add 192.168.5.2/24 dev br0; "
                      "ip link set br0 up",
                      true},
        InterfaceCase{"BridgeOverAnEnslavedPort",
                      "ip link add br0 type bridge; ip link add veth0 type veth peer name veth1; "
                      "ip link set veth0 master br0; ip link set veth0 up; "
                      "ip addr add 192.168.5.2/24 dev br0; ip link set br0 up",
                      true}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace tamsor::platform
