/*
 * Sends one HTTP request through a platform request object and returns its body, headers, status
 * and cookies. The object is either the caller's or one made here. It is configured with timeouts,
 * proxy, verb and URL, and the redirect option. The header text in `params` is then completed,
 * normalised and set line by line, together with proxy authorisation and cookies. After Send, the
 * response is read back, and returned cookies may be merged into the caller's. `params` is in/out:
 * its headers and cookies can be rewritten.
 */
#include "service/http_request.h"

#include <array>
#include <climits>
#include <memory>

#include "service/http_request_parts.h"
#include "service/http_text.h"

namespace tamsor::service {

namespace {

// Indexed by HttpMethod's number, so the order must match the enum: Get = 0 maps to "GET", Connect
// = 7 to "CONNECT".
constexpr std::array<const char*, 8> kVerbs{"GET",     "POST",   "HEAD",  "PUT",
                                            "OPTIONS", "DELETE", "TRACE", "CONNECT"};
constexpr int kDefaultTimeoutMs = 15000;

// Converts seconds to milliseconds: 0 or negative gives 15 s, 20 gives 20000, and anything above
// 2147483 s is capped at INT_MAX. The multiply is done in long long so it cannot overflow int
// first.
int TimeoutMs(int seconds) {
    if (seconds < 1) {
        return kDefaultTimeoutMs;
    }
    const long long ms = static_cast<long long>(seconds) * 1000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Sets one "Name: value" line: name before the first colon, value after it,
// both trimmed.
void SetHeaderLine(platform::HttpRequestObject& object, const std::string& line) {
    const size_t colon = line.find(':');
    const std::string name = http_text::Trim(std::string_view(line).substr(0, colon));
    // With no colon, npos makes the whole trimmed line the name and the value empty.
    const std::string value = colon == std::string::npos
                                  ? std::string()
                                  : http_text::Trim(std::string_view(line).substr(colon + 1));
    if (name == "Connection" && value == "keep-alive") {
        return;  // the request object keeps its connection itself
    }
    object.SetRequestHeader(name, value);
}

}  // namespace

HttpResponse HttpRequest(platform::Internet& internet, HttpRequestParams& params) {
    HttpResponse response;
    const int methodNumber = static_cast<int>(params.method);
    // An out-of-range method number falls back to GET, so kVerbs is never indexed outside its
    // eight entries.
    const HttpMethod method = methodNumber < 0 || methodNumber >= static_cast<int>(kVerbs.size())
                                  ? HttpMethod::Get
                                  : params.method;

    // `created` owns an object made here and frees it on return; a caller-supplied object is only
    // borrowed.
    std::unique_ptr<platform::HttpRequestObject> created;
    platform::HttpRequestObject* object = params.requestObject;
    if (object == nullptr) {
        created = internet.CreateRequest();
        object = created.get();
    }
    // If no object could be had, the response stays default: empty body, status 0.
    if (object == nullptr) {
        return response;
    }

    // -1 leaves the object's own timeouts; any other value sets all four to the same length.
    if (params.timeoutSeconds != -1) {
        const int ms = TimeoutMs(params.timeoutSeconds);
        object->SetTimeouts(ms, ms, ms, ms);
    }
    if (!params.proxy.empty()) {
        object->SetProxy(platform::ProxySetting::Named, params.proxy);
    }
    object->Open(kVerbs[static_cast<size_t>(method)], params.url);
    if (params.noRedirect) {
        object->SetOption(platform::RequestOption::FollowRedirects, 0);
    }
    // No option asks the object to ignore certificate errors: servers are always
    // verified.

    if (params.completeHeaders) {
        // Defaults are added before normalising, so the added lines pass through
        // NormaliseHeaderNames too, and the rewritten text stays in params.headers for the caller.
        CompleteDefaultHeaders(params.headers, params.url, method == HttpMethod::Post);
    }
    if (params.normaliseNames) {
        params.headers = NormaliseHeaderNames(params.headers);
    }

    // Credentials are set only when a proxy is configured; for proxy-scoped ones a Basic header is
    // also sent, e.g. user "u" and password "p" give "Basic dTpw".
    if (!params.proxy.empty() && !params.proxyUser.empty()) {
        object->SetCredentials(params.proxyUser, params.proxyPassword, params.proxyCredentialsFor);
        if (params.proxyCredentialsFor == platform::CredentialsFor::Proxy) {
            object->SetRequestHeader(
                "Proxy-Authorization",
                "Basic " + EncodeBase64(params.proxyUser + ":" + params.proxyPassword));
        }
    }

    if (params.cookies) {
        std::string& cookies = *params.cookies;
        // Text such as "Cookie: a=1" loses every "Cookie:" label in any case, leaving " a=1",
        // since SetRequestHeader supplies the name; the stripped text is written back to the
        // caller.
        if (!cookies.empty() &&
            http_text::FindIgnoringCase(cookies, "Cookie:") != std::string::npos) {
            cookies = http_text::RemoveAllIgnoringCase(cookies, "Cookie:");
        }
        object->SetRequestHeader("Cookie", cookies);
    }

    // Without CR LF the whole text is one header line; otherwise each non-empty piece is one, so
    // blank lines are skipped.
    if (params.headers.find(http_text::kLineBreak) == std::string::npos) {
        if (!params.headers.empty()) {
            SetHeaderLine(*object, params.headers);
        }
    } else {
        for (const std::string& line : http_text::Split(params.headers, http_text::kLineBreak)) {
            if (!line.empty()) {
                SetHeaderLine(*object, line);
            }
        }
    }

    // Non-empty postBytes take precedence; postText is sent only when postBytes is empty.
    object->Send(params.postBytes.empty() ? params.postText : params.postBytes);

    response.body = object->ResponseBody();
    response.returnedHeaders = object->AllResponseHeaders();
    response.status = object->Status();
    (void)object->StatusText();

    // Only with merging on and cookies given is the result merged with the sent cookies, and it
    // then replaces the caller's cookies too.
    response.returnedCookies = CollectReturnedCookies(response.returnedHeaders);
    if (params.mergeCookies && params.cookies) {
        response.returnedCookies = MergeCookies(*params.cookies, response.returnedCookies);
        *params.cookies = response.returnedCookies;
    }
    return response;
}

// Standard base64 with '=' padding: "Man" gives "TWFu", "M" gives "TQ==", and empty input gives
// empty text.
std::string EncodeBase64(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // Bytes are read as unsigned so values above 0x7F do not sign-extend into the 24-bit
        // group; the missing bytes of a final group read as zero.
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) {
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        // A final group of one byte emits two characters plus "==", one of two bytes emits three
        // plus "=".
        text += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        text += left > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    return text;
}

}  // namespace tamsor::service
