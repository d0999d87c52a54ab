// Switch IP on the simulated dialer with zero dial time: from the click on the
// switch-IP button until the new public address is shown, with the report's
// request going to the stand-in service on loopback.
//
// The program's fixed waits are not part of the figure: the dial polls every
// 20 ms, the redial pauses 2 × 10 ms and the report 3 × 100 ms before it shows an
// address. BM_SwitchIp_WaitsSkipped skips them through the dialer's pause seam
// (events still flow); BM_SwitchIp_RealWaitsMinusFixed lets them pass and
// subtracts what they asked for. Both report the subtracted time per switch.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <chrono>

#include "bench/qt_bench_main.h"
#include "tests/vpn/panel_harness.h"

namespace {

using tamsor::testing::PanelHarness;

struct Bench {
    Bench() {
        std::string error;
        if (!standin.Start(&error)) {
            std::fprintf(stderr, "stand-in: %s\n", error.c_str());
            std::abort();
        }
        harness = std::make_unique<PanelHarness>(standin);
        // A first connect, so that every switch hangs up a tunnel and dials again.
        harness->connectButton->click();
        WaitForNewAddress("- -");
    }
    ~Bench() {
        harness.reset();
        standin.Stop();
    }

    // Runs the window's events until the address label shows an address other
    // than `old`; false after 10 s. It sleeps between events rather than spin, so
    // the report's worker and the stand-in have the processors.
    bool WaitForNewAddress(const std::string& old) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        QTimer tick;
        tick.start(5);
        while (!(harness->ShowsAddress() && harness->currentIp->Text() != old)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    struct Switch {
        double seconds = 0;           // click to new address shown
        double clickSeconds = 0;      // click handler: hang-up, dial and its wait
        double fixedWaitSeconds = 0;  // the pauses asked for meanwhile
    };

    // One switch: click, then wait for the new address.
    bool SwitchOnce(Switch& result) {
        harness->workers.WaitAll(std::chrono::seconds(10));
        const std::string old = harness->currentIp->Text();
        const long long pausedBefore = harness->PausedMs();
        const auto start = std::chrono::steady_clock::now();
        harness->switchIpButton->click();
        const auto clicked = std::chrono::steady_clock::now();
        const bool shown = WaitForNewAddress(old);
        const auto end = std::chrono::steady_clock::now();
        result.seconds = std::chrono::duration<double>(end - start).count();
        result.clickSeconds = std::chrono::duration<double>(clicked - start).count();
        result.fixedWaitSeconds = static_cast<double>(harness->PausedMs() - pausedBefore) / 1000.0;
        return shown;
    }

    tamsor::standin::StandinService standin;
    std::unique_ptr<PanelHarness> harness;
};

// `plainHttp`: the report goes to the service's plain-HTTP base (as on systems
// that do not keep HTTPS), which shows the program's share without the TLS
// handshake with the stand-in.
void RunSwitches(benchmark::State& state, bool realWaits, bool plainHttp = false) {
    Bench bench;
    bench.harness->realWaits = realWaits;
    if (plainHttp) {
        bench.harness->osVersion.Set({6, 1, true});
    }
    double fixedTotal = 0;
    double clickTotal = 0;
    for (auto _ : state) {
        Bench::Switch one;
        if (!bench.SwitchOnce(one)) {
            state.SkipWithError("no new address shown");
            break;
        }
        fixedTotal += one.fixedWaitSeconds;
        clickTotal += one.clickSeconds;
        state.SetIterationTime(realWaits ? one.seconds - one.fixedWaitSeconds : one.seconds);
    }
    state.counters["fixed_waits_subtracted_ms"] =
        benchmark::Counter(fixedTotal * 1000, benchmark::Counter::kAvgIterations);
    state.counters["click_handler_ms"] =
        benchmark::Counter(clickTotal * 1000, benchmark::Counter::kAvgIterations);
}

void BM_SwitchIp_WaitsSkipped(benchmark::State& state) {
    RunSwitches(state, false);
}

void BM_SwitchIp_RealWaitsMinusFixed(benchmark::State& state) {
    RunSwitches(state, true);
}

void BM_SwitchIp_WaitsSkipped_PlainHttp(benchmark::State& state) {
    RunSwitches(state, false, true);
}

BENCHMARK(BM_SwitchIp_WaitsSkipped)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchIp_WaitsSkipped_PlainHttp)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchIp_RealWaitsMinusFixed)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::printf(
        "switch IP, click to new address shown, fixed waits of the dialer and the report "
        "subtracted (counter fixed_waits_subtracted_ms); target <= 20 ms\n");
    return tamsor::bench::RunQtBenchmarks(argc, argv);
}
