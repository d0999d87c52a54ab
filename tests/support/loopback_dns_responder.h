#pragma once
// A name server on 127.0.0.1:53 of the caller's network namespace that knows a
// fixed table of names: an A query for one of them gets its IPv4 address, any
// other query about it (AAAA) an empty answer, an unknown name "no such name".
// With /etc/resolv.conf pointing here (ResolveThroughLoopback), the program's getaddrinfo resolves
// line hosts the way it would against a caching resolver nearby, or, with a delay, against one that
// asks further up for every name: each answer leaves that much after its query, whatever else is
// under way.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <queue>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tamsor::testing {

class LoopbackDnsResponder {
public:
    // `addresses`: lower-case name -> IPv4 address in host order.
    explicit LoopbackDnsResponder(std::unordered_map<std::string, std::uint32_t> addresses,
                                  std::chrono::microseconds delay = {})
        : addresses_(std::move(addresses)), delay_(delay) {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in here{};
        here.sin_family = AF_INET;
        here.sin_port = htons(53);
        here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0) {
            error_ = std::string("cannot listen on 127.0.0.1:53: ") + std::strerror(errno);
            return;
        }
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackDnsResponder() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t wrote = ::write(wake_, &one, sizeof one);
            thread_.join();
        }
        for (const int fd : {socket_, wake_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    LoopbackDnsResponder(const LoopbackDnsResponder&) = delete;
    LoopbackDnsResponder& operator=(const LoopbackDnsResponder&) = delete;

    const std::string& Error() const { return error_; }
    int Queries() const { return queries_; }

private:
    // The answer to one query, empty when it is no query we read.
    std::vector<std::uint8_t> Answer(const std::uint8_t* in, size_t length) {
        constexpr size_t kHeader = 12;
        if (length < kHeader + 5 || (in[2] & 0x80) || in[4] != 0 || in[5] != 1) {
            return {};
        }
        std::string name;
        size_t at = kHeader;
        while (at < length && in[at] != 0) {
            const size_t label = in[at];
            if (label > 63 || at + 1 + label >= length) {
                return {};
            }
            if (!name.empty()) {
                name += '.';
            }
            for (size_t i = 0; i < label; ++i) {
                name += static_cast<char>(std::tolower(in[at + 1 + i]));
            }
            at += 1 + label;
        }
        const size_t questionEnd = at + 5;  // the zero label, the type and the class
        if (questionEnd > length) {
            return {};
        }
        const bool askedA = in[at + 1] == 0 && in[at + 2] == 1;
        const auto found = addresses_.find(name);
        std::vector<std::uint8_t> out(in, in + questionEnd);
        out[2] = 0x81 | (in[2] & 0x01);                    // an answer, recursion as asked
        out[3] = found == addresses_.end() ? 0x83 : 0x80;  // recursion available; no such name
        out[6] = out[7] = out[8] = out[9] = out[10] = out[11] = 0;
        if (found != addresses_.end() && askedA) {
            out[7] = 1;
            const std::uint32_t address = found->second;
            const std::uint8_t record[] = {0xC0,
                                           kHeader,  // the name, as asked
                                           0,
                                           1,  // A
                                           0,
                                           1,  // IN
                                           0,
                                           0,
                                           0,
                                           60,  // seconds to keep it
                                           0,
                                           4,
                                           static_cast<std::uint8_t>(address >> 24),
                                           static_cast<std::uint8_t>(address >> 16),
                                           static_cast<std::uint8_t>(address >> 8),
                                           static_cast<std::uint8_t>(address)};
            out.insert(out.end(), std::begin(record), std::end(record));
        }
        return out;
    }

    using Clock = std::chrono::steady_clock;
    struct Due {
        Clock::time_point at;
        std::vector<std::uint8_t> answer;
        sockaddr_storage to;
        socklen_t toLength;
        bool operator>(const Due& other) const { return at > other.at; }
    };

    void Serve() {
        std::uint8_t buffer[1500];
        for (;;) {
            int waitMs = -1;
            if (!due_.empty()) {
                waitMs = static_cast<int>(std::max<std::int64_t>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(due_.top().at - Clock::now())
                           .count()));
            }
            pollfd watched[] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
            ::poll(watched, 2, waitMs);
            if (watched[1].revents) {
                return;
            }
            sockaddr_storage from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got = ::recvfrom(socket_, buffer, sizeof buffer, MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got > 0) {
                ++queries_;
                std::vector<std::uint8_t> answer = Answer(buffer, static_cast<size_t>(got));
                if (!answer.empty()) {
                    due_.push({Clock::now() + delay_, std::move(answer), from, fromLength});
                }
            }
            for (const Clock::time_point now = Clock::now(); !due_.empty() && due_.top().at <= now;
                 due_.pop()) {
                const Due& due = due_.top();
                ::sendto(socket_, due.answer.data(), due.answer.size(), 0,
                         reinterpret_cast<const sockaddr*>(&due.to), due.toLength);
            }
        }
    }

    std::unordered_map<std::string, std::uint32_t> addresses_;
    std::chrono::microseconds delay_;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> due_;
    int socket_ = -1;
    int wake_ = -1;
    std::string error_;
    std::atomic<int> queries_{0};
    std::thread thread_;
};

}  // namespace tamsor::testing
