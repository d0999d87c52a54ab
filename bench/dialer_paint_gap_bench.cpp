// How long the window thread goes without serving its events while the dialer
// works against the real NetworkManager (the tests' sandbox, root only): a 60 Hz
// timer runs on the window thread, as a repaint would, and the longest gap
// between two of its ticks, less the period, is what a user would see as the
// window not answering. Measured for a connect, a switch IP (hang-up and dial
// again), a disconnect, and 10 s of NetworkManager stopped where it stands
// (SIGSTOP) while connected, with the program's once-a-second looks at the
// tunnel going on. And for a connect with the blocking kill-switch's hold
// after it while the name server takes 2 s to answer the server's name (the
// look-up is the block's, which needs the server's address).
//
// The dialer is driven as the connect button drives it: the dial's waits let
// the window's events in.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

#include "bench/figures.h"
#include "bench/qt_bench_main.h"
#include "platform/blocking/networkmanager_network_block.h"
#include "platform/remote_access/networkmanager_remote_access.h"
#include "platform/toolkit/pumping_wait.h"
#include "tests/support/network_manager_sandbox.h"
#include "vpn/connections.h"
#include "vpn/dial.h"
#include "vpn/dial_state_text.h"
#include "vpn/dialer_state.h"

namespace tamsor {
namespace {

using testing::NetworkManagerSandbox;
constexpr int kPeriodMs = 16;
constexpr uint32_t kPptp = 1;

// The longest gap between two ticks of a 60 Hz timer on this thread, less the
// period, over what `work` does.
template <class Work>
double LongestGapMs(Work work) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start(kPeriodMs);
    work();
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    return static_cast<double>(std::max<qint64>(longest - kPeriodMs, 0));
}

struct Session {
    explicit Session(const std::string& busAddress) : dialer(busAddress) {
        state.pause = [](int ms) { toolkit::PumpingWait(ms); };
    }
    vpn::DialResult Dial() {
        return vpn::Dial(
            dialer, state, {vpn::kEntryName, "vpn1.example", "test", "secret", kPptp, true},
            [this](uint32_t, uint32_t dialState, uint32_t error) {
                // The panel takes progress on the window thread; here the status
                // the dial waits on is written where it comes.
                state.SetDialStatus(vpn::DialStateText(dialer, dialState, error));
            },
            state.pause);
    }
    platform::NetworkManagerRemoteAccess dialer;
    vpn::DialerState state;
};

void Report(const std::string& step, double ms) {
    bench::Figures()["Window thread's longest gap against NetworkManager, " + step] = {
        bench::Fixed(ms, 1) + " ms", ms / 16.0, "16 ms", 1.0};
}

void BM_DialerPaintGap(benchmark::State& state) {
    const std::string unavailable = NetworkManagerSandbox::Unavailable();
    if (!unavailable.empty()) {
        state.SkipWithError(unavailable.c_str());
        return;
    }
    NetworkManagerSandbox sandbox({"pptp"});
    std::string error;
    if (!sandbox.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Session session(sandbox.BusAddress());
    double connect = 0;
    double switchIp = 0;
    double disconnect = 0;
    double stopped = 0;
    bool ok = true;
    for (auto _ : state) {
        connect = LongestGapMs([&] { ok = ok && session.Dial() == vpn::DialResult::Connected; });
        switchIp = LongestGapMs([&] {
            vpn::HangUp(session.dialer, session.state, "");
            toolkit::PumpingWait(10);
            ok = ok && session.Dial() == vpn::DialResult::Connected;
        });
        stopped = LongestGapMs([&] {
            ok = ok && sandbox.PauseNetworkManager();
            for (int second = 0; second < 10; ++second) {
                ok = ok && vpn::QueryTunnel(session.dialer) != vpn::TunnelState::Down;
                toolkit::PumpingWait(1000);
            }
            ok = ok && sandbox.ResumeNetworkManager();
        });
        disconnect = LongestGapMs([&] {
            vpn::HangUp(session.dialer, session.state, "");
            ok = ok && !vpn::IsVpnConnected(session.dialer);
        });
        state.SetIterationTime(1);
    }
    if (!ok) {
        state.SkipWithError("a step did not end as it should");
        return;
    }
    state.counters["connect_ms"] = connect;
    state.counters["switch_ms"] = switchIp;
    state.counters["disconnect_ms"] = disconnect;
    state.counters["stopped_ms"] = stopped;
    Report("connect", connect);
    Report("switch IP", switchIp);
    Report("disconnect", disconnect);
    Report("10 s stopped while connected", stopped);
}

BENCHMARK(BM_DialerPaintGap)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

constexpr auto kSlowNameServer = std::chrono::seconds(2);

void BM_BlockHoldPaintGap(benchmark::State& state) {
    const std::string unavailable = NetworkManagerSandbox::Unavailable();
    if (!unavailable.empty()) {
        state.SkipWithError(unavailable.c_str());
        return;
    }
    NetworkManagerSandbox sandbox({"pptp"});
    std::string error;
    if (!sandbox.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Session session(sandbox.BusAddress());
    platform::NetworkManagerNetworkBlock block(sandbox.BusAddress(), "Tamsor",
                                               [](const std::string&) {
                                                   std::this_thread::sleep_for(kSlowNameServer);
                                                   return std::string("198.51.100.9");
                                               });
    session.dialer.SetBeforeDial(
        [&block](const std::string& gateway) { return block.BeforeDial(gateway); });
    double gap = 0;
    bool ok = true;
    for (auto _ : state) {
        gap = LongestGapMs([&] {
            ok = ok && session.Dial() == vpn::DialResult::Connected;
            ok = ok && block.Hold().done;
        });
        state.SetIterationTime(1);
    }
    vpn::HangUp(session.dialer, session.state, "");
    ok = block.Lift().done && ok;
    if (!ok) {
        state.SkipWithError("a step did not end as it should");
        return;
    }
    state.counters["connect_and_hold_ms"] = gap;
    Report("connect and block hold, name server answering after 2 s", gap);
}

BENCHMARK(BM_BlockHoldPaintGap)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tamsor

int main(int argc, char** argv) {
    std::printf(
        "window thread's longest gap (60 Hz timer) while the dialer works against the real "
        "NetworkManager; target <= 16 ms\n");
    const int result = tamsor::bench::RunQtBenchmarks(argc, argv);
    tamsor::bench::PrintFigures();
    return result;
}
