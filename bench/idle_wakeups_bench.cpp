// How often the program wakes while it only holds a tunnel up: signed in,
// connected on the simulated dialer, the automatic reconnect on and the script
// control offered on a private session bus, the window shown, nobody touching
// anything. Each wake-up costs the user battery and the machine a little of its
// sleep; a program that runs all day should wake less than once a second.
//
// Counted over 10 s of real time with the real clock: the window thread's event
// dispatcher waking (its `awake` signal), and every context switch of every
// thread of the process (/proc/self/task/*/status). The window is offscreen: a
// display server's own events (a blinking caret, say) come on top.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <fstream>

#include "bench/connected_program.h"
#include "bench/figures.h"
#include "bench/qt_bench_main.h"
#include "platform/toolkit/caret_blink.h"

namespace {

using Clock = std::chrono::steady_clock;
using tamsor::bench::ConnectedProgram;
constexpr int kIdleSeconds = 10;

// Voluntary and involuntary context switches of all threads of this process.
long long ContextSwitches() {
    long long total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream status("/proc/self/task/" + task.toStdString() + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                total += std::stoll(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

// Runs the window's events for kIdleSeconds with nothing to do but what the
// program itself schedules. It starts once the caret of the focused edit box
// rests (it blinks for 10 s after the last input, as on desktops) and whatever
// the connect left behind has settled.
void BM_IdleWhileConnected(benchmark::State& state) {
    ConnectedProgram program({{tamsor::service::kAutoReconnect, "yes"}});
    double wakeUpsPerSecond = 0;
    double switchesPerSecond = 0;
    for (auto _ : state) {
        QEventLoop settle;
        QTimer::singleShot(tamsor::toolkit::CaretBlinkTimeout::kTimeout + std::chrono::seconds(2),
                           &settle, &QEventLoop::quit);
        settle.exec();

        long long wakeUps = 0;
        const auto counter =
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                             [&wakeUps] { ++wakeUps; });
        const long long switchesBefore = ContextSwitches();
        const auto start = Clock::now();
        QEventLoop idle;
        QTimer::singleShot(kIdleSeconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        QObject::disconnect(counter);
        wakeUpsPerSecond = static_cast<double>(wakeUps) / seconds;
        switchesPerSecond = static_cast<double>(ContextSwitches() - switchesBefore) / seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["wakeups_per_s"] = wakeUpsPerSecond;
    state.counters["context_switches_per_s"] = switchesPerSecond;
    tamsor::bench::Figures()["Idle wake-ups of the window thread while connected"] = {
        tamsor::bench::Fixed(wakeUpsPerSecond, 2) + " /s", wakeUpsPerSecond, "1 per second", 1.0};
    tamsor::bench::Figures()["Idle context switches of the whole process while connected"] = {
        tamsor::bench::Fixed(switchesPerSecond, 2) + " /s", switchesPerSecond, "1 per second", 1.0};
}

BENCHMARK(BM_IdleWhileConnected)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    std::printf(
        "Idle while connected (simulated dialer, auto reconnect on, script control offered): "
        "window-thread wake-ups and process context switches per second over %d s; "
        "target < 1 wake-up/s\n",
        kIdleSeconds);
    const int result = tamsor::bench::RunQtBenchmarks(argc, argv);
    tamsor::bench::PrintFigures();
    return result;
}
