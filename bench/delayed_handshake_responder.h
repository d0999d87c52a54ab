#pragma once
// Answers TCP handshakes late, for a kernel without netem: every address routed
// into a TUN device answers a SYN with a SYN-ACK 20 to 80 ms later (the same delay
// for the same address each time), so the prober's handshakes are real ones, timed
// by the kernel's own TCP, with the delay a line far away would add. A FIN that
// follows (the prober closes at once) is answered with a reset, so no socket
// lingers. Everything else sent in is dropped. Root only, inside a network
// namespace of the caller's own.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace tamsor::bench {

class DelayedHandshakeResponder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kShortestDelayMs = 20;
    static constexpr int kLongestDelayMs = 80;

    // The delay of `address` (IPv4, host order): spread over the whole range by
    // a multiplicative hash, so neighbouring addresses differ.
    static std::chrono::milliseconds DelayOf(std::uint32_t address) {
        const std::uint32_t spread = (address * 2654435761u) >> 16;
        return std::chrono::milliseconds(kShortestDelayMs +
                                         spread % (kLongestDelayMs - kShortestDelayMs + 1));
    }

    // Makes the TUN device `device`; it lives as long as this object. Bring it up
    // and give it its addresses after this.
    explicit DelayedHandshakeResponder(const std::string& device) {
        tun_ = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (tun_ < 0) {
            error_ = std::string("cannot open /dev/net/tun: ") + std::strerror(errno);
            return;
        }
        ifreq request{};
        std::strncpy(request.ifr_name, device.c_str(), IFNAMSIZ - 1);
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        if (::ioctl(tun_, TUNSETIFF, &request) != 0) {
            error_ = std::string("cannot make the TUN device: ") + std::strerror(errno);
            return;
        }
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { Serve(); });
    }
    ~DelayedHandshakeResponder() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t wrote = ::write(wake_, &one, sizeof one);
            thread_.join();
        }
        for (const int fd : {tun_, wake_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    DelayedHandshakeResponder(const DelayedHandshakeResponder&) = delete;
    DelayedHandshakeResponder& operator=(const DelayedHandshakeResponder&) = delete;

    // Empty once the device is there.
    const std::string& Error() const { return error_; }
    // SYNs seen so far, and the most that waited for their answer at once: the
    // handshakes in flight, counted where they arrive.
    int Syns() const { return syns_; }
    // SYN-ACKs sent so far.
    int Answered() const { return answered_; }
    int MostWaiting() const { return mostWaiting_; }
    void ForgetMostWaiting() { mostWaiting_ = static_cast<int>(waiting_.load()); }

private:
    using Packet = std::vector<std::uint8_t>;
    struct Due {
        Clock::time_point at;
        Packet packet;
        bool operator>(const Due& other) const { return at > other.at; }
    };

    static std::uint16_t Read16(const std::uint8_t* at) {
        return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
    }
    static std::uint32_t Read32(const std::uint8_t* at) {
        return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
               at[3];
    }
    static void Write16(std::uint8_t* at, std::uint32_t value) {
        at[0] = static_cast<std::uint8_t>(value >> 8);
        at[1] = static_cast<std::uint8_t>(value);
    }
    static void Write32(std::uint8_t* at, std::uint32_t value) {
        Write16(at, value >> 16);
        Write16(at + 2, value);
    }
    static std::uint32_t Sum(const std::uint8_t* data, size_t length, std::uint32_t total = 0) {
        for (size_t i = 0; i + 1 < length; i += 2) {
            total += Read16(data + i);
        }
        if (length % 2) {
            total += std::uint32_t{data[length - 1]} << 8;
        }
        return total;
    }
    static std::uint16_t Fold(std::uint32_t total) {
        while (total >> 16) {
            total = (total & 0xFFFF) + (total >> 16);
        }
        return static_cast<std::uint16_t>(~total & 0xFFFF);
    }

    // A bare TCP segment (no options) from the packet's destination back to its
    // source.
    static Packet Reply(const std::uint8_t* in, const std::uint8_t* tcp, std::uint32_t sequence,
                        std::uint32_t acknowledged, std::uint8_t flags) {
        Packet out(40, 0);
        std::uint8_t* ip = out.data();
        ip[0] = 0x45;
        Write16(ip + 2, 40);
        ip[8] = 64;
        ip[9] = IPPROTO_TCP;
        std::memcpy(ip + 12, in + 16, 4);  // from the address asked for
        std::memcpy(ip + 16, in + 12, 4);  // to the prober
        Write16(ip + 10, Fold(Sum(ip, 20)));
        std::uint8_t* answer = out.data() + 20;
        std::memcpy(answer, tcp + 2, 2);  // from the port asked for
        std::memcpy(answer + 2, tcp, 2);  // to the prober's port
        Write32(answer + 4, sequence);
        Write32(answer + 8, acknowledged);
        answer[12] = 5 << 4;
        answer[13] = flags;
        Write16(answer + 14, 65535);
        std::uint8_t pseudo[12];
        std::memcpy(pseudo, ip + 12, 8);
        pseudo[8] = 0;
        pseudo[9] = IPPROTO_TCP;
        Write16(pseudo + 10, 20);
        Write16(answer + 16, Fold(Sum(answer, 20, Sum(pseudo, 12))));
        return out;
    }

    void Take(const std::uint8_t* in, size_t length, Clock::time_point now) {
        constexpr std::uint32_t kOurSequence = 0x5EED;
        constexpr std::uint8_t kFin = 0x01, kSyn = 0x02, kRst = 0x04, kAck = 0x10;
        if (length < 40 || in[0] >> 4 != 4 || in[9] != IPPROTO_TCP) {
            return;
        }
        const size_t header = static_cast<size_t>(in[0] & 0x0F) * 4;
        if (length < header + 20) {
            return;
        }
        const std::uint8_t* tcp = in + header;
        const std::uint8_t flags = tcp[13];
        const std::uint32_t sequence = Read32(tcp + 4);
        if ((flags & (kSyn | kAck)) == kSyn) {
            ++syns_;
            waiting_.fetch_add(1);
            mostWaiting_ = std::max(mostWaiting_.load(), static_cast<int>(waiting_.load()));
            due_.push({now + DelayOf(Read32(in + 16)),
                       Reply(in, tcp, kOurSequence, sequence + 1, kSyn | kAck)});
        } else if (flags & kFin) {
            Send(Reply(in, tcp, Read32(tcp + 8), 0, kRst));
        }
    }

    void Send(const Packet& packet) {
        [[maybe_unused]] const ssize_t wrote = ::write(tun_, packet.data(), packet.size());
    }

    void Serve() {
        std::array<std::uint8_t, 65536> buffer;
        for (;;) {
            int waitMs = -1;
            if (!due_.empty()) {
                waitMs = static_cast<int>(std::max<std::int64_t>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(due_.top().at - Clock::now())
                           .count()));
            }
            pollfd watched[] = {{tun_, POLLIN, 0}, {wake_, POLLIN, 0}};
            ::poll(watched, 2, waitMs);
            if (watched[1].revents) {
                return;
            }
            const Clock::time_point now = Clock::now();
            while (!due_.empty() && due_.top().at <= now) {
                Send(due_.top().packet);
                due_.pop();
                waiting_.fetch_sub(1);
                ++answered_;
            }
            for (ssize_t got; (got = ::read(tun_, buffer.data(), buffer.size())) > 0;) {
                Take(buffer.data(), static_cast<size_t>(got), now);
            }
        }
    }

    int tun_ = -1;
    int wake_ = -1;
    std::string error_;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> due_;
    std::atomic<int> syns_{0};
    std::atomic<int> waiting_{0};
    std::atomic<int> answered_{0};
    std::atomic<int> mostWaiting_{0};
    std::thread thread_;
};

}  // namespace tamsor::bench
