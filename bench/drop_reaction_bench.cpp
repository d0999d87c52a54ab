// How fast the program acts on a tunnel that falls: from the dialer telling of
// the drop (the simulated dialer's change hint, as NetworkManager's signal is on
// Linux) until the automatic reconnect has started its dial, and until the armed
// kill-switch has asked for the adapter to be switched off. The watchers' 5 s
// ticks are only a backstop: a reaction that waited for them would show here.
//
// The redial's figure includes the two 10 ms pauses the redial makes before it
// dials.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/connected_program.h"
#include "bench/figures.h"
#include "bench/qt_bench_main.h"

namespace {

using Clock = std::chrono::steady_clock;
using tamsor::bench::ConnectedProgram;
using tamsor::bench::ServeUntil;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void Report(const std::string& name, const std::vector<double>& milliseconds) {
    const double median = Median(milliseconds);
    const double slowest =
        milliseconds.empty() ? 0 : *std::max_element(milliseconds.begin(), milliseconds.end());
    tamsor::bench::Figures()[name] = {tamsor::bench::Fixed(median, 1) + " ms median, slowest " +
                                          tamsor::bench::Fixed(slowest, 1) + " ms",
                                      median / 50.0, "50 ms", 1.0};
}

void BM_DropToRedial(benchmark::State& state) {
    ConnectedProgram program({{tamsor::service::kAutoReconnect, "yes"}});
    std::vector<double> times;
    for (auto _ : state) {
        const size_t dials = program.dialer().Dials().size();
        const auto dropped = Clock::now();
        program.dialer().DropAll();
        if (!ServeUntil([&] { return program.dialer().Dials().size() > dials; })) {
            state.SkipWithError("no redial");
            break;
        }
        const double ms = Milliseconds(Clock::now() - dropped);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        // Connected again, with the new address shown, before the next drop.
        if (!ServeUntil([&] {
                return !program.dialer().Connections().empty() &&
                       program.scripts->Status().state == "connected" &&
                       !program.scripts->Status().publicIp.empty();
            }) ||
            !program.process->workers.WaitAll(std::chrono::seconds(20))) {
            state.SkipWithError("not connected again");
            break;
        }
    }
    Report("Tunnel dropped to redial started (automatic reconnect)", times);
}

void BM_DropToCut(benchmark::State& state) {
    ConnectedProgram program(
        {{tamsor::service::kKillSwitch, "yes"}, {tamsor::service::kKillSwitchAdapter, "以太网"}});
    std::vector<double> times;
    for (auto _ : state) {
        const size_t commands = program.adapters().Commands().size();
        const auto dropped = Clock::now();
        program.dialer().DropAll();
        if (!ServeUntil([&] { return program.adapters().Commands().size() > commands; })) {
            state.SkipWithError("no cut");
            break;
        }
        const double ms = Milliseconds(Clock::now() - dropped);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        // The restore label, then a new tunnel for the next drop.
        program.windows->Main().透明标签_恢复网卡->pressed();
        program.windows->Main().超级按钮_连接->click();
        if (!ServeUntil([&] { return program.scripts->Status().state == "connected"; }) ||
            !program.process->workers.WaitAll(std::chrono::seconds(20))) {
            state.SkipWithError("not connected again");
            break;
        }
    }
    Report("Tunnel dropped to adapter cut requested (armed kill-switch)", times);
}

BENCHMARK(BM_DropToRedial)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropToCut)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::printf(
        "Drop to reaction on the simulated dialer, real clock: the automatic reconnect's dial "
        "and the armed kill-switch's cut; target <= 50 ms\n");
    const int result = tamsor::bench::RunQtBenchmarks(argc, argv);
    tamsor::bench::PrintFigures();
    return result;
}
