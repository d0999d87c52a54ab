#include "platform/internet/tcp_handshake_timer.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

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

// Names are looked up ahead of their handshakes on this many threads of their
// own. A lookup is a round trip to the resolver, milliseconds for a name not in
// its cache; made between handshakes on the thread that times them, it held up
// the collection of those in flight (their figures grew by it) and a round over
// thousands of lines waited for every lookup in turn.
constexpr std::size_t kResolvingThreads = 16;

// Wakes the handshakes' poll() from the threads that look names up.
class PollWakeUp {
public:
    PollWakeUp() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~PollWakeUp() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    PollWakeUp(const PollWakeUp&) = delete;
    PollWakeUp& operator=(const PollWakeUp&) = delete;

    int Fd() const { return fd_; }
    void Signal() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t wrote = write(fd_, &one, sizeof one);
    }
    void Drain() const {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(fd_, &count, sizeof count);
    }

private:
    int fd_;
};

struct ResolvedTarget {
    std::size_t index = 0;
    std::optional<HandshakeAddress> address;  // none: the name does not resolve
};

// Looks the targets' names up in order, at most `ahead` beyond those taken, and
// hands them over as their lookups end. Its destruction waits for the lookups
// under way (getaddrinfo cannot be cut short), as many as its threads.
class AheadResolver {
public:
    AheadResolver(const std::vector<HandshakeTarget>& targets, std::size_t ahead,
                  const PollWakeUp& wakeUp)
        : targets_(targets), ahead_(ahead), wakeUp_(wakeUp) {
        const std::size_t count = std::min(kResolvingThreads, targets.size());
        for (std::size_t i = 0; i < count; ++i) {
            threads_.emplace_back([this](std::stop_token stop) { Resolve(stop); });
        }
    }
    AheadResolver(const AheadResolver&) = delete;
    AheadResolver& operator=(const AheadResolver&) = delete;

    // Up to `most` targets whose lookups have ended, in the order they ended.
    std::vector<ResolvedTarget> Take(std::size_t most) {
        std::vector<ResolvedTarget> taken;
        {
            std::lock_guard guard(mutex_);
            while (taken.size() < most && !ready_.empty()) {
                taken.push_back(std::move(ready_.front()));
                ready_.pop_front();
            }
            taken_ += taken.size();
        }
        if (!taken.empty()) {
            room_.notify_all();
        }
        return taken;
    }
    bool AllTaken() {
        std::lock_guard guard(mutex_);
        return taken_ == targets_.size();
    }

private:
    void Resolve(std::stop_token stop) {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                if (!room_.wait(
                        lock, stop,
                        [this] { return next_ >= targets_.size() || next_ < taken_ + ahead_; }) ||
                    next_ >= targets_.size()) {
                    return;
                }
                index = next_++;
            }
            std::optional<HandshakeAddress> address =
                ResolveHandshakeHost(targets_[index].host, targets_[index].port);
            {
                std::lock_guard guard(mutex_);
                ready_.push_back({index, std::move(address)});
            }
            wakeUp_.Signal();
        }
    }

    const std::vector<HandshakeTarget>& targets_;
    const std::size_t ahead_;
    const PollWakeUp& wakeUp_;
    std::mutex mutex_;
    std::condition_variable_any room_;
    std::size_t next_ = 0;   // the next target to look up
    std::size_t taken_ = 0;  // targets handed over
    std::deque<ResolvedTarget> ready_;
    // Last: they end (stop, join) before the members they use.
    std::vector<std::jthread> threads_;
};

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

    std::size_t Room() const { return limits_.maxInFlight - open_.size(); }
    bool Idle() const { return open_.empty(); }

    // Opens the target's connection; a target that fails at once gets its result now.
    void Start(std::size_t index, const std::optional<HandshakeAddress>& address) {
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

    // Waits until a handshake ends, the next one times out or `wakeUp` is
    // signalled (a short while at most), then reports every one that ended.
    void WaitAndCollect(const PollWakeUp& wakeUp) {
        std::vector<pollfd> watched;
        watched.reserve(open_.size() + 1);
        HandshakeClockTime firstDeadline = HandshakeClockTime::max();
        for (const Handshake& open : open_) {
            watched.push_back({open.fd, POLLOUT, 0});
            firstDeadline = std::min(firstDeadline, open.started + limits_.timeout);
        }
        const auto untilDeadline = std::chrono::ceil<std::chrono::milliseconds>(
            firstDeadline - std::chrono::steady_clock::now());
        const auto wait =
            std::clamp(untilDeadline, std::chrono::milliseconds{0}, kLongestHandshakePoll);
        watched.push_back({wakeUp.Fd(), POLLIN, 0});
        poll(watched.data(), watched.size(), static_cast<int>(wait.count()));
        const HandshakeClockTime now = std::chrono::steady_clock::now();
        if (watched.back().revents != 0) {
            wakeUp.Drain();
        }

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
    const PollWakeUp wakeUp;
    AheadResolver resolver(targets, 2 * limits.maxInFlight, wakeUp);
    while (!stop.stop_requested() && !(run.Idle() && resolver.AllTaken())) {
        for (const ResolvedTarget& target : resolver.Take(run.Room())) {
            if (stop.stop_requested()) {
                break;
            }
            run.Start(target.index, target.address);
        }
        run.WaitAndCollect(wakeUp);
    }
}

}  // namespace tamsor::platform
