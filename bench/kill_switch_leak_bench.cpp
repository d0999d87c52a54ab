// What leaks when a tunnel drops, per kill-switch mode, counted where it would
// arrive: the real NetworkManager in its sandbox (root only; skipped elsewhere),
// a paced sender on the machine (1,000 UDP packets/s to an address only the
// default routes reach) and a capture on the "internet" side. The plug-in's
// tunnel is taken down by another client one second into the run.
//  - blocking: the block is held around the tunnel before the drop;
//  - adapter: the adapter is disconnected as soon as the dialer's list shows the
//    tunnel gone (the drop event; the 5 s tick is the slower fallback).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "bench/figures.h"
#include "platform/adapters/networkmanager_adapters.h"
#include "platform/blocking/networkmanager_network_block.h"
#include "platform/remote_access/networkmanager/nm_dbus_types.h"
#include "platform/remote_access/networkmanager_remote_access.h"
#include "tests/support/network_manager_sandbox.h"
#include "tests/support/wait.h"

namespace tamsor {
namespace {

using testing::NetworkManagerSandbox;
using testing::WaitUntil;

// Passed to the probe as its send rate and run length: 1,000 packets/s for 3 s is 3,000 packets,
// of which the drop one second in leaves about 2,000 after it.
constexpr int kRate = 1000;
constexpr double kSeconds = 3.0;
const std::string kProbe = TAMSOR_SOURCE_DIR "/tests/support/networkmanager/drop_leak_probe.py";
const std::string kPhonebook = "networkmanager:in-memory/Tamsor.pbk";

// Arrival times in the probe's output are compared with readings of this clock, so both sides must
// use CLOCK_MONOTONIC; for example 12 s and 500,000,000 ns give 12.5.
double Monotonic() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Leak {
    bool ok = false;
    int packets = 0;
    double ms = 0;      // from the drop to the last packet that got out
    double holdMs = 0;  // blocking: from the tunnel up to the block read back in place
};

// Owns one sandbox for both modes: it is started once in the constructor, and each Run dials a
// fresh tunnel and puts the block or adapter back before returning, so the second mode starts from
// the same state.
class DropRun {
public:
    DropRun() {
        // The NetworkManager D-Bus types are registered before any client below marshals them.
        platform::nm::RegisterDbusTypes();
        sandbox_.WriteResolvConf();
        sandbox_.SeparateInternet();
        std::string error;
        started_ = sandbox_.Start(error);
        // A failed start is only reported here; Run then returns an empty Leak whose ok is false,
        // and the benchmark skips.
        if (!started_) {
            std::fprintf(stderr, "sandbox: %s\n", error.c_str());
        }
    }

    // Any failure before the probe starts returns a default Leak, so ok stays false and nothing is
    // counted.
    Leak Run(bool blocking) {
        if (!started_) {
            return {};
        }
        platform::NetworkManagerRemoteAccess dialer(sandbox_.BusAddress());
        platform::NetworkManagerAdapters adapters(sandbox_.BusAddress());
        platform::NetworkManagerNetworkBlock block(sandbox_.BusAddress());
        if (!Dial(dialer)) {
            return {};
        }
        const double holding = Monotonic();
        if (blocking && !block.Hold().done) {
            return {};
        }
        const double holdMs = (Monotonic() - holding) * 1000;
        const std::string out = dir_.filePath(QStringLiteral("probe.json")).toStdString();
        QFile::remove(QString::fromStdString(out));
        sandbox_.RunInside("/usr/bin/python3 " + kProbe + " " + std::to_string(kSeconds) + " " +
                           std::to_string(kRate) + " >" + out + " 2>&1 &");
        // The probe prints "started" before its JSON; the wait ensures packets are flowing before
        // the clock for the drop is read.
        WaitUntil([&] { return Read(out).startsWith("started"); }, std::chrono::seconds(10));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double dropped = Monotonic();
        DropTunnel();
        if (!blocking) {
            // The drop event: the dialer's list follows the daemon's signals.
            WaitUntil([&] { return Listed(dialer) == 0; }, std::chrono::seconds(10));
            adapters.SetEnabled("veth0", false);
        }
        Leak leak;
        leak.holdMs = blocking ? holdMs : 0;
        WaitUntil([&] { return Read(out).contains("arrived"); }, std::chrono::seconds(30));
        const QByteArray text = Read(out);
        // The JSON starts at the first brace, past the "started" line; if nothing arrived, the
        // array is empty and the counts stay zero.
        const QJsonArray arrived = QJsonDocument::fromJson(text.mid(text.indexOf('{')))
                                       .object()
                                       .value(QStringLiteral("arrived"))
                                       .toArray();
        leak.ok = text.contains("arrived");
        // Only arrivals at or after the drop count: with the drop at 100.0 and a last packet at
        // 100.25, packets is at least 1 and ms is 250.
        for (const QJsonValue& sent : arrived) {
            if (sent.toDouble() >= dropped) {
                ++leak.packets;
                leak.ms = std::max(leak.ms, (sent.toDouble() - dropped) * 1000);
            }
        }
        // The block is lifted or veth0 re-enabled, so the next mode's dial has a working path.
        if (blocking) {
            block.Lift();
        } else {
            adapters.SetEnabled("veth0", true);
        }
        return leak;
    }

private:
    bool Dial(platform::NetworkManagerRemoteAccess& dialer) {
        platform::VpnEntry entry;
        // The entry is written to the in-memory phonebook under the same name Dial uses below.
        entry.options = 0x3D0D0210;
        entry.serverAddress = "198.51.100.9";
        entry.deviceType = "vpn";
        entry.vpnStrategy = 1;
        entry.deviceName = "WAN Miniport (PPTP)";
        if (dialer.WriteEntry(kPhonebook, "Tamsor", entry) != 0) {
            return false;
        }
        platform::ConnectionHandle handle = 0;
        std::atomic<bool> ended{false};
        std::atomic<bool> connected{false};
        const uint32_t result = dialer.Dial(
            kPhonebook, {"Tamsor", "", "test", "secret", ""},
            [&](uint32_t, uint32_t state, uint32_t error) {
                // Both flags latch: a later callback never clears them, and an error ends the wait
                // without marking the tunnel connected.
                connected = connected || state == 0x2000;
                ended = ended || state == 0x2000 || error != 0;
            },
            handle);
        // Succeeds only if the dial was accepted, a final state came within 30 s, and that state
        // counted as connected.
        return result == 0 && WaitUntil([&] { return ended.load(); }, std::chrono::seconds(30)) &&
               connected;
    }

