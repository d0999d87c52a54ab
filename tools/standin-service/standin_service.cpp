/*
 * Runs two loopback servers, plain HTTP and HTTPS, that share one request log, one switch board
 * and one data set, and sends every method on every path through Serve. OnHead records each
 * request head before routing, and there the close-without-reply switch can reset the connection.
 * Serve then attaches the body and applies the switches around the endpoint's answer: delay,
 * public-IP overrides, replaced or broken bodies, forced status, extra headers, and oversized or
 * cut-off streams. Start must succeed before requests are served, and Stop, which the destructor
 * also runs, ends sleeps, connections and server threads.
 */
#include "standin_service.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>
#include <thread>

#include "recording_server.h"
#include "standin_endpoints.h"
#include "standin_replies.h"
#include "standin_switches.h"
#include "tls_identity.h"

namespace tamsor::standin {

namespace {

// Both servers bind only to this loopback address.
constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kBrokenBody = "<html><body>502 Bad Gateway</body></html>";
constexpr size_t kMiB = size_t{1024} * 1024;
constexpr size_t kFillerChunk = 64 * 1024;
// Methods the HTTP library routes itself; the others get the same answers through
// the pre-routing handler.
constexpr std::array<std::string_view, 7> kRouted{"GET",    "HEAD",    "POST", "PUT",
                                                  "DELETE", "OPTIONS", "PATCH"};

// The request target with the value of a "password" parameter hidden.
std::string MaskPassword(std::string target) {
    // Only the first "password=" is masked, and 9 is its length:
    // "/userinfo/?user=a&password=pw&type=x" becomes "/userinfo/?user=a&password=***&type=x".
    const size_t start = target.find("password=");
    if (start != std::string::npos) {
        const size_t valueStart = start + 9;
        // With no '&' after the value, the value runs to the end of the target.
        const size_t valueEnd = std::min(target.find('&', valueStart), target.size());
        target.replace(valueStart, valueEnd - valueStart, "***");
    }
    return target;
}

// Writing to a side file and then renaming it means a reader of `path` sees either no file or the
// whole text.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
    const std::string partial = path + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        if (!file || !(file << text) || !file.flush()) {
            return false;
        }
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

std::string MakePrivateFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tamsor-standin-XXXXXX";
    // mkdtemp fills in the X's in place; an empty result makes Start report that ca.pem cannot be
    // written.
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace

struct StandinService::Impl {
    StandinOptions options;
    SwitchBoard switches;
    RequestLog log;
    mutable std::mutex dataMutex;
    // Held as shared const data, so a request in flight keeps its own copy while SetData swaps in
    // another.
    std::shared_ptr<const StandinData> data = std::make_shared<StandinData>();
    std::unique_ptr<RecordingServer> http;
    std::unique_ptr<RecordingServer> https;
    std::thread httpThread;
    std::thread httpsThread;
    std::string privateFolder;
    std::mutex stderrMutex;
    // Counts the public-IP queries answered with a rotating address.
    std::atomic<size_t> publicIpQueries{0};
    // A scripted run of public-IP replies, taken in turn; the last one stays.
    std::mutex sequenceMutex;
    std::vector<std::pair<std::string, std::string>> sequence;
    size_t sequenceNext = 0;

    // With replies A and B, successive calls give A, B, B, B and so on, because the index is
    // clamped to the last entry.
    std::optional<std::pair<std::string, std::string>> NextInSequence() {
        std::lock_guard lock(sequenceMutex);
        if (sequence.empty()) {
            return std::nullopt;
        }
        const size_t at = std::min(sequenceNext, sequence.size() - 1);
        sequenceNext = at + 1;
        return sequence[at];
    }

    std::shared_ptr<const StandinData> CurrentData() const {
        std::lock_guard lock(dataMutex);
        return data;
    }

    void LogLine(const std::string& line) {
        if (options.logToStderr) {
            std::lock_guard lock(stderrMutex);
            std::fprintf(stderr, "standin: %s\n", line.c_str());
        }
    }

