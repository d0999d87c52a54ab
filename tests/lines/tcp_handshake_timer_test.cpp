// Handshake timing against real sockets: listeners on loopback, a port where nothing
// listens, and a black-holed host on a veth pair in a network namespace the test
// makes (SYNs to it vanish: no reset, no ICMP). Nothing leaves this machine.
#include "platform/internet/tcp_handshake_timer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <set>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "tests/adapters/network_namespace.h"
#include "tests/lines/latency_listeners.h"
#include "tests/support/loopback_dns_responder.h"
#include "tests/support/loopback_resolver.h"

namespace tamsor::lines::testing {
namespace {

using platform::HandshakeLimits;
using platform::HandshakeOutcome;
using platform::HandshakeResult;
using platform::HandshakeTarget;
using platform::TimeHandshakes;

std::map<std::size_t, HandshakeResult> RunAll(const std::vector<HandshakeTarget>& targets,
                                              HandshakeLimits limits,
                                              std::vector<std::size_t>* order = nullptr) {
    std::map<std::size_t, HandshakeResult> results;
    std::stop_source never;
    TimeHandshakes(
        targets, limits,
        [&](const HandshakeResult& result) {
            EXPECT_TRUE(results.emplace(result.index, result).second)
                << "target " << result.index << " reported twice";
            if (order) {
                order->push_back(result.index);
            }
        },
        never.get_token());
    return results;
}

TEST(TcpHandshakeTimer, TellsAnsweredRefusedAndUnreachableTargetsApart) {
    LoopbackPort listener(true), other(true), closed(false);
    ASSERT_NE(listener.Port(), 0);
    ASSERT_NE(closed.Port(), 0);
    const std::vector<HandshakeTarget> targets = {{"127.0.0.1", listener.Port()},
                                                  {"127.0.0.1", closed.Port()},
                                                  {"", listener.Port()},
                                                  {"127.0.0.1", other.Port()}};

    const auto results = RunAll(targets, {});

    ASSERT_EQ(results.size(), targets.size());
    EXPECT_EQ(results.at(0).outcome, HandshakeOutcome::Answered);
    EXPECT_EQ(results.at(1).outcome, HandshakeOutcome::Refused);
    EXPECT_EQ(results.at(2).outcome, HandshakeOutcome::Unreachable);
    EXPECT_EQ(results.at(3).outcome, HandshakeOutcome::Answered);
    EXPECT_LT(results.at(0).time, std::chrono::microseconds(1500 * 1000));
}

TEST(TcpHandshakeTimer, ManyTargetsOnOneListenerAllAnswer) {
    LoopbackPort listener(true);
    ASSERT_NE(listener.Port(), 0);
    const std::vector<HandshakeTarget> targets(300, {"127.0.0.1", listener.Port()});

    const auto results = RunAll(targets, {});

    ASSERT_EQ(results.size(), targets.size());
    for (const auto& [index, result] : results) {
        EXPECT_EQ(result.outcome, HandshakeOutcome::Answered) << index;
    }
}

TEST(TcpHandshakeTimer, StopsSoonWhenAskedAndReportsNoMore) {
    LoopbackPort listener(true);
    const std::vector<HandshakeTarget> targets(1000, {"127.0.0.1", listener.Port()});
    std::stop_source stop;
    std::size_t reported = 0;
    TimeHandshakes(
        targets, {},
        [&](const HandshakeResult&) {
            if (++reported == 10) {
                stop.request_stop();
            }
        },
        stop.get_token());
    // The batch that was open when the stop came may still report; nothing after it.
    EXPECT_LE(reported, 10u + 64u);
}

// Inside the namespace: a veth pair, one end with 10.77.0.1/24, and 10.77.0.2 a
// neighbour whose frames the other end, which has no address, drops.
constexpr const char* kBlackHole = "10.77.0.2";

bool MakeBlackHole(std::string& failures) {
    const std::vector<std::vector<std::string>> commands = {
        {"ip", "link", "set", "lo", "up"},
        {"ip", "link", "add", "hole0", "type", "veth", "peer", "name", "hole1"},
        {"ip", "addr", "add", "10.77.0.1/24", "dev", "hole0"},
        {"ip", "link", "set", "hole0", "up"},
        {"ip", "link", "set", "hole1", "up"},
        {"ip", "neigh", "add", kBlackHole, "lladdr", "02:00:00:00:77:02", "dev", "hole0", "nud",
         "permanent"}};
    for (const auto& command : commands) {
        if (tamsor::testing::RunProgram(command) != 0) {
            failures += "could not run: " + command[0] + " " + command[1] + " " + command[2] + "\n";
            return false;
        }
    }
    return true;
}

// Sockets of this namespace that have sent a SYN and wait for its answer.
// The kernel lists its sockets a page at a time, resuming by position, so a
// table that changes between two reads can list a socket twice: a socket (its
// two ends) is counted once.
int HandshakesWaiting() {
    std::set<std::string> waiting;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const int fd = ::open(table, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::string text;
        char chunk[1 << 16];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
            text.append(chunk, static_cast<size_t>(got));
        }
        ::close(fd);
        std::istringstream lines(text);
        std::string line;
        std::getline(lines, line);  // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "02") {  // SYN_SENT
                waiting.insert(local + " " + remote);
            }
        }
    }
    return static_cast<int>(waiting.size());
}

