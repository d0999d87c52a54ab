#include "connection_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tamsor::standin {

namespace {

constexpr std::chrono::milliseconds kIoTimeout{5000};
constexpr size_t kReadChunk = 16 * 1024;

// A write into a connection the peer has closed raises SIGPIPE. Plain writes avoid
// it with MSG_NOSIGNAL; TLS writes go through OpenSSL, so the signal is blocked on
// this connection thread and a pending one is taken away again.
void BlockBrokenPipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void DiscardBrokenPipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    // A zero timeout makes sigtimedwait return at once, so the loop only takes away SIGPIPEs
    // already pending and ends on the first call that returns anything else.
    const timespec now{0, 0};
    while (sigtimedwait(&set, nullptr, &now) == SIGPIPE) {
    }
}

void SetIoTimeouts(int fd) {
    timeval limit{};
    // Only whole seconds are set: 5000 ms gives tv_sec 5 and tv_usec stays 0. A read or write that
    // stalls longer fails instead of blocking the thread.
    limit.tv_sec = kIoTimeout.count() / 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// For any family other than IPv4 or IPv6, ip becomes empty and port keeps its value.
void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int fd, SSL_CTX* tls) : fd_(fd) {
    BlockBrokenPipeSignal();
    SetIoTimeouts(fd_);
    if (tls != nullptr) {
        ssl_ = SSL_new(tls);
        if (ssl_ != nullptr) {
            SSL_set_fd(ssl_, fd_);
        }
    }
}

ConnectionStream::~ConnectionStream() {
    if (reset_) {
        // Linger on with a zero time makes close drop unsent data and send RST. SSL_shutdown and
        // shutdown are skipped because either would start an orderly end first.
        linger abort{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    } else if (ssl_ != nullptr) {
        SSL_shutdown(ssl_);
    }
    if (ssl_ != nullptr) {
        SSL_free(ssl_);
    }
    if (!reset_) {
        shutdown(fd_, SHUT_RDWR);
    }
    close(fd_);
    // SSL_shutdown on a peer that has already closed can raise SIGPIPE; it is taken away before
    // the thread goes on.
    DiscardBrokenPipeSignal();
}

bool ConnectionStream::Handshake() {
    if (ssl_ == nullptr) {
        return true;
    }
    if (SSL_accept(ssl_) == 1) {
        return true;
    }
    reset_ = true;  // nothing to say to a peer that does not trust us
    return false;
}

bool ConnectionStream::PollFor(short events, std::chrono::milliseconds bound) const {
    pollfd entry{fd_, events, 0};
    const int ready = poll(&entry, 1, static_cast<int>(bound.count()));
    return ready > 0;
}

bool ConnectionStream::WaitForRequest(std::chrono::milliseconds idle,
                                      const std::function<bool()>& keepWaiting) {
    // The idle time is checked in 50 ms slices so keepWaiting is asked again after each one: an
    // idle of 1000 ms gives at most 20 polls.
    constexpr std::chrono::milliseconds kSlice{50};
    for (auto waited = std::chrono::milliseconds(0); waited < idle; waited += kSlice) {
        if (!keepWaiting()) {
            return false;
        }
        // Bytes already in buffer_, or decrypted and held by OpenSSL, never show up to poll on the
        // socket, so they count as an arriving request first.
        if (position_ < buffer_.size() || (ssl_ != nullptr && SSL_pending(ssl_) > 0) ||
            PollFor(POLLIN, kSlice)) {
            // Asked once more so that a stop which comes while data arrives still wins.
            return keepWaiting();
        }
    }
    return false;
}

void ConnectionStream::StartRecording() {
    recording_ = true;
    recorded_.clear();
}

std::string ConnectionStream::TakeRecording() {
    recording_ = false;
    return std::move(recorded_);
}

void ConnectionStream::Reset() {
    reset_ = true;
}

bool ConnectionStream::is_readable() const {
    if (reset_) {
        return false;
    }
    // Same order as in WaitForRequest: buffered and TLS-pending bytes first, then a poll bounded
    // by kIoTimeout.
    return position_ < buffer_.size() || (ssl_ != nullptr && SSL_pending(ssl_) > 0) ||
           PollFor(POLLIN, kIoTimeout);
}

bool ConnectionStream::is_writable() const {
    return !reset_ && PollFor(POLLOUT, kIoTimeout);
}

bool ConnectionStream::Fill() {
    // A refill happens only when the buffer is used up, so resetting position_ drops no unread
    // bytes.
    buffer_.resize(kReadChunk);
    position_ = 0;
    ssize_t got = 0;
    if (ssl_ != nullptr) {
        got = SSL_read(ssl_, buffer_.data(), static_cast<int>(buffer_.size()));
    } else {
        got = recv(fd_, buffer_.data(), buffer_.size(), 0);
    }
    // Zero or less means the peer ended, an error, or the receive timeout; the buffer is left
    // empty, so read returns 0.
    buffer_.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return got > 0;
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (reset_) {
        return -1;
    }
    if (position_ >= buffer_.size() && !Fill()) {
        return 0;
    }
    // Example: 100 buffered bytes at position 90 and a request for 64 copy 10, leaving the next
    // call to refill.
    const size_t count = std::min(size, buffer_.size() - position_);
    std::memcpy(ptr, buffer_.data() + position_, count);
    if (recording_) {
        recorded_.append(ptr, count);
    }
    position_ += count;
    return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    if (reset_) {
        return -1;
    }
    size_t written = 0;
    while (written < size) {
        ssize_t sent = 0;
        if (ssl_ != nullptr) {
            sent = SSL_write(ssl_, ptr + written, static_cast<int>(size - written));
        } else {
            sent = send(fd_, ptr + written, size - written, MSG_NOSIGNAL);
        }
        // On failure, bytes already sent are not reported; the caller only sees -1.
        if (sent <= 0) {
            DiscardBrokenPipeSignal();
            return -1;
        }
        written += static_cast<size_t>(sent);
    }
    return static_cast<ssize_t>(written);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        AddressOf(address, ip, port);
    }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        AddressOf(address, ip, port);
    }
}

}  // namespace tamsor::standin
