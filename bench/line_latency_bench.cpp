// A round of latency probes over 10,000 lines, each answering its handshake
// 20 to 80 ms later: how long until every line's figure has reached the line
// list, and the window thread's longest paint gap meanwhile (a 60 Hz timer on
// the window thread, as a repaint would run; its longest gap less its period).
//
// The round is the one the probe control starts, through the line view and its
// prober, with real handshakes: the bench runs in network and mount namespaces of
// its own, where the lines' hosts resolve through a name server on loopback to
// addresses behind a TUN device that answers each SYN late (the kernel here has
// no netem). No packet leaves the machine. "Shown" is read through the view's
// public list of its lines with their figures, polled from the window thread.
#include <benchmark/benchmark.h>
#include <netdb.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/delayed_handshake_responder.h"
#include "bench/figures.h"
#include "bench/line_view_fixture.h"
#include "bench/own_namespaces.h"
#include "bench/qt_bench_main.h"
#include "tests/support/loopback_dns_responder.h"

namespace {

using namespace tamsor;
using bench::Bench;
using bench::DelayedHandshakeResponder;

constexpr int kLines = 10000;
constexpr int kFrameMs = 16;
constexpr double kShownTargetS = 15;
// How often the window thread looks whether every figure is there, once the
// responder has answered every handshake: each look reads the whole list.
constexpr int kLookMs = 20;

// Why the namespaces could not be made; empty once the bench runs inside them.
std::string& NamespaceError() {
    static std::string error;
    return error;
}

// How long the name server takes to answer: TAMSOR_LATENCY_LOOKUP_MS (none
// unless set), a resolver that asks further up for every name.
std::chrono::microseconds LookupDelay() {
    const char* set = std::getenv("TAMSOR_LATENCY_LOOKUP_MS");
    return std::chrono::microseconds(set ? static_cast<long>(std::atof(set) * 1000) : 0);
}

// The address of the `index`th line's host: 10.77.1.1 onwards, behind the TUN
// device, whose own address is 10.77.0.1.
std::uint32_t AddressOf(size_t index) {
    return (10u << 24) | (77u << 16) | static_cast<std::uint32_t>((1 + index / 250) << 8) |
           static_cast<std::uint32_t>(1 + index % 250);
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Runs the window thread's events until `done` (looked at every `lookMs`), at
// most `boundMs`; false on time-out.
bool RunEventsUntil(const std::function<bool()>& done, int boundMs, int lookMs = 2) {
    QEventLoop loop;
    QTimer look;
    QElapsedTimer elapsed;
    elapsed.start();
    bool met = false;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        met = done();
        if (met || elapsed.elapsed() > boundMs) {
            loop.quit();
        }
    });
    look.start(lookMs);
    loop.exec();
    return met;
}

// The CPU time this thread has used, in ms.
double ThreadCpuMs() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

