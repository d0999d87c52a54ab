// The line-level prober: the port each protocol is measured on, the column's text,
// and the rounds: results reach the sink as they arrive, automatic rounds come at
// most once per interval while a round the user asks for comes at once.
#include "lines/line_latency.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "platform/system/manual_clock.h"
#include "tests/lines/latency_listeners.h"
#include "tests/support/wait.h"

namespace tamsor::lines::testing {
namespace {

using namespace std::chrono_literals;

TEST(LineLatency, EachProtocolIsMeasuredOnThePortItDials) {
    EXPECT_EQ(ProbePortFor("PPTP"), 1723);
    EXPECT_EQ(ProbePortFor("SSTP"), 4433);
    EXPECT_EQ(ProbePortFor("L2TP"), 1723);  // UDP: the PPTP port of the same host
}

TEST(LineLatency, TextIsWholeMillisecondsOrTimeOut) {
    const struct {
        HostLatency latency;
        const char* text;
    } cases[] = {
        {{"h", true, 23'700us}, "23 ms"}, {{"h", true, 1'000us}, "1 ms"},
        {{"h", true, 400us}, "<1 ms"},    {{"h", true, 1'499'000us}, "1499 ms"},
        {{"h", false, 0us}, "超时"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LatencyText(c.latency), c.text) << c.latency.time.count();
    }
}

class LatencyProberTest : public ::testing::Test {
protected:
    LineLatencyProber::Sink Collect() {
        return [this](const HostLatency& latency) {
            std::lock_guard guard(mutex);
            seen.push_back(latency);
        };
    }
    size_t Seen() {
        std::lock_guard guard(mutex);
        return seen.size();
    }

    LoopbackPort listener{true};
    platform::ManualClock clock;
    toolkit::Workers workers;
    std::mutex mutex;
    std::vector<HostLatency> seen;
};

TEST_F(LatencyProberTest, EveryHostGetsItsResultAndAHostThatRefusesIsNotAnAnswer) {
    LineLatencyProber prober(workers, clock);
    // The listener holds its port on 127.0.0.1 only: on 127.0.0.2 the same port
    // answers with a reset.
    ASSERT_TRUE(prober.Start({"127.0.0.1", "127.0.0.2"}, listener.Port(), false, Collect()));
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return Seen() == 2; }));
    prober.Stop();
    std::lock_guard guard(mutex);
    std::map<std::string, bool> answered;
    for (const HostLatency& latency : seen) {
        answered[latency.host] = latency.answered;
    }
    EXPECT_EQ(answered, (std::map<std::string, bool>{{"127.0.0.1", true}, {"127.0.0.2", false}}));
}

TEST_F(LatencyProberTest, AutomaticRoundsComeAtMostOncePerInterval) {
    LineLatencyProber prober(workers, clock);
    EXPECT_TRUE(prober.Start({"127.0.0.1"}, listener.Port(), false, Collect()));
    clock.Advance(kLatencyRoundInterval - 1ms);
    EXPECT_FALSE(prober.Start({"127.0.0.1"}, listener.Port(), false, Collect()));
    // The user's ask is never held back, and counts as a round.
    EXPECT_TRUE(prober.Start({"127.0.0.1"}, listener.Port(), true, Collect()));
    clock.Advance(kLatencyRoundInterval - 1ms);
    EXPECT_FALSE(prober.Start({"127.0.0.1"}, listener.Port(), false, Collect()));
    clock.Advance(1ms);
    EXPECT_TRUE(prober.Start({"127.0.0.1"}, listener.Port(), false, Collect()));
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return !prober.Running(); }));
    EXPECT_GE(Seen(), 1u);
}

TEST_F(LatencyProberTest, ANewRoundEndsTheOneInFlightAndNothingArrivesAfterStop) {
    LineLatencyProber prober(workers, clock);
    const std::vector<std::string> many(20000, "127.0.0.1");
    ASSERT_TRUE(prober.Start(many, listener.Port(), true, Collect()));
    ASSERT_TRUE(prober.Start(many, listener.Port(), true, Collect()));
    prober.Stop();
    EXPECT_FALSE(prober.Running());
    const size_t atStop = Seen();
    EXPECT_LT(atStop, 2 * many.size());
    EXPECT_TRUE(workers.WaitAll(5s));
    EXPECT_EQ(Seen(), atStop);
}

}  // namespace
}  // namespace tamsor::lines::testing
