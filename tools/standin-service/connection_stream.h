#pragma once
// One accepted connection of the stand-in, plain or TLS, as the stream the HTTP
// library reads requests from and writes replies to. It remembers the bytes of
// the request head as they are read, and it can be reset: no more reading or
// writing, and the close sends a TCP reset instead of an orderly end.
#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <functional>
#include <string>

namespace tamsor::standin {

class ConnectionStream : public httplib::Stream {
public:
    // Takes ownership of `fd`. `tls` null: plain HTTP.
    ConnectionStream(int fd, SSL_CTX* tls);
    ~ConnectionStream() override;
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // The TLS handshake; true at once for a plain connection.
    bool Handshake();
    // Waits until a request starts to arrive: false when the peer has gone quiet
    // for `idle`, or once `keepWaiting` says no.
    bool WaitForRequest(std::chrono::milliseconds idle, const std::function<bool()>& keepWaiting);
    // Starts recording what is read, and hands out what was recorded.
    void StartRecording();
    std::string TakeRecording();
    void Reset();
    bool IsReset() const { return reset_; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

private:
    bool Fill();
    bool PollFor(short events, std::chrono::milliseconds bound) const;

    int fd_;
    SSL* ssl_ = nullptr;
    std::string buffer_;
    size_t position_ = 0;
    bool recording_ = false;
    std::string recorded_;
    bool reset_ = false;
};

}  // namespace tamsor::standin
