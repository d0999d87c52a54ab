#pragma once
// Times TCP handshakes: for each target, a connection is opened and closed at once,
// nothing is sent, and the time from the first SYN to the established connection
// is the answer. Sockets are non-blocking and watched with poll(), so many
// handshakes run at once on the calling thread (a worker). Names are looked up
// ahead of their handshakes on a few threads of the call's own, so a slow
// resolver neither holds up the handshakes in flight nor adds to their figures.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace tamsor::platform {

struct HandshakeTarget {
    std::string host;  // a name or a numeric IPv4/IPv6 address
    std::uint16_t port = 0;
};

enum class HandshakeOutcome {
    Answered,    // the handshake completed: `time` holds how long it took
    TimedOut,    // no answer within the time-out
    Refused,     // the host answered with a reset: nothing listens on the port
    Unreachable  // no route, or the name does not resolve
};

struct HandshakeResult {
    std::size_t index = 0;  // of the target in the list given
    HandshakeOutcome outcome = HandshakeOutcome::TimedOut;
    std::chrono::microseconds time{0};  // Answered only
};

struct HandshakeLimits {
    std::size_t maxInFlight = 64;
    std::chrono::milliseconds timeout{1500};
};

// Runs every target's handshake, at most `limits.maxInFlight` at a time, and calls
// `onResult` on the calling thread as each one ends, in the order they end. Returns
// once all have ended, or soon after `stop` is requested (the rest get no result).
void TimeHandshakes(const std::vector<HandshakeTarget>& targets, HandshakeLimits limits,
                    const std::function<void(const HandshakeResult&)>& onResult,
                    std::stop_token stop);

}  // namespace tamsor::platform