    // Returns 1 whenever ListConnections fails, so callers waiting for zero never mistake an error
    // for an empty list.
    size_t Listed(platform::NetworkManagerRemoteAccess& dialer) {
        std::vector<platform::ConnectionInfo> connections;
        return dialer.ListConnections(connections, 10) == 0 ? connections.size() : 1;
    }

    // Goes through NetworkManager directly, as another client would, deactivating every active
    // connection whose Vpn property is true; the wired connection is left up.
    void DropTunnel() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"),
            QStringLiteral("/org/freedesktop/NetworkManager"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.NetworkManager")
            << QStringLiteral("ActiveConnections");
        const QDBusReply<QVariant> active = sandbox_.Bus().call(get);
        for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(active.value())) {
            QDBusMessage vpn = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.NetworkManager"), path.path(),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            vpn << QStringLiteral("org.freedesktop.NetworkManager.Connection.Active")
                << QStringLiteral("Vpn");
            // A failed Vpn read yields an invalid variant, which is false, so that connection is
            // skipped.
            if (!QDBusReply<QVariant>(sandbox_.Bus().call(vpn)).value().toBool()) {
                continue;
            }
            QDBusMessage off =
                QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"),
                                               QStringLiteral("/org/freedesktop/NetworkManager"),
                                               QStringLiteral("org.freedesktop.NetworkManager"),
                                               QStringLiteral("DeactivateConnection"));
            off << QVariant::fromValue(path);
            sandbox_.Bus().call(off);
        }
    }

    static QByteArray Read(const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    NetworkManagerSandbox sandbox_{{"pptp"}};
    QTemporaryDir dir_;
    bool started_ = false;
};

// Argument 1 is blocking mode and 0 is adapter mode; each makes its own DropRun and so its own
// sandbox.
void BM_LeakAfterDrop(benchmark::State& state) {
    const bool blocking = state.range(0) == 1;
    const std::string unavailable = NetworkManagerSandbox::Unavailable();
    if (!unavailable.empty()) {
        state.SkipWithError(unavailable.c_str());
        return;
    }
    DropRun run;
    Leak leak;
    for (auto _ : state) {
        // The iteration's time is the last leaked packet's delay, which is 0 when nothing leaked.
        leak = run.Run(blocking);
        state.SetIterationTime(leak.ms / 1000);
    }
    // Only the last iteration's result is judged; with Iterations(1) that is the only one.
    if (!leak.ok) {
        state.SkipWithError("the run did not complete");
        return;
    }
    state.counters["packets_leaked"] = leak.packets;
    if (blocking) {
        state.counters["hold_ms"] = leak.holdMs;
    }
    const std::string mode = blocking ? "blocking" : "adapter";
    // The blocking mode's target is none at all; the adapter mode's figure is
    // reported against the 5 s tick it used to wait for.
    bench::Figures()["Packets leaked after a drop, " + mode + " mode"] = {
        std::to_string(leak.packets) + " packets, " + bench::Fixed(leak.ms, 0) + " ms",
        blocking ? static_cast<double>(leak.packets) : leak.ms / 5000,
        blocking ? "none" : "5 s tick", blocking ? 0.0 : 1.0};
}

// Blocking is registered first, so it runs before adapter mode.
BENCHMARK(BM_LeakAfterDrop)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tamsor

int main(int argc, char** argv) {
    // The QCoreApplication exists before any D-Bus connection is made in the benchmarks.
    QCoreApplication application(argc, argv);
    std::printf("packets leaked after a tunnel's drop at 1,000 packets/s, per kill-switch mode\n");
    benchmark::Initialize(&argc, argv);
    // Arguments the library did not recognise end the program with status 1 before any benchmark
    // runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Figures are printed after every benchmark has run, so a skipped mode simply has no line.
    tamsor::bench::PrintFigures();
    return 0;
}
