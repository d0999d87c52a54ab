/*
 * Runs latency rounds, and each round can replace the one before it. A start stops the previous
 * round and launches a worker that first joins it, then lists the hosts, times a TCP handshake per
 * host and hands each result to the sink. An automatic start can instead be refused within the
 * interval. The mutex guards the round handle and the last start's time.
 */
#include "lines/line_latency.h"

#include <utility>

#include "platform/toolkit/window_thread.h"

namespace tamsor::lines {

std::uint16_t ProbePortFor(std::string_view protocol) {
    return protocol == "SSTP" ? kSstpPort : kPptpPort;
}

std::string LatencyText(const HostLatency& latency) {
    if (!latency.answered) {
        return "超时";
    }
    const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(latency.time);
    // duration_cast truncates: 800 µs gives 0 ms and shows "<1 ms", while 23,900 µs shows "23 ms".
    return whole.count() < 1 ? "<1 ms" : std::to_string(whole.count()) + " ms";
}

LineLatencyProber::LineLatencyProber(toolkit::Workers& workers, platform::Clock& clock,
                                     platform::HandshakeLimits limits)
    : workers_(workers), clock_(clock), limits_(limits) {}

LineLatencyProber::~LineLatencyProber() {
    Stop();
}

bool LineLatencyProber::Start(std::vector<std::string> hosts, std::uint16_t port, bool asked,
                              Sink sink) {
    // The host list is moved out once, when the round's worker calls the lister.
    return StartListing([hosts = std::move(hosts)]() mutable { return std::move(hosts); }, port,
                        asked, std::move(sink));
}

bool LineLatencyProber::StartListing(std::function<std::vector<std::string>()> listHosts,
                                     std::uint16_t port, bool asked, Sink sink) {
    std::lock_guard guard(mutex_);
    const std::chrono::milliseconds now = clock_.Now();
    // Asked rounds always pass, and so does the first automatic one. After a start at 10 s, an
    // automatic start at 35 s is refused (25 s < 30 s) and one at 40 s passes; a refusal leaves
    // lastRoundStart_ as it was.
    if (!asked && anyRound_ && now - lastRoundStart_ < kLatencyRoundInterval) {
        return false;
    }
    anyRound_ = true;
    lastRoundStart_ = now;
    // The round it replaces is stopped; the new one waits for its end on its own
    // worker, so two rounds never add up in flight and the caller (the window
    // thread) never waits for a name lookup in progress.
    toolkit::WorkerHandle previous = std::exchange(round_, {});
    previous.RequestStop();

    toolkit::WorkerHandle round =
        workers_.Start([previous, listHosts = std::move(listHosts), port, sink = std::move(sink),
                        limits = limits_]() mutable {
            // The old round ends here before any probe, so its sink calls all come before this
            // round's.
            previous.StopAndJoin();
            std::vector<platform::HandshakeTarget> targets;
            for (std::string& host : listHosts()) {
                targets.push_back({std::move(host), port});
            }
            platform::TimeHandshakes(
                targets, limits,
                [&](const platform::HandshakeResult& result) {
                    const bool answered = result.outcome == platform::HandshakeOutcome::Answered;
                    const platform::HandshakeTarget& target = targets[result.index];
                    // result.index picks the target. A host that did not answer reports zero time.
                    sink({target.host, answered,
                          answered ? result.time : std::chrono::microseconds{0}, target.port});
                },
                toolkit::CurrentStopToken());
        });
    round_ = std::move(round);
    return true;
}

void LineLatencyProber::Stop() {
    std::unique_lock guard(mutex_);
    toolkit::WorkerHandle round = std::exchange(round_, {});
    guard.unlock();
    // The join happens after the unlock, so the lock is not held while the worker finishes.
    round.StopAndJoin();
}

bool LineLatencyProber::Running() const {
    std::lock_guard guard(mutex_);
    return round_.Running();
}

}  // namespace tamsor::lines