// The longest gap, in ms, between the ticks of a 60 Hz timer on the window
// thread, less the time the bench itself took from it (its looks at the list).
class FrameTicks {
public:
    FrameTicks() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longestNs_ = std::max(longestNs_, now - lastNs_ - ownNs_);
            lastNs_ = now;
            ownNs_ = 0;
        });
        clock_.start();
        lastNs_ = clock_.nsecsElapsed();
        timer_.start(kFrameMs);
    }
    void Forget() { longestNs_ = 0; }
    // Runs `look` on the window thread without counting its time as a gap.
    template <class Look>
    auto NotCounted(Look look) {
        const qint64 before = clock_.nsecsElapsed();
        const double cpuBefore = ThreadCpuMs();
        auto result = look();
        ownNs_ += clock_.nsecsElapsed() - before;
        ownCpuMs_ += ThreadCpuMs() - cpuBefore;
        return result;
    }
    // The CPU time the looks took.
    double NotCountedCpuMs() const { return ownCpuMs_; }
    double LongestGapMs() const { return static_cast<double>(longestNs_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
    qint64 ownNs_ = 0;
    double ownCpuMs_ = 0;
};

// The lines with a figure in the list, and of those the ones that answered.
struct Shown {
    int measured = 0;
    int answered = 0;
};

Shown CountShown(Bench& bench) {
    Shown shown;
    for (const lines::ListedLine& line : bench.view->ListedLines()) {
        if (line.latency) {
            ++shown.measured;
            shown.answered += line.latency->answered ? 1 : 0;
        }
    }
    return shown;
}

// The mean time of one lookup of a line's host as the prober makes it (A and
// AAAA through the resolver), over `count` hosts.
double LookupMs(const std::unordered_map<std::string, std::uint32_t>& addresses, int count) {
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    for (auto it = addresses.begin(); it != addresses.end() && done < count; ++it, ++done) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(it->first.c_str(), "1723", &hints, &found) == 0) {
            freeaddrinfo(found);
        }
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6 / std::max(done, 1);
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

void BM_LatencyRound10k(benchmark::State& state) {
    if (!NamespaceError().empty()) {
        state.SkipWithError(NamespaceError().c_str());
        return;
    }
    // The catalogue's hosts, each at an address of its own with its own delay.
    std::unordered_map<std::string, std::uint32_t> addresses;
    size_t index = 0;
    for (const lines::LineGroup& group : bench::Catalogue(kLines)) {
        for (const lines::LineRecord& line : group.lines) {
            addresses.emplace(Lower(line.domain), AddressOf(index++));
        }
    }
    DelayedHandshakeResponder responder("lat0");
    if (!responder.Error().empty()) {
        state.SkipWithError(responder.Error().c_str());
        return;
    }
    if (bench::RunCommand({"ip", "addr", "add", "10.77.0.1/16", "dev", "lat0"}) != 0 ||
        bench::RunCommand({"ip", "link", "set", "lat0", "up"}) != 0) {
        state.SkipWithError("cannot give the TUN device its addresses");
        return;
    }
    testing::LoopbackDnsResponder names(addresses, LookupDelay());
    if (!names.Error().empty()) {
        state.SkipWithError(names.Error().c_str());
        return;
    }

    const double lookupMs = LookupMs(addresses, 200);

    Bench bench(kLines, true);
    bench.view->RefreshLineLists();
    if (!RunEventsUntil([&] { return bench.lineList->model()->rowCount() == kLines; }, 60000)) {
        state.SkipWithError("the list did not show its rows");
        return;
    }
    QElapsedTimer lookCost;
    lookCost.start();
    CountShown(bench);
    const double lookMs = static_cast<double>(lookCost.nsecsElapsed()) / 1e6;

    double shownS = 0;
    double longestGapMs = 0;
    int paints = 0;
    double windowCpuMs = 0;
    double startMs = 0;  // the window thread's part in starting the round
    for (auto _ : state) {
        FrameTicks ticks;
        // A few quiet frames first, so the timer's own rhythm is set.
        RunEventsUntil([] { return false; }, 100);
        ticks.Forget();
        responder.ForgetMostWaiting();
        const int paintsBefore = bench.paints.paints;
        const double cpuBefore = ThreadCpuMs();
        QElapsedTimer since;
        bool started = false;
        QTimer::singleShot(0, [&] {
            since.start();
            started = true;
            bench.view->StartLatencyRound(true);  // as the probe control does
            startMs = static_cast<double>(since.nsecsElapsed()) / 1e6;
        });
        qint64 shownMs = -1;
        // The list is read only once the last answer is out, and its time is left
        // out of the gaps: the bench's reads are no work of the program's.
        RunEventsUntil(
            [&] {
                if (started && responder.Answered() >= kLines &&
                    ticks.NotCounted([&] { return CountShown(bench).measured; }) == kLines) {
                    shownMs = since.elapsed();
                }
                return shownMs >= 0;
            },
            60000, kLookMs);
        // Two frames more: the tick after the last piece of work is counted too.
        RunEventsUntil([] { return false; }, 2 * kFrameMs + 4);
        if (shownMs < 0) {
            state.SkipWithError("not every line's figure reached the list within 60 s");
            return;
        }
        shownS = static_cast<double>(shownMs) / 1000;
        paints = bench.paints.paints - paintsBefore;
        windowCpuMs = ThreadCpuMs() - cpuBefore - ticks.NotCountedCpuMs();
        longestGapMs = std::max(0.0, ticks.LongestGapMs() - kFrameMs);
        state.SetIterationTime(shownS);
    }
    // The same timer with nothing to do, for as long (5 s at most): the gaps the
    // machine's load makes on its own.
    FrameTicks idle;
    RunEventsUntil([] { return false; }, 100);
    idle.Forget();
    RunEventsUntil([] { return false; }, static_cast<int>(std::min(shownS, 5.0) * 1000), kLookMs);
    const double idleGapMs = std::max(0.0, idle.LongestGapMs() - kFrameMs);

    // How far each figure lies above the delay its address answers after.
    std::vector<double> excessMs;
    int answered = 0;
    for (const lines::ListedLine& line : bench.view->ListedLines()) {
        if (line.latency && line.latency->answered) {
            ++answered;
            const double delayMs = static_cast<double>(
                DelayedHandshakeResponder::DelayOf(addresses.at(Lower(line.host))).count());
            excessMs.push_back(static_cast<double>(line.latency->time.count()) / 1000 - delayMs);
        }
    }
    state.counters["shown_s"] = shownS;
    state.counters["longest_gap_ms"] = longestGapMs;
    state.counters["answered"] = answered;
    state.counters["most_in_flight"] = responder.MostWaiting();
    state.counters["excess_p50_ms"] = Percentile(excessMs, 0.5);
    state.counters["excess_p99_ms"] = Percentile(excessMs, 0.99);
    state.counters["excess_max_ms"] = Percentile(excessMs, 1.0);
    state.counters["look_ms"] = lookMs;
    state.counters["lookup_ms"] = lookupMs;
    state.counters["paints"] = paints;
    state.counters["window_cpu_ms"] = windowCpuMs;
    state.counters["idle_gap_ms"] = idleGapMs;
    state.counters["start_ms"] = startMs;
    bench::Figures()["Latency round over 10,000 lines answering after 20-80 ms, all shown"] = {
        bench::Fixed(shownS, 1) + " s", shownS / kShownTargetS,
        bench::Fixed(kShownTargetS, 0) + " s", 1.0};
    bench::Figures()["Window thread's longest paint gap during that round"] = {
        bench::Fixed(longestGapMs, 1) + " ms", longestGapMs / kFrameMs,
        "a frame at 60 Hz " + std::to_string(kFrameMs) + " ms", 1.0};
    std::printf(
        "latency round: %d of %d answered, at most %d handshakes waiting at the "
        "responder, figures above the set delay by %.1f ms (median), %.1f ms (90th "
        "percentile), %.1f ms (99th), %.1f ms (most); one name lookup %.2f ms; one look at "
        "the list %.1f ms\n",
        answered, kLines, responder.MostWaiting(), Percentile(excessMs, 0.5),
        Percentile(excessMs, 0.9), Percentile(excessMs, 0.99), Percentile(excessMs, 1.0), lookupMs,
        lookMs);
    std::printf(
        "window thread during the round: %.0f ms of CPU (%.1f ms to start it), %d paints of the "
        "list; the same timer's longest gap with nothing to do: %.1f ms\n",
        windowCpuMs, startMs, paints, idleGapMs);
}

BENCHMARK(BM_LatencyRound10k)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts: a thread of many cannot enter a mount namespace.
    NamespaceError() = bench::EnterOwnNamespaces();
    const int result = bench::RunQtBenchmarks(argc, argv);
    bench::PrintFigures();
    return result;
}