    // Runs for every head before routing, so requests that get reset are still recorded; the
    // server's logger never sees them, which is why the line is written here.
    bool OnHead(const char* scheme, const std::string& head, const httplib::Request& request) {
        RecordedRequest record = ParseRequestHead(head);
        record.scheme = scheme;
        record.clientPort = request.remote_port;
        record.serverPort = request.local_port;
        const Switches now = switches.Snapshot();
        // A reset happens only where the switch applies to this path; returning false makes
        // RecordingServer drop the connection.
        const bool reset = now.closeWithoutReply && now.AppliesTo(request.path);
        if (reset) {
            LogLine(std::string(scheme) + " \"" + record.method + " " +
                    MaskPassword(record.target) + " " + record.version + "\" connection reset");
        }
        log.Add(std::move(record));
        return !reset;
    }

    void Serve(const httplib::Request& request, httplib::Response& response) {
        // Matched by ports to the record that OnHead added for this connection, since the body
        // arrives after the head.
        log.AttachBody(request.remote_port, request.local_port, request.body);
        const Switches now = switches.Snapshot();
        const bool applies = now.AppliesTo(request.path);
        // A delay that Sleep reports as cut short is answered with 503 and no body.
        if (applies && now.delay.count() > 0 && !switches.Sleep(now.delay)) {
            response.status = 503;
            return;
        }
        // The fixed public-IP switch wins, then the scripted sequence, then the rotating address;
        // the counter advances only when neither of the first two gives a reply.
        std::optional<std::pair<std::string, std::string>> publicIp = now.publicIp;
        if (!publicIp && IsPublicIpPath(request.path)) {
            publicIp = NextInSequence();
        }
        if (!publicIp && IsPublicIpPath(request.path)) {
            publicIp = RotatingPublicIp(publicIpQueries.fetch_add(1));
        }
        EndpointReply reply = AnswerEndpoint(*CurrentData(), request, publicIp);
        // Replaced bodies are keyed by exact path and apply even when the switches are limited to
        // another path; a broken body, where it applies, overrides them.
        if (const auto replaced = now.replacedBodies.find(request.path);
            replaced != now.replacedBodies.end()) {
            reply.body = replaced->second;
        }
        if (applies && now.brokenBody) {
            reply.body = kBrokenBody;
            reply.contentType = "text/html";
        }
        if (applies && now.forcedStatus != 0) {
            reply.status = now.forcedStatus;
        }
        response.status = reply.status;
        // Only redirects carry a location, so other replies get no Location header.
        if (!reply.location.empty()) {
            response.set_header("Location", reply.location);
        }
        // Extra headers go on every reply, whether or not the switches apply to this path.
        for (const auto& [name, value] : now.extraResponseHeaders) {
            response.set_header(name, value);
        }
        // An oversized body takes precedence over a cut-off one.
        if (applies && now.oversizedMiB > 0) {
            StreamFiller(response, now.oversizedMiB * kMiB);
        } else if (applies && now.breakBodyAfter) {
            StreamCutOff(response, std::move(reply), *now.breakBodyAfter);
        } else {
            response.set_content(reply.body, reply.contentType);
        }
    }

    void StreamFiller(httplib::Response& response, size_t total) {
        // One shared 64 KiB chunk is written again and again: 3 MiB is 3145728 bytes, or 48 full
        // chunks.
        auto chunk = std::make_shared<const std::string>(kFillerChunk, 'x');
        response.set_content_provider(
            total, "application/octet-stream",
            [this, chunk](size_t, size_t length, httplib::DataSink& sink) {
                // Once the switch board is stopping the provider fails, which ends a long download
                // when the service shuts down.
                return !switches.Stopping() &&
                       sink.write(chunk->data(), std::min(length, chunk->size()));
            });
    }

    // Announces the whole body, sends its first `sent` bytes and drops the connection.
    static void StreamCutOff(httplib::Response& response, EndpointReply reply, size_t sent) {
        auto body = std::make_shared<const std::string>(std::move(reply.body));
        response.set_content_provider(
            body->size(), reply.contentType,
            [body, sent](size_t offset, size_t length, httplib::DataSink& sink) {
                // The content length still announces the full body. For a 100-byte body cut at 40,
                // the first call writes 40 bytes and the next call, at offset 40, fails and the
                // connection drops. A cut at or past the body's size sends the whole body.
                if (offset >= sent) {
                    return false;
                }
                return sink.write(body->data() + offset, std::min(length, sent - offset));
            });
    }

