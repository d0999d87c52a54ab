#include "platform/internet/curl_request_object.h"

#include <algorithm>
#include <string_view>

#include "platform/internet/curl_transfer.h"
#include "platform/system/ascii_case.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::platform {

namespace {

using curl_detail::AppendLine;
using curl_detail::EasyHandle;
using curl_detail::HeaderList;

// However the phases are limited, a transfer that keeps trickling ends here.
constexpr long kWholeTransferLimitMs = 10L * 60 * 1000;

// The characters besides letters and digits that an HTTP token (a method or a
// header name) may hold.
constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";

bool IsTokenCharacter(unsigned char c) {
    return std::isalnum(c) != 0 ||
           kTokenSymbols.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsToken(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return IsTokenCharacter(static_cast<unsigned char>(c));
    });
}

// Whole seconds for libcurl's stall check, rounded up.
long StallSeconds(int ms) {
    return std::max(1L, (static_cast<long>(ms) + 999) / 1000);
}

}  // namespace

CurlRequestObject::CurlRequestObject(std::shared_ptr<const curl_detail::TrustSources> trust)
    : trust_(std::move(trust)) {}

void CurlRequestObject::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) {
    connectMs_ = connectMs > 0 ? connectMs + std::max(0, resolveMs) : 0;
    sendMs_ = sendMs;
    receiveMs_ = receiveMs;
}

void CurlRequestObject::SetProxy(ProxySetting setting, const std::string& proxy) {
    proxy_ = setting == ProxySetting::Named ? proxy : std::string();
}

void CurlRequestObject::Open(const std::string& verb, const std::string& url) {
    opened_ = IsToken(verb) && !url.empty();
    verb_ = verb;
    url_ = url;
    requestHeaders_.clear();
}

void CurlRequestObject::SetOption(RequestOption option, int value) {
    if (option == RequestOption::FollowRedirects) {
        followRedirects_ = value != 0;
    }
    // IgnoreCertificateErrors would name certificate errors to ignore; certificates
    // are always verified, so it is accepted and has no effect, like every other option.
}

void CurlRequestObject::SetCredentials(const std::string& user, const std::string& password,
                                       CredentialsFor target) {
    if (target == CredentialsFor::Server) {
        serverCredentials_ = {user, password};
    } else if (target == CredentialsFor::Proxy) {
        proxyCredentials_ = {user, password};
    }
}

void CurlRequestObject::SetRequestHeader(const std::string& name, const std::string& value) {
    if (!IsToken(name) || value.find_first_of("\r\n") != std::string::npos) {
        return;
    }
    auto same = std::find_if(
        requestHeaders_.begin(), requestHeaders_.end(),
        [&name](const auto& header) { return EqualIgnoringAsciiCase(header.first, name); });
    if (value.empty()) {
        if (same != requestHeaders_.end()) {
            requestHeaders_.erase(same);
        }
    } else if (same != requestHeaders_.end()) {
        same->second = value;
    } else {
        requestHeaders_.emplace_back(name, value);
    }
}

void CurlRequestObject::Send(const std::string& body) {
    body_.clear();
    headers_.clear();
    status_ = 0;
    statusText_.clear();
    if (!opened_) {
        return;
    }
    EasyHandle easy(curl_easy_init());
    if (!easy) {
        return;
    }
    CURL* handle = easy.get();
    curl_detail::ApplyCommonOptions(handle, *trust_);
    curl_easy_setopt(handle, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, followRedirects_ ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);

    // The method. A body goes with any method but HEAD; POST and PUT always say
    // how long theirs is, also when it is empty.
    if (verb_ == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (verb_ == "POST") {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
    } else if (verb_ == "GET" && body.empty()) {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, verb_.c_str());
    }
    if (verb_ != "HEAD" && (verb_ == "POST" || verb_ == "PUT" || !body.empty())) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    }

    // Time limits.
    if (connectMs_ > 0) {
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs_));
    }
    if (sendMs_ > 0 && receiveMs_ > 0) {
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                         StallSeconds(std::max(sendMs_, receiveMs_)));
    }
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kWholeTransferLimitMs);

    // Proxy and credentials. Without a proxy of its own the object goes direct and
    // ignores proxy variables of the environment.
    curl_easy_setopt(handle, CURLOPT_PROXY, proxy_.c_str());
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "");  // a given proxy has no exceptions
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!serverCredentials_.first.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, serverCredentials_.first.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, serverCredentials_.second.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    if (!proxyCredentials_.first.empty()) {
        curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, proxyCredentials_.first.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, proxyCredentials_.second.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }

    // Headers: exactly those set, in order; "Name:" switches off libcurl's own.
    // Proxy credentials go to the proxy only: never to a server at the end of a
    // tunnel, nor to any server when there is no proxy.
    HeaderList list;
    HeaderList proxyList;
    bool hasAccept = false;
    bool hasContentType = false;
    for (const auto& [name, value] : requestHeaders_) {
        hasAccept = hasAccept || EqualIgnoringAsciiCase(name, "Accept");
        hasContentType = hasContentType || EqualIgnoringAsciiCase(name, "Content-Type");
        const bool forProxy = EqualIgnoringAsciiCase(name, "Proxy-Authorization");
        if (forProxy && proxy_.empty()) {
            continue;
        }
        if (!AppendLine(forProxy ? proxyList : list, name + ": " + value)) {
            return;
        }
    }
    if ((!hasAccept && !AppendLine(list, "Accept:")) ||
        (!hasContentType && !AppendLine(list, "Content-Type:")) || !AppendLine(list, "Expect:") ||
        !AppendLine(list, "Proxy-Connection:")) {
        return;
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(handle, CURLOPT_PROXYHEADER, proxyList.get());
    curl_easy_setopt(handle, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);

    curl_detail::Reply reply;
    curl_detail::CollectInto(handle, reply);
    const CURLcode result = curl_detail::PerformUntilStopped(handle, toolkit::CurrentStopToken());
    if (result != CURLE_OK || reply.tooLarge) {
        return;
    }
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    status_ = static_cast<int>(code);
    statusText_ = std::move(reply.statusText);
    body_ = std::move(reply.body);
    for (const std::string& line : reply.headerLines) {
        if (!headers_.empty()) {
            headers_ += "\r\n";
        }
        headers_ += line;
    }
}

}  // namespace tamsor::platform
