#pragma once
// An HTTP server of the stand-in that sees each request as it came on the wire.
//
// The HTTP library parses requests and writes replies; this server owns the
// connections: it reads through a ConnectionStream (plain or TLS), hands the raw
// request head to a hook before the request is routed, and lets that hook reset
// the connection instead of answering.
#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace tamsor::standin {

class RecordingServer : public httplib::Server {
public:
    // Called with the raw head ("GET / HTTP/1.1\r\n...\r\n\r\n") and the parsed
    // request, before routing. Returning false resets the connection unanswered.
    using HeadHook = std::function<bool(const std::string& head, const httplib::Request&)>;

    // `tls` null: plain HTTP.
    RecordingServer(std::shared_ptr<SSL_CTX> tls, HeadHook onHead);

    // Ends listening and every open connection soon; Server::stop() alone would
    // leave idle keep-alive connections waiting.
    void Shutdown();

    // Listening, with every connection thread started. A program that forks
    // (test programs start buses and tools) should not do so while threads are
    // still being made: ThreadSanitizer's runtime is known to fail then.
    bool Serving() const { return is_running() && threadsStarted_; }

private:
    bool process_and_close_socket(socket_t sock) override;

    std::shared_ptr<SSL_CTX> tls_;
    HeadHook onHead_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> threadsStarted_{false};
};

}  // namespace tamsor::standin