    void Install(RecordingServer& server, const char* scheme) {
        const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
            Serve(request, response);
        };
        // The pattern ".*" routes every path of each of these methods to Serve.
        server.Get(".*", serve).Post(".*", serve).Put(".*", serve).Delete(".*", serve);
        server.Options(".*", serve).Patch(".*", serve);
        // Methods without a route of their own (TRACE, CONNECT) are answered too.
        server.set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                // Routed methods go on to the routes above; every other method is served here and
                // marked as handled.
                if (std::find(kRouted.begin(), kRouted.end(), request.method) != kRouted.end()) {
                    return httplib::Server::HandlerResponse::Unhandled;
                }
                Serve(request, response);
                return httplib::Server::HandlerResponse::Handled;
            });
        server.set_logger(
            [this, scheme](const httplib::Request& request, const httplib::Response& response) {
                LogLine(std::string(scheme) + " \"" + request.method + " " +
                        MaskPassword(request.target) + " " + request.version + "\" " +
                        std::to_string(response.status));
            });
        server.set_keep_alive_timeout(5);
        server.set_keep_alive_max_count(100);
        // Replies go out at once: a reply split over two writes (TLS records,
        // headers and body) would otherwise wait for the client's delayed ACK.
        server.set_tcp_nodelay(true);
    }
};

