#include "platform/internet/tcp_handshake_timer.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace tamsor::platform {

namespace {

using HandshakeClockTime = std::chrono::steady_clock::time_point;

// Stop requests are seen at least this often while handshakes wait.
constexpr std::chrono::milliseconds kLongestHandshakePoll{100};

struct HandshakeAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// The first address of the name; numeric addresses resolve without a lookup.
std::optional<HandshakeAddress> ResolveHandshakeHost(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (host.empty() || getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 ||
        found == nullptr) {
        return std::nullopt;
    }
    HandshakeAddress address;
    address.length = std::min<socklen_t>(found->ai_addrlen, sizeof address.storage);
    std::copy_n(reinterpret_cast<const char*>(found->ai_addr), address.length,
                reinterpret_cast<char*>(&address.storage));
    freeaddrinfo(found);
    return address;
}

HandshakeOutcome HandshakeOutcomeOfError(int error) {
    return error == ECONNREFUSED ? HandshakeOutcome::Refused : HandshakeOutcome::Unreachable;
}

struct Handshake {
    std::size_t index = 0;
    int fd = -1;
    HandshakeClockTime started;
};

class HandshakeRun {
public:
    HandshakeRun(HandshakeLimits limits,
                 const std::function<void(const HandshakeResult&)>& onResult)
        : limits_(limits), onResult_(onResult) {}
    ~HandshakeRun() {
        for (const Handshake& open : open_) {
            close(open.fd);
        }
    }
    HandshakeRun(const HandshakeRun&) = delete;
    HandshakeRun& operator=(const HandshakeRun&) = delete;

    bool HasRoom() const { return open_.size() < limits_.maxInFlight; }
    bool Idle() const { return open_.empty(); }

    // Opens the target's connection; a target that fails at once gets its result now.
    void Start(std::size_t index, const HandshakeTarget& target) {
        const std::optional<HandshakeAddress> address =
            ResolveHandshakeHost(target.host, target.port);
        if (!address) {
            Report(index, HandshakeOutcome::Unreachable, {});
            return;
        }
        const int fd =
            socket(address->storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            Report(index, HandshakeOutcome::Unreachable, {});
            return;
        }
        const HandshakeClockTime started = std::chrono::steady_clock::now();
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address->storage), address->length) ==
            0) {
            close(fd);
            Report(index, HandshakeOutcome::Answered, std::chrono::steady_clock::now() - started);
            return;
        }
        if (errno != EINPROGRESS) {
            const int error = errno;
            close(fd);
            Report(index, HandshakeOutcomeOfError(error), {});
            return;
        }
        open_.push_back({index, fd, started});
    }

    // Waits until a handshake ends or the next one times out (a short while at
    // most), then reports every one that ended.
    void WaitAndCollect() {
        std::vector<pollfd> watched;
        watched.reserve(open_.size());
        HandshakeClockTime firstDeadline = HandshakeClockTime::max();
        for (const Handshake& open : open_) {
            watched.push_back({open.fd, POLLOUT, 0});
            firstDeadline = std::min(firstDeadline, open.started + limits_.timeout);
        }
        const auto untilDeadline = std::chrono::ceil<std::chrono::milliseconds>(
            firstDeadline - std::chrono::steady_clock::now());
        const auto wait =
            std::clamp(untilDeadline, std::chrono::milliseconds{0}, kLongestHandshakePoll);
        poll(watched.data(), watched.size(), static_cast<int>(wait.count()));
        const HandshakeClockTime now = std::chrono::steady_clock::now();

        std::vector<Handshake> stillOpen;
        for (std::size_t i = 0; i < open_.size(); ++i) {
            const Handshake& open = open_[i];
            if (watched[i].revents != 0) {
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(open.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                close(open.fd);
                if (error == 0) {
                    Report(open.index, HandshakeOutcome::Answered, now - open.started);
                } else {
                    Report(open.index, HandshakeOutcomeOfError(error), {});
                }
            } else if (now >= open.started + limits_.timeout) {
                close(open.fd);
                Report(open.index, HandshakeOutcome::TimedOut, {});
            } else {
                stillOpen.push_back(open);
            }
        }
        open_ = std::move(stillOpen);
    }

private:
    void Report(std::size_t index, HandshakeOutcome outcome, std::chrono::nanoseconds time) {
        onResult_({index, outcome, std::chrono::duration_cast<std::chrono::microseconds>(time)});
    }

    HandshakeLimits limits_;
    const std::function<void(const HandshakeResult&)>& onResult_;
    std::vector<Handshake> open_;
};

}  // namespace

void TimeHandshakes(const std::vector<HandshakeTarget>& targets, HandshakeLimits limits,
                    const std::function<void(const HandshakeResult&)>& onResult,
                    std::stop_token stop) {
    limits.maxInFlight = std::max<std::size_t>(limits.maxInFlight, 1);
    HandshakeRun run(limits, onResult);
    std::size_t next = 0;
    while (!stop.stop_requested() && (next < targets.size() || !run.Idle())) {
        while (run.HasRoom() && next < targets.size() && !stop.stop_requested()) {
            run.Start(next, targets[next]);
            ++next;
        }
        if (!run.Idle()) {
            run.WaitAndCollect();
        }
    }
}

}  // namespace tamsor::platform