void RunInNamespace(const std::function<void(std::string&)>& body) {
    const tamsor::testing::NamespaceRun run = tamsor::testing::RunInOwnNetworkNamespace(body);
    if (!run.ran) {
        GTEST_SKIP() << "network namespaces cannot be made here (" << run.skipReason << ")";
    }
    EXPECT_EQ(run.failures, "");
}

TEST(TcpHandshakeTimer, BlackHoledHostTimesOutWhileAListenerAnswersFirst) {
    RunInNamespace([](std::string& failures) {
        if (!MakeBlackHole(failures)) {
            return;
        }
        LoopbackPort listener(true);
        std::vector<std::size_t> order;
        const auto results =
            RunAll({{kBlackHole, 1723}, {"127.0.0.1", listener.Port()}}, {}, &order);
        if (results.size() != 2 || results.at(0).outcome != HandshakeOutcome::TimedOut ||
            results.at(1).outcome != HandshakeOutcome::Answered) {
            failures += "the black hole did not time out, or the listener did not answer\n";
        }
        if (order != std::vector<std::size_t>{1, 0}) {
            failures += "the answer did not come before the time-out\n";
        }
    });
}

TEST(TcpHandshakeTimer, NeverMoreThanTheLimitInFlight) {
    RunInNamespace([](std::string& failures) {
        if (!MakeBlackHole(failures)) {
            return;
        }
        std::vector<HandshakeTarget> targets;
        for (int i = 0; i < 150; ++i) {
            targets.push_back({kBlackHole, static_cast<std::uint16_t>(2000 + i)});
        }
        std::atomic<bool> done{false};
        std::atomic<int> most{0};
        std::jthread watcher([&] {
            while (!done) {
                most = std::max(most.load(), HandshakesWaiting());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const auto results = RunAll(targets, {64, std::chrono::milliseconds(300)});
        done = true;
        watcher.join();

        // The kernel's listing is no snapshot: a socket closed after its place was
        // listed and one opened where the listing had not yet come both show. On a
        // busy machine that overcounts by a few; a run past its limit by 20 reads
        // 84 and is still caught.
        constexpr int kListingSlack = 8;
        if (most > 64 + kListingSlack) {
            failures += "handshakes in flight at once: " + std::to_string(most) + "\n";
        }
        if (most < 64) {
            failures += "the limit was never reached: " + std::to_string(most) + "\n";
        }
        const bool allTimedOut = std::all_of(results.begin(), results.end(), [](const auto& r) {
            return r.second.outcome == HandshakeOutcome::TimedOut;
        });
        if (results.size() != targets.size() || !allTimedOut) {
            failures += "not every black-holed target timed out\n";
        }
    });
}

// Names that take long to look up (a name server on loopback answers 400 ms
// late) are looked up ahead, several at once: no lookup counts in a figure, since
// the handshakes in flight are collected while the next names are looked up.
// Looked up one by one between handshakes, the first target's figure held the
// 31 lookups after it.
TEST(TcpHandshakeTimer, SlowLookupsCountInNoFigure) {
    RunInNamespace([](std::string& failures) {
        constexpr auto kLookup = std::chrono::milliseconds(400);
        const std::string refused = tamsor::testing::ResolveThroughLoopback();
        if (!refused.empty() || tamsor::testing::RunProgram({"ip", "link", "set", "lo", "up"})) {
            failures += "no resolver of our own: " + refused + "\n";
            return;
        }
        LoopbackPort listener(true);
        std::unordered_map<std::string, std::uint32_t> names;
        std::vector<HandshakeTarget> targets;
        for (int i = 0; i < 32; ++i) {
            const std::string name = "line" + std::to_string(i) + ".example";
            names[name] = INADDR_LOOPBACK;
            targets.push_back({name, listener.Port()});
        }
        tamsor::testing::LoopbackDnsResponder server(names, kLookup);
        if (!server.Error().empty()) {
            failures += server.Error() + "\n";
            return;
        }

        const auto results = RunAll(targets, {});

        if (results.size() != targets.size()) {
            failures += "results: " + std::to_string(results.size()) + "\n";
        }
        for (const auto& [index, result] : results) {
            if (result.outcome != HandshakeOutcome::Answered || result.time >= kLookup) {
                failures += targets[index].host + ": outcome " +
                            std::to_string(static_cast<int>(result.outcome)) + ", " +
                            std::to_string(result.time.count()) + " us\n";
            }
        }
    });
}

}  // namespace
}  // namespace tamsor::lines::testing
