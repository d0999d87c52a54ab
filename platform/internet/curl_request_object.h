#pragma once
// The HTTP request object over libcurl: one easy handle per Send.
//
// On the wire a request carries Host, then exactly the headers that were set, in
// the order they were first set, then Content-Length when there is a body. libcurl
// adds nothing of its own: no default Accept, no Content-Type, no Expect, no
// Proxy-Connection. HTTP/1.1. A Proxy-Authorization header goes to the proxy only
// (after the other headers of a request sent through it, or on the tunnel's
// CONNECT) and is dropped when there is no proxy.
//
// Certificates are always verified (system store plus the configured CA); the
// option that would name certificate errors to ignore is accepted and has no effect.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/internet/internet.h"

namespace tamsor::platform {

namespace curl_detail {
struct TrustSources;
}

class CurlRequestObject : public HttpRequestObject {
public:
    // `trust`: where the CAs to verify servers against are found.
    explicit CurlRequestObject(std::shared_ptr<const curl_detail::TrustSources> trust);

    // Milliseconds; 0 or less means no limit for that phase. Resolving and
    // connecting share one limit (their sum). The send and receive limits end a
    // transfer on which nothing moves for that long (whole seconds, at least one).
    void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) override;
    // Named uses `proxy`; Default and Direct go direct.
    void SetProxy(ProxySetting setting, const std::string& proxy) override;
    void Open(const std::string& verb, const std::string& url) override;
    void SetOption(RequestOption option, int value) override;
    void SetCredentials(const std::string& user, const std::string& password,
                        CredentialsFor target) override;
    // A second header of the same name (any case) replaces the first in its place;
    // an empty value removes it. A name that is not an HTTP token, or a value with
    // a line break, is refused.
    void SetRequestHeader(const std::string& name, const std::string& value) override;
    void Send(const std::string& body) override;
    std::string ResponseBody() override { return body_; }
    // The response header lines as the server sent them, joined by CR LF, without
    // the status line.
    std::string AllResponseHeaders() override { return headers_; }
    int Status() override { return status_; }
    std::string StatusText() override { return statusText_; }

private:
    std::shared_ptr<const curl_detail::TrustSources> trust_;
    int connectMs_ = 60000;
    int sendMs_ = 30000;
    int receiveMs_ = 30000;
    std::string proxy_;
    std::string verb_;
    std::string url_;
    bool opened_ = false;
    bool followRedirects_ = true;
    std::pair<std::string, std::string> serverCredentials_;
    std::pair<std::string, std::string> proxyCredentials_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;

    std::string body_;
    std::string headers_;
    int status_ = 0;
    std::string statusText_;
};

}  // namespace tamsor::platform
