#pragma once
// The general HTTP request routine over the platform's request object.
#include <optional>
#include <string>

#include "platform/internet/internet.h"

namespace tamsor::service {

// The request methods by their numbers; a number outside them sends a GET.
enum class HttpMethod : int { Get = 0, Post, Head, Put, Options, Delete, Trace, Connect };

struct HttpRequestParams {
    std::string url;
    HttpMethod method = HttpMethod::Get;
    std::string postText;
    std::optional<std::string> cookies;  // in/out; nullopt = not given
    std::string headers;                 // in/out: lines "Name: value" joined by CR LF
    bool noRedirect = false;
    std::string postBytes;
    std::string proxy;
    int timeoutSeconds = 0;  // -1: the object's own; below 1: 15 s
    std::string proxyUser;
    std::string proxyPassword;
    platform::CredentialsFor proxyCredentialsFor = platform::CredentialsFor::Proxy;
    platform::HttpRequestObject* requestObject = nullptr;
    bool mergeCookies = true;
    bool completeHeaders = true;
    bool normaliseNames = true;
};

struct HttpResponse {
    std::string body;
    int status = 0;
    std::string returnedHeaders;
    std::string returnedCookies;
};

HttpResponse HttpRequest(platform::Internet& internet, HttpRequestParams& params);

std::string NormaliseHeaderNames(const std::string& headers);
std::string MergeCookies(const std::string& sent, const std::string& returned);
std::string EncodeBase64(const std::string& bytes);

}  // namespace tamsor::service
