#pragma once
// Latency per line: the time a TCP handshake with the line's host takes on the
// port that the chosen protocol dials. Widget-free: the prober runs its rounds on a
// worker and hands each result to a sink as it arrives.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internet/tcp_handshake_timer.h"
#include "platform/system/clock.h"
#include "platform/toolkit/workers.h"

namespace tamsor::lines {

inline constexpr std::uint16_t kPptpPort = 1723;
inline constexpr std::uint16_t kSstpPort = 4433;  // the service's SSTP servers, not 443

// The port a probe of `protocol` knocks on: SSTP's for "SSTP", PPTP's otherwise.
// L2TP runs over UDP, which has no handshake to time, so it is measured on the
// PPTP port of the same host.
std::uint16_t ProbePortFor(std::string_view protocol);

// What one host's probe found; a host not probed yet has no latency at all.
struct HostLatency {
    std::string host;
    bool answered = false;              // false: no answer within the time-out, or refused
    std::chrono::microseconds time{0};  // when answered
    std::uint16_t port = 0;             // the port knocked on
};

// The column's text: whole milliseconds ("23 ms", "<1 ms" below one), or "超时".
std::string LatencyText(const HostLatency& latency);

// Automatic rounds come at most once per this interval; a round the user asks for
// comes at once.
inline constexpr std::chrono::seconds kLatencyRoundInterval{30};

class LineLatencyProber {
public:
    using Sink = std::function<void(const HostLatency&)>;

    // `workers`, `clock` and the sinks given to Start must outlive the prober.
    LineLatencyProber(toolkit::Workers& workers, platform::Clock& clock,
                      platform::HandshakeLimits limits = {});
    // Stops the round in flight and waits for its worker: no sink is called after.
    ~LineLatencyProber();
    LineLatencyProber(const LineLatencyProber&) = delete;
    LineLatencyProber& operator=(const LineLatencyProber&) = delete;

    // Starts a round over `hosts` on `port`, replacing a round in flight; `sink`
    // gets each host's result on the worker as it ends. An automatic round
    // (`asked` false) within kLatencyRoundInterval of the last round's start is
    // refused: returns false and probes nothing.
    bool Start(std::vector<std::string> hosts, std::uint16_t port, bool asked, Sink sink);
    // The same, with the hosts listed by `listHosts` on the round's worker: a
    // catalogue of many lines is walked there, under its lock, and not on the
    // caller's thread.
    bool StartListing(std::function<std::vector<std::string>()> listHosts, std::uint16_t port,
                      bool asked, Sink sink);
    // Stops the round in flight and waits for its worker.
    void Stop();
    bool Running() const;

private:
    toolkit::Workers& workers_;
    platform::Clock& clock_;
    platform::HandshakeLimits limits_;
    mutable std::mutex mutex_;
    toolkit::WorkerHandle round_;
    bool anyRound_ = false;
    std::chrono::milliseconds lastRoundStart_{0};
};

}  // namespace tamsor::lines
