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
    return flags >= 0 && (flags & IFF_UP) != 0;
}

void RunInNamespace(const std::function<void(std::string&)>& body) {
    const testing::NamespaceRun run = RunInOwnNetworkNamespace(body);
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
        const std::vector<AdapterInfo> adapters = KernelAdapters().List();
        std::vector<std::string> names;
        for (const AdapterInfo& adapter : adapters) {
            names.push_back(adapter.name);
            Check(failures, adapter.friendlyName == adapter.name,
                  "friendly name " + adapter.friendlyName + " differs from " + adapter.name);
        }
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
            if (!MakePair(failures, end, peer) ||
                RunProgram({"ip", "link", "set", end, "up"}) != 0) {
                continue;
            }
            Check(failures, adapters.SetEnabled(end, false), end + ": disabling failed");
            Check(failures, !IsUp(end), end + ": still up after disabling");
            Check(failures, adapters.SetEnabled(end, false), end + ": disabling twice failed");
            Check(failures, adapters.SetEnabled(end, true), end + ": enabling failed");
            Check(failures, IsUp(end), end + ": still down after enabling");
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
        Check(failures, testing::DropAllCapabilities(), "could not drop the capabilities");
        KernelAdapters adapters;
        Check(failures, !adapters.SetEnabled("tamcap", false), "disabling was accepted");
        Check(failures, IsUp("tamcap"), "tamcap went down");
        Check(failures, adapters.List().size() == 2, "listing needs no rights, yet failed");
    });
}

}  // namespace
}  // namespace tamsor::platform
