// The kernel back end for real: veth pairs made inside the test's own network
// namespace, switched through the back end and checked with the kernel.
#include <gtest/gtest.h>
#include <net/if.h>

#include <algorithm>

#include "platform/adapters/kernel_adapters.h"
#include "tests/adapters/network_namespace.h"

namespace tamsor::platform {
namespace {

using tamsor::testing::InterfaceFlags;
using tamsor::testing::RunInOwnNetworkNamespace;
using tamsor::testing::RunProgram;

// Each failed check adds a line of text, so the whole run is judged once against the empty string
// in RunInNamespace.
void Check(std::string& failures, bool holds, const std::string& what) {
    if (!holds) {
        failures += what + "\n";
    }
}

// Makes a veth pair; both ends start down.
bool MakePair(std::string& failures, const std::string& end, const std::string& peer) {
    const int code = RunProgram({"ip", "link", "add", end, "type", "veth", "peer", "name", peer});
    Check(failures, code == 0, "ip link add " + end + " failed with " + std::to_string(code));
    return code == 0;
}

bool IsUp(const std::string& name) {
    const int flags = InterfaceFlags(name);
    // A negative result means the flags could not be read, which counts as not up.
    return flags >= 0 && (flags & IFF_UP) != 0;
}

void RunInNamespace(const std::function<void(std::string&)>& body) {
    const testing::NamespaceRun run = RunInOwnNetworkNamespace(body);
    // GTEST_SKIP returns from this helper, so a run that could not start checks no failures.
    if (!run.ran) {
        GTEST_SKIP() << "network namespaces cannot be made here (" << run.skipReason
                     << "); run as root or where user namespaces are allowed";
    }
    EXPECT_EQ(run.failures, "");
}

TEST(KernelAdaptersTest, ListsTheNamespacesInterfacesWithoutTheLoopback) {
    RunInNamespace([](std::string& failures) {
        if (!MakePair(failures, "tamveth0", "tamveth1")) {
            return;
        }
        // Only the new pair and the loopback exist in the fresh namespace, so the pair alone must
        // be listed.
        const std::vector<AdapterInfo> adapters = KernelAdapters().List();
        std::vector<std::string> names;
        for (const AdapterInfo& adapter : adapters) {
            names.push_back(adapter.name);
            Check(failures, adapter.friendlyName == adapter.name,
                  "friendly name " + adapter.friendlyName + " differs from " + adapter.name);
        }
        // Sorted because the listing order is not part of what is checked.
        std::sort(names.begin(), names.end());
        Check(failures, names == std::vector<std::string>{"tamveth0", "tamveth1"},
              "listed " + std::to_string(names.size()) + " interfaces, not the pair alone");
    });
}

// Names are data: quotes, a dollar, a semicolon and backquotes reach the kernel
// as they are, and nothing interprets them.
TEST(KernelAdaptersTest, SwitchesOneEndDownAndUpWhateverCharactersItsNameHas) {
    RunInNamespace([](std::string& failures) {
        const std::vector<std::pair<std::string, std::string>> pairs{
            {"tamplain", "tamplainp"}, {"tam\"q'2", "tam\"q'2p"}, {"t;$(id)`x", "t;$(id)`xp"}};
        KernelAdapters adapters;
        for (const auto& [end, peer] : pairs) {
            // A pair that cannot be made or raised is reported by MakePair or skipped, and the
            // loop goes on to the next.
            if (!MakePair(failures, end, peer) ||
                RunProgram({"ip", "link", "set", end, "up"}) != 0) {
                continue;
            }
            Check(failures, adapters.SetEnabled(end, false), end + ": disabling failed");
            Check(failures, !IsUp(end), end + ": still up after disabling");
            // Disabling a link that is already down must still report success.
            Check(failures, adapters.SetEnabled(end, false), end + ": disabling twice failed");
            Check(failures, adapters.SetEnabled(end, true), end + ": enabling failed");
            Check(failures, IsUp(end), end + ": still down after enabling");
            // The peer was never raised, so it must still be down after its other end went down
            // and up.
            Check(failures, !IsUp(peer), peer + ": the other end changed");
        }
    });
}

TEST(KernelAdaptersTest, TextThatNamesNoInterfaceIsRefusedAndChangesNothing) {
    RunInNamespace([](std::string& failures) {
        if (!MakePair(failures, "tamkeep", "tamkeepp") ||
            RunProgram({"ip", "link", "set", "tamkeep", "up"}) != 0) {
            return;
        }
        KernelAdapters adapters;
        for (const std::string& name :
             {std::string(), std::string("tam keep"), std::string("tamabsent"),
              std::string("tamkeep-and-far-too-long"), std::string("tamkeep\0x", 9)}) {
            Check(failures, !adapters.SetEnabled(name, false), "accepted '" + name + "'");
        }
        // None of the refused names may touch the existing link, not even the one that reads
        // "tamkeep" up to its NUL.
        Check(failures, IsUp("tamkeep"), "tamkeep went down");
    });
}

// Without CAP_NET_ADMIN the kernel refuses; the call says so and nothing moves.
TEST(KernelAdaptersTest, WithoutTheRightToAdministerTheNetworkNothingChanges) {
    RunInNamespace([](std::string& failures) {
        if (!MakePair(failures, "tamcap", "tamcapp") ||
            RunProgram({"ip", "link", "set", "tamcap", "up"}) != 0) {
            return;
        }
        // With the capabilities dropped, the kernel must refuse the change and SetEnabled must
        // return false.
        Check(failures, testing::DropAllCapabilities(), "could not drop the capabilities");
        KernelAdapters adapters;
        Check(failures, !adapters.SetEnabled("tamcap", false), "disabling was accepted");
        Check(failures, IsUp("tamcap"), "tamcap went down");
        // Two links, the pair's ends, since the loopback is left out of the listing.
        Check(failures, adapters.List().size() == 2, "listing needs no rights, yet failed");
    });
}

// The state read back is the kernel's own: down as made, up once set so, and a
// name that names nothing is absent.
TEST(KernelAdaptersTest, ReadsEachLinkBackAsTheKernelHasIt) {
    RunInNamespace([](std::string& failures) {
        if (!MakePair(failures, "tamread", "tamreadp")) {
            return;
        }
        KernelAdapters adapters;
        // A fresh veth end is down until raised.
        Check(failures, adapters.LinkOf("tamread") == AdapterLink::Down, "new link not down");
        Check(failures, RunProgram({"ip", "link", "set", "tamread", "up"}) == 0, "ip link set up");
        Check(failures, adapters.LinkOf("tamread") == AdapterLink::Up, "raised link not up");
        for (const std::string& name :
             {std::string(), std::string("tamabsent"), std::string("tamread-and-far-too-long")}) {
            // Empty, unknown and over-long names all read as Absent rather than Down.
            Check(failures, adapters.LinkOf(name) == AdapterLink::Absent, "'" + name + "' present");
        }
    });
}

// A tunnel's own link is no adapter to cut: neither offered nor switched.
TEST(KernelAdaptersTest, LeavesOutAndRefusesTheLinkOfATunnel) {
    RunInNamespace([](std::string& failures) {
        if (!MakePair(failures, "tamveth0", "tamveth1")) {
            return;
        }
        // Failing to make the TUN device counts as a failure here, not a skip.
        if (RunProgram({"ip", "tuntap", "add", "dev", "tamtun0", "mode", "tun"}) != 0 ||
            RunProgram({"ip", "link", "set", "tamtun0", "up"}) != 0) {
            failures += "could not make the TUN device\n";
            return;
        }
        std::vector<std::string> names;
        for (const AdapterInfo& adapter : KernelAdapters().List()) {
            names.push_back(adapter.name);
        }
        std::sort(names.begin(), names.end());
        Check(failures, names == std::vector<std::string>{"tamveth0", "tamveth1"},
              "the TUN device was listed");
        // Refusal alone is not enough; the device must still be up after the call.
        Check(failures, !KernelAdapters().SetEnabled("tamtun0", false), "the TUN link was cut");
        Check(failures, IsUp("tamtun0"), "tamtun0 went down");
    });
}

bool HasRoute(const std::string& show, const std::string& route) {
    // Pipes the listing through grep -q anchored at the line start, so it is true only when some
    // line begins with the route; the exit status 0 means found.
    return RunProgram({"sh", "-c", show + " | grep -q '^" + route + "'"}) == 0;
}

// The kernel drops the routes through an interface that goes down and, when it
// comes up, makes again only those of its addresses: enabling puts back the
// others the cut took, each in its table with its metric.
TEST(KernelAdaptersTest, EnablingBringsBackTheRoutesTheCutTookAway) {
    RunInNamespace([](std::string& failures) {
        if (!MakePair(failures, "tamrt0", "tamrt1")) {
            return;
        }
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"ip", "addr", "add", "10.77.0.2/24", "dev", "tamrt0"},
                 {"ip", "link", "set", "tamrt1", "up"},
                 {"ip", "link", "set", "tamrt0", "up"},
                 {"ip", "route", "add", "default", "via", "10.77.0.1", "dev", "tamrt0", "metric",
                  "30"},
                 {"ip", "route", "add", "10.88.0.0/16", "via", "10.77.0.1", "dev", "tamrt0",
                  "table", "100"},
                 {"ip", "-6", "route", "add", "2001:db8:5::/48", "via", "fe80::1", "dev",
                  "tamrt0"}}) {
            Check(failures, RunProgram(command) == 0, "could not run " + command[3]);
        }
        const auto routes = [] {
            // The last entry is the subnet route the kernel makes from the address; the other
            // three are the ones the back end has to restore.
            return std::vector<bool>{
                HasRoute("ip route show", "default via 10.77.0.1 dev tamrt0 metric 30"),
                HasRoute("ip route show table 100", "10.88.0.0/16 via 10.77.0.1 dev tamrt0"),
                HasRoute("ip -6 route show", "2001:db8:5::/48 via fe80::1 dev tamrt0"),
                HasRoute("ip route show", "10.77.0.0/24 dev tamrt0")};
        };
        Check(failures, routes() == std::vector<bool>{true, true, true, true},
              "the routes were not set up");

        KernelAdapters adapters;
        Check(failures, adapters.SetEnabled("tamrt0", false), "disabling failed");
        Check(failures, adapters.LinkOf("tamrt0") == AdapterLink::Down, "not down");
        // Proves the kernel really dropped every route on the way down, or the check after
        // enabling would show nothing.
        Check(failures, routes() == std::vector<bool>{false, false, false, false},
              "the kernel kept routes through a link that is down: the case shows nothing");

        Check(failures, adapters.SetEnabled("tamrt0", true), "enabling failed");
        Check(failures, adapters.LinkOf("tamrt0") == AdapterLink::Up, "not up");
        // The default route with its metric, the route in table 100 and the IPv6 route must all be
        // back, not only the subnet route.
        Check(failures, routes() == std::vector<bool>{true, true, true, true},
              "not every route came back");
    });
}

}  // namespace
}  // namespace tamsor::platform
