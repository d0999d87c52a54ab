#pragma once
// The platform's internet layer: an HTTP request object, a plain URL read and a
// reachability probe. Every call blocks its thread and reports failure only
// through its results; a transfer on a stopped worker aborts.
#include <memory>
#include <string>

namespace tamsor::platform {

// How a request object reaches the server: the system's default, straight, or
// through the proxy named with the setting.
enum class ProxySetting : int { Default = 0, Direct = 1, Named = 2 };

// The options a request object is told about. Only FollowRedirects acts; the
// option that would name certificate errors to ignore is accepted and has no
// effect, since servers are always verified.
enum class RequestOption : int { IgnoreCertificateErrors = 4, FollowRedirects = 6 };

// Whom a pair of credentials is for.
enum class CredentialsFor : int { Server = 0, Proxy = 1 };

// The members of an HTTP request object. A failing member reports nothing; values
// read afterwards come back empty or 0.
class HttpRequestObject {
public:
    virtual ~HttpRequestObject() = default;
    virtual void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) = 0;
    // ProxySetting::Named uses the given proxy ("host:port").
    virtual void SetProxy(ProxySetting setting, const std::string& proxy) = 0;
    virtual void Open(const std::string& verb, const std::string& url) = 0;
    // FollowRedirects: 1 or 0. Other options are accepted and ignored.
    virtual void SetOption(RequestOption option, int value) = 0;
    virtual void SetCredentials(const std::string& user, const std::string& password,
                                CredentialsFor target) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    virtual void Send(const std::string& body) = 0;
    virtual std::string ResponseBody() = 0;
    virtual std::string AllResponseHeaders() = 0;
    virtual int Status() = 0;
    virtual std::string StatusText() = 0;
};

class Internet {
public:
    virtual ~Internet() = default;
    // A new request object, or null when none can be made.
    virtual std::unique_ptr<HttpRequestObject> CreateRequest() = 0;
    // The body of a plain GET: the bytes received so far when the transfer
    // breaks, empty when it fails.
    virtual std::string ReadUrl(const std::string& url) = 0;
    virtual bool IsOnline() = 0;
};

}  // namespace tamsor::platform