// Impl is made first, and the options are moved into it afterwards.
StandinService::StandinService(StandinOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

StandinService::~StandinService() {
    Stop();
    // Only a folder the service made itself is removed; rmdir leaves it in place if anything else
    // is still in it.
    if (!impl_->privateFolder.empty()) {
        std::remove(caFile_.c_str());
        rmdir(impl_->privateFolder.c_str());
    }
}

bool StandinService::Start(std::string* error) {
    std::string reason;
    // Every failure copies `reason` into `error`, when one is given, and returns false.
    const auto fail = [&error, &reason] {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    Impl& impl = *impl_;
    std::optional<StandinData> loaded = LoadStandinData(impl.options.dataFolder, reason);
    if (!loaded) {
        return fail();
    }
    // Loaded data goes through SetData so that it sits behind the same shared pointer that
    // requests read.
    SetData(std::move(*loaded));
    // Without a certificate file a new identity is made; otherwise the given certificate, key and
    // trust file are loaded.
    const std::optional<TlsIdentity> identity =
        impl.options.certFile.empty() ? MakeTlsIdentity(reason)
                                      : LoadTlsIdentity(impl.options.certFile, impl.options.keyFile,
                                                        impl.options.trustFile, reason);
    if (!identity) {
        return fail();
    }

    impl.http = std::make_unique<RecordingServer>(
        nullptr, [&impl](const std::string& head, const httplib::Request& request) {
            return impl.OnHead("http", head, request);
        });
    impl.https = std::make_unique<RecordingServer>(
        identity->context, [&impl](const std::string& head, const httplib::Request& request) {
            return impl.OnHead("https", head, request);
        });
    impl.Install(*impl.http, "http");
    impl.Install(*impl.https, "https");
    // Port 0 asks for any free port and returns the one chosen; a fixed port returns itself, or -1
    // when binding fails.
    const auto bind = [](RecordingServer& server, int port) {
        if (port == 0) {
            return server.bind_to_any_port(kLoopback);
        }
        return server.bind_to_port(kLoopback, port) ? port : -1;
    };
    httpPort_ = bind(*impl.http, impl.options.httpPort);
    httpsPort_ = bind(*impl.https, impl.options.httpsPort);
    if (httpPort_ <= 0 || httpsPort_ <= 0) {
        // The message names the HTTP port option when that bind failed, and the HTTPS one
        // otherwise.
        reason = "cannot listen on 127.0.0.1 port " +
                 std::to_string(httpPort_ <= 0 ? impl.options.httpPort : impl.options.httpsPort);
        return fail();
    }
    // Each server listens on its own thread until Shutdown.
    impl.httpThread = std::thread([&impl] { impl.http->listen_after_bind(); });
    impl.httpsThread = std::thread([&impl] { impl.https->listen_after_bind(); });
    // Stop() only ends servers that run; the ports accept connections already.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond until both servers listen with their worker threads started, giving
    // up after ten seconds.
    while (!impl.http->Serving() || !impl.https->Serving()) {
        if (std::chrono::steady_clock::now() > deadline) {
            reason = "the servers did not start";
            return fail();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::string folder = impl.options.certFolder;
    // Without a certificate folder a private temporary one is made, and it is remembered so that
    // the destructor can remove it.
    if (folder.empty()) {
        folder = impl.privateFolder = MakePrivateFolder();
    }
    caFile_ = folder + "/ca.pem";
    // An empty folder here means mkdtemp failed.
    if (folder.empty() || !WriteFileAtomically(caFile_, identity->trustPem)) {
        reason = "cannot write " + caFile_;
        return fail();
    }
    impl.LogLine("listening on " + HttpBaseUrl() + " and " + HttpsBaseUrl() + ", trust " + caFile_);
    return true;
}

void StandinService::Stop() {
    Impl& impl = *impl_;
    // The switch board is stopped first so that filler streams, which check it, fail instead of
    // keeping connections busy while the servers shut down.
    impl.switches.Stop();
    // Before Start, or after Start failed early, the servers are null and the threads are not
    // joinable, so these loops do nothing.
    for (auto* server : {impl.http.get(), impl.https.get()}) {
        if (server != nullptr) {
            server->Shutdown();
        }
    }
    for (auto* thread : {&impl.httpThread, &impl.httpsThread}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
}

std::string StandinService::HttpBaseUrl() const {
    return std::string("http://") + kLoopback + ":" + std::to_string(httpPort_);
}

std::string StandinService::HttpsBaseUrl() const {
    return std::string("https://") + kLoopback + ":" + std::to_string(httpsPort_);
}

void StandinService::SetDelay(std::chrono::milliseconds delay) {
    // Each setter changes one field of the switches; the other fields keep their values until
    // ResetSwitches.
    impl_->switches.Update([delay](Switches& s) { s.delay = delay; });
}

void StandinService::ForceStatus(int status) {
    impl_->switches.Update([status](Switches& s) { s.forcedStatus = status; });
}

void StandinService::SetBrokenBody(bool on) {
    impl_->switches.Update([on](Switches& s) { s.brokenBody = on; });
}

void StandinService::SetOversizedBody(size_t mebibytes) {
    impl_->switches.Update([mebibytes](Switches& s) { s.oversizedMiB = mebibytes; });
}

void StandinService::SetCloseWithoutReply(bool on) {
    impl_->switches.Update([on](Switches& s) { s.closeWithoutReply = on; });
}

void StandinService::SetBreakBodyAfter(std::optional<size_t> bytes) {
    impl_->switches.Update([bytes](Switches& s) { s.breakBodyAfter = bytes; });
}

void StandinService::LimitSwitchesToPath(const std::string& path) {
    impl_->switches.Update([&path](Switches& s) { s.onlyPath = path; });
}

void StandinService::ReplaceBody(const std::string& path, const std::string& body) {
    impl_->switches.Update([&](Switches& s) { s.replacedBodies[path] = body; });
}

void StandinService::SetExtraResponseHeaders(
    std::vector<std::pair<std::string, std::string>> headers) {
    // Replaces the whole previous set of extra headers.
    impl_->switches.Update(
        [&headers](Switches& s) { s.extraResponseHeaders = std::move(headers); });
}

void StandinService::SetPublicIpReply(const std::string& ip, const std::string& location) {
    impl_->switches.Update([&](Switches& s) { s.publicIp = std::make_pair(ip, location); });
}

void StandinService::SetPublicIpSequence(std::vector<std::pair<std::string, std::string>> replies) {
    // Restarts the sequence from its first reply.
    std::lock_guard lock(impl_->sequenceMutex);
    impl_->sequence = std::move(replies);
    impl_->sequenceNext = 0;
}

void StandinService::ResetSwitches() {
    impl_->switches.Reset();
}

StandinData StandinService::Data() const {
    // Returns a copy, so later SetData calls do not change what the caller holds.
    return *impl_->CurrentData();
}

void StandinService::SetData(StandinData data) {
    // Built before taking the lock, which is then held only for the pointer swap.
    auto shared = std::make_shared<const StandinData>(std::move(data));
    std::lock_guard lock(impl_->dataMutex);
    impl_->data = std::move(shared);
}

std::vector<RecordedRequest> StandinService::Requests() const {
    return impl_->log.All();
}

std::optional<RecordedRequest> StandinService::LastRequest() const {
    return impl_->log.Last();
}

void StandinService::ClearRequests() {
    impl_->log.Clear();
}

bool StandinService::WaitForRequests(size_t count, std::chrono::milliseconds bound) const {
    return impl_->log.WaitForCount(count, bound);
}

}  // namespace tamsor::standin
