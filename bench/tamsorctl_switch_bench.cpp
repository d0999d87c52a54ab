// `tamsorctl switch --wait` against the real main window on the simulated dialer
// with zero dial time: from the start of the command until it has printed the
// new IP, with the program's control service on a private session bus and the
// report's request going to the stand-in service on loopback.
//
// The program's fixed waits are not part of the figure: they pass through the
// dialer's pause seam, which counts them and lets the window's events flow
// without letting time pass (the dial's 20 ms polls, the redial's 2 × 10 ms, the
// report's 3 × 100 ms). The counter fixed_waits_skipped_ms shows what they would
// have added per switch.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/script_control.h"
#include "app/windows.h"
#include "bench/qt_bench_main.h"
#include "platform/internet/simulated_internet.h"
#include "platform/remote_access/simulated_remote_access.h"
#include "platform/system/manual_clock.h"
#include "platform/system/simulated_system.h"
#include "platform/toolkit/pumping_wait.h"
#include "tools/standin-service/standin_service.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& why) {
    std::fprintf(stderr, "tamsorctl bench: %s\n", why.c_str());
    std::abort();
}

// Serves the window's events until `done`, sleeping between them; false after 20 s.
template <class Condition>
bool ServeUntil(Condition done) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 2);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

struct Program {
    Program() {
        if (!temp.isValid()) {
            Die("no temporary folder");
        }
        std::string error;
        if (!standin.Start(&error)) {
            Die("stand-in: " + error);
        }
        StartBus();
        tamsor::platform::Configuration config = tamsor::platform::Configuration::Defaults();
        config.primaryBaseUrl = standin.HttpsBaseUrl();
        config.fallbackBaseUrl = standin.HttpBaseUrl();
        config.onlineProbeUrl = standin.HttpBaseUrl() + "/probe";
        config.caFile = standin.CaFile();
        process = std::make_unique<tamsor::app::Process>(
            tamsor::platform::MakeSimulatedPlatform(config, temp.path().toStdString()), clock);
        dynamic_cast<tamsor::platform::SimulatedRemoteAccess&>(*process->platform.remoteAccess)
            .SetStepDelay(std::chrono::milliseconds(0));
        process->dialer.pause = [this](int ms) {
            skippedMs += ms;
            tamsor::toolkit::PumpingWait(0);
        };
        windows = std::make_unique<tamsor::app::Windows>(*process);
        windows->Start();
        windows->login.编辑框_帐号->SetText("test");
        windows->login.编辑框_密码->SetText("test123");
        windows->login.超级按钮_登录->click();
        if (!ServeUntil(
                [&] { return windows->Main().IsLoaded() && !windows->login.IsVisible(); })) {
            Die("no sign-in");
        }
        scripts = std::make_unique<tamsor::app::ScriptControl>(*process, *windows);
        if (!scripts->Offer(busAddress, &error)) {
            Die("control service: " + error);
        }
        windows->Main().超级按钮_连接->click();
        if (!ServeUntil([&] { return scripts->Status().publicIp != ""; })) {
            Die("no first address");
        }
    }
    ~Program() {
        scripts.reset();
        windows.reset();
        process.reset();
        standin.Stop();
        bus.kill();
        bus.waitForFinished();
    }

    void StartBus() {
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
        if (!bus.waitForStarted() || !ServeUntil([&] { return bus.canReadLine(); })) {
            Die("no dbus-daemon");
        }
        busAddress = QString::fromUtf8(bus.readLine()).trimmed().toStdString();
    }

    void StartCtl(QProcess& ctl, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QString::fromStdString(busAddress));
        ctl.setProcessEnvironment(environment);
        ctl.start(QStringLiteral(TAMSORCTL_PATH), arguments);
    }

    // One `tamsorctl status`: seconds from its start to its end.
    double StatusOnce(bool* ok) {
        QProcess ctl;
        const auto start = Clock::now();
        StartCtl(ctl, {QStringLiteral("status")});
        *ok =
            ServeUntil([&] { return ctl.state() == QProcess::NotRunning; }) && ctl.exitCode() == 0;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // One `tamsorctl switch --wait`: seconds from its start to the IP printed.
    double SwitchOnce(bool* ok) {
        process->workers.WaitAll(std::chrono::seconds(20));
        const std::string before = scripts->Status().publicIp;
        QProcess ctl;
        const auto start = Clock::now();
        StartCtl(ctl, {QStringLiteral("switch"), QStringLiteral("--wait")});
        *ok = ServeUntil([&] { return ctl.canReadLine() || ctl.state() == QProcess::NotRunning; });
        const auto printed = Clock::now();
        const std::string ip = QString::fromUtf8(ctl.readLine()).trimmed().toStdString();
        ServeUntil([&] { return ctl.state() == QProcess::NotRunning; });
        *ok = *ok && !ip.empty() && ip != before && ctl.exitCode() == 0;
        return std::chrono::duration<double>(printed - start).count();
    }

    QTemporaryDir temp;
    tamsor::standin::StandinService standin;
    tamsor::platform::ManualClock clock;
    QProcess bus;
    std::string busAddress;
    std::atomic<long long> skippedMs{0};
    std::unique_ptr<tamsor::app::Process> process;
    std::unique_ptr<tamsor::app::Windows> windows;
    std::unique_ptr<tamsor::app::ScriptControl> scripts;
};

// `plainHttp`: the report goes to the service's plain-HTTP base (as on systems
// that do not keep HTTPS), which leaves the stand-in's TLS handshake out.
void RunSwitches(benchmark::State& state, bool plainHttp) {
    Program program;
    if (plainHttp) {
        dynamic_cast<tamsor::platform::SimulatedOsVersion&>(*program.process->platform.osVersion)
            .Set({6, 1, true});
    }
    long long skipped = 0;
    for (auto _ : state) {
        const long long before = program.skippedMs.load();
        bool ok = false;
        const double seconds = program.SwitchOnce(&ok);
        if (!ok) {
            state.SkipWithError("no new IP printed");
            break;
        }
        skipped += program.skippedMs.load() - before;
        state.SetIterationTime(seconds);
    }
    state.counters["fixed_waits_skipped_ms"] =
        benchmark::Counter(static_cast<double>(skipped), benchmark::Counter::kAvgIterations);
}

void BM_TamsorctlSwitchWait(benchmark::State& state) {
    RunSwitches(state, false);
}

void BM_TamsorctlSwitchWait_PlainHttp(benchmark::State& state) {
    RunSwitches(state, true);
}

// For comparison: what starting tamsorctl and one look at the program cost.
void BM_TamsorctlStatus(benchmark::State& state) {
    Program program;
    for (auto _ : state) {
        bool ok = false;
        const double seconds = program.StatusOnce(&ok);
        if (!ok) {
            state.SkipWithError("status failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_TamsorctlStatus)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TamsorctlSwitchWait)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TamsorctlSwitchWait_PlainHttp)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::printf(
        "tamsorctl switch --wait, command start to new IP printed, simulated dialer with zero "
        "dial time, the program's fixed waits skipped (counter fixed_waits_skipped_ms); "
        "target <= 50 ms\n");
    return tamsor::bench::RunQtBenchmarks(argc, argv);
}
