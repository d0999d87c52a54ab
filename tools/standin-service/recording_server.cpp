/*
 * Serves each accepted socket itself instead of through the library's own loop. A ConnectionStream
 * does the TLS handshake when a context is given, waits for each request under a keep-alive idle
 * limit and records the bytes of the request head. The hook given at construction sees that head
 * before routing and may reset the connection. Shutdown sets a flag that those waits check, so
 * idle connections end along with the listener.
 */
#include "recording_server.h"

#include <chrono>

#include "connection_stream.h"

namespace tamsor::standin {

namespace {

constexpr std::chrono::milliseconds kKeepAliveIdle{5000};
constexpr int kRequestsPerConnection = 100;
constexpr size_t kConnectionThreads = 16;

}  // namespace

RecordingServer::RecordingServer(std::shared_ptr<SSL_CTX> tls, HeadHook onHead)
    : tls_(std::move(tls)), onHead_(std::move(onHead)) {
    // The library calls this factory to make its worker pool; the flag set once the pool exists is
    // what Serving waits for.
    new_task_queue = [this] {
        auto* pool = new httplib::ThreadPool(kConnectionThreads);
        threadsStarted_ = true;
        return pool;
    };
}

void RecordingServer::Shutdown() {
    stopping_ = true;
    stop();
}

bool RecordingServer::process_and_close_socket(socket_t sock) {
    ConnectionStream stream(sock, tls_.get());
    if (!stream.Handshake()) {
        return false;
    }
    const auto keepWaiting = [this] { return !stopping_; };
    for (int count = 1; count <= kRequestsPerConnection; ++count) {
        if (!stream.WaitForRequest(kKeepAliveIdle, keepWaiting)) {
            break;
        }
        // Recording starts before the library reads the head, so TakeRecording in the hook returns
        // exactly this request's bytes.
        stream.StartRecording();
        bool closed = false;
        // The 100th request on a connection is passed as the last one, so its reply closes the
        // connection.
        const bool answered = process_request(stream, count == kRequestsPerConnection, closed,
                                              [this, &stream](httplib::Request& request) {
                                                  if (!onHead_(stream.TakeRecording(), request)) {
                                                      stream.Reset();
                                                  }
                                              });
        if (!answered || closed || stream.IsReset()) {
            break;
        }
    }
    return true;
}

}  // namespace tamsor::standin
