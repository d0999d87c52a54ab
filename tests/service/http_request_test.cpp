// HttpRequest against the stand-in service: what arrives on the wire, and what
// comes back to the caller.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/internet/simulated_internet.h"
#include "service/http_request.h"
#include "standin_fixture.h"

namespace tamsor::service {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using Headers = std::vector<std::pair<std::string, std::string>>;

// The agent HttpRequest adds when the caller gives none, as the last of its default headers.
constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

class HttpRequestTest : public testing::StandinTest {
protected:
    // params is passed by reference because HttpRequest writes back into it; tests read the
    // completed header text and the merged cookies afterwards.
    HttpResponse Send(HttpRequestParams& params) { return HttpRequest(*internet, params); }
    HttpResponse Get(const std::string& url) {
        HttpRequestParams params;
        params.url = url;
        return Send(params);
    }
    standin::RecordedRequest Wire() {
        // If nothing is recorded, the expectation fails and an empty record is returned, so the
        // later checks fail instead of throwing.
        EXPECT_TRUE(standin.WaitForRequests(1));
        return standin.LastRequest().value_or(standin::RecordedRequest{});
    }
};

// After Host, the default headers follow in a fixed order: Accept, Referer (the request URL
// itself), Accept-Language, then User-Agent. The request line is HTTP/1.1, where ReadUrl sends
// 1.0.
TEST_F(HttpRequestTest, PlainGetCarriesTheDefaultHeadersInOrder) {
    const std::string url = Http("/serverlistpc_tamsor/");
    HttpRequestParams params;
    params.url = url;
    const HttpResponse response = Send(params);

    EXPECT_EQ(response.status, 200);
    // rfind from position 0 can only match at the start, so this checks for a prefix.
    EXPECT_EQ(response.body.rfind("{\"code\": 200, ", 0), 0u);
    const standin::RecordedRequest wire = Wire();
    EXPECT_EQ(wire.method + " " + wire.target + " " + wire.version,
              "GET /serverlistpc_tamsor/ HTTP/1.1");
    const std::string host = "127.0.0.1:" + std::to_string(standin.HttpPort());
    EXPECT_THAT(wire.headers,
                ElementsAre(Pair("Host", host), Pair("Accept", "*/*"), Pair("Referer", url),
                            Pair("Accept-Language", "zh-cn"), Pair("User-Agent", kAgent)));
    EXPECT_TRUE(wire.body.empty());
    // The caller's header text comes back completed and normalised.
    EXPECT_EQ(params.headers, "Accept: */*\r\nReferer: " + url +
                                  "\r\nAccept-Language: zh-cn\r\nUser-Agent: " + kAgent);
}

// With normaliseNames false, the caller's lower-case name goes out as written and comes before
// every default. The text written back starts with the caller's line, then CRLF, then the
// defaults.
TEST_F(HttpRequestTest, CompletedHeaderTextStartsWithALineBreakWhenNotNormalised) {
    HttpRequestParams params;
    params.url = Http("/probe");
    params.normaliseNames = false;
    params.headers = "x-one: 1";
    Send(params);
    EXPECT_EQ(params.headers.rfind("x-one: 1\r\nAccept: */*\r\n", 0), 0u);
    EXPECT_THAT(Wire().HeaderNames(),
                ElementsAre("Host", "x-one", "Accept", "Referer", "Accept-Language", "User-Agent"));
}

// POST adds a form-encoded Content-Type and a Content-Length after the defaults, and the body is
// sent as given.
TEST_F(HttpRequestTest, PostAddsContentTypeAndSendsItsBody) {
    HttpRequestParams params;
    params.url = Http("/probe");
    params.method = HttpMethod::Post;
    params.postText = "a=1&b=2";
    EXPECT_EQ(Send(params).status, 200);
    const standin::RecordedRequest wire = Wire();
    EXPECT_EQ(wire.method, "POST");
    EXPECT_EQ(wire.body, "a=1&b=2");
    EXPECT_THAT(wire.HeaderNames(), ElementsAre("Host", "Accept", "Referer", "Accept-Language",
                                                "User-Agent", "Content-Type", "Content-Length"));
    EXPECT_EQ(wire.Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpRequestTest, ByteBodyWinsOverTextAndCallerContentTypeIsKept) {
    HttpRequestParams params;
    params.url = Http("/probe");
    params.method = HttpMethod::Post;
    params.postText = "text";
    // The explicit length keeps the embedded zero byte; a plain literal would end the string at
    // it.
    params.postBytes = std::string("\x01\x00\xff", 3);
    params.headers = "CONTENT-type: a";
    Send(params);
    const standin::RecordedRequest wire = Wire();
    EXPECT_EQ(wire.body, params.postBytes);
    // The caller's Content-Type comes first and no second one is added, while Content-Length still
    // is. Normalising upper-cases the first letter of each hyphen-separated part and leaves the
    // rest alone, so "CONTENT-type" becomes "CONTENT-Type".
    EXPECT_THAT(wire.HeaderNames(), ElementsAre("Host", "CONTENT-Type", "Accept", "Referer",
                                                "Accept-Language", "User-Agent", "Content-Length"));
    EXPECT_EQ(wire.Header("content-type"), "a");
}

struct MethodCase {
    // The int is cast straight to HttpMethod, so values outside the named methods reach the
    // mapping unchanged.
    int method;  // a number, as a caller may pass one outside the named methods
    const char* onTheWire;
};

class HttpRequestMethodTest : public HttpRequestTest,
                              public ::testing::WithParamInterface<MethodCase> {};

TEST_P(HttpRequestMethodTest, MapsTheNumberToItsVerb) {
    HttpRequestParams params;
    params.url = Http("/probe");
    params.method = static_cast<HttpMethod>(GetParam().method);
    Send(params);
    const standin::RecordedRequest wire = Wire();
    EXPECT_EQ(wire.method, GetParam().onTheWire);
    // Only 1 (POST) gets a Content-Type; PUT and the other verbs go without one.
    EXPECT_EQ(wire.Header("Content-Type").has_value(), GetParam().method == 1);
}

// 8, 9 and -1 lie outside the mapped range 0 to 7, and each of them goes out as GET.
INSTANTIATE_TEST_SUITE_P(Methods, HttpRequestMethodTest,
                         ::testing::Values(MethodCase{0, "GET"}, MethodCase{1, "POST"},
                                           MethodCase{2, "HEAD"}, MethodCase{3, "PUT"},
                                           MethodCase{4, "OPTIONS"}, MethodCase{5, "DELETE"},
                                           MethodCase{6, "TRACE"}, MethodCase{7, "CONNECT"},
                                           MethodCase{8, "GET"}, MethodCase{9, "GET"},
                                           MethodCase{-1, "GET"}));

// In this example the line without a colon and the Connection: keep-alive line are dropped, and
// the spaces around the agent value are trimmed. The caller's Accept and User-Agent keep the
// caller's order, and only the missing defaults, Referer then Accept-Language, follow them.
TEST_F(HttpRequestTest, CallerHeadersAreNormalisedAndKeepAliveIsNeverSent) {
    HttpRequestParams params;
    params.url = Http("/probe");
    params.headers =
        "accept: text/html\r\nx-requested-with: 1\r\nno colon\r\nConnection: keep-alive\r\n"
        "user-agent:  spaced agent  ";
    Send(params);
    const standin::RecordedRequest wire = Wire();
    EXPECT_THAT(wire.HeaderNames(), ElementsAre("Host", "Accept", "X-Requested-With", "User-Agent",
                                                "Referer", "Accept-Language"));
    EXPECT_EQ(wire.Header("Accept"), "text/html");
    EXPECT_EQ(wire.Header("User-Agent"), "spaced agent");
    EXPECT_FALSE(wire.Header("Connection").has_value());
}

// With completeHeaders false no defaults are added, so only Host and the caller's line go out, and
// Connection: close is kept.
TEST_F(HttpRequestTest, ConnectionCloseIsSentAndASingleHeaderLineIsSplitAtItsColon) {
    HttpRequestParams params;
    params.url = Http("/probe");
    params.completeHeaders = false;
    params.headers = "Connection: close";
    Send(params);
    EXPECT_THAT(Wire().headers,
                ElementsAre(Pair("Host", ::testing::_), Pair("Connection", "close")));
}

// Only headers named exactly Set-Cookie are collected, each cut at its first semicolon and joined
// with "; ". The lower-case line shows up only in returnedHeaders.
TEST_F(HttpRequestTest, SetCookieLinesAreCollectedExactlyByName) {
    standin.SetExtraResponseHeaders(
        {{"Set-Cookie", "a=1; path=/"}, {"Set-Cookie", "b=2"}, {"set-cookie", "z=9"}});
    const HttpResponse response = Get(Http("/probe"));
    EXPECT_EQ(response.returnedCookies, "a=1; b=2");
    EXPECT_NE(response.returnedHeaders.find("set-cookie: z=9"), std::string::npos);
}

// The "Cookie:" prefix is stripped before sending. Merging puts the returned cookies first, then
// the sent ones whose names are not yet present: b=2 gives way to the returned b=3, and a=1 comes
// last. The merged text is also written back to params.cookies.
TEST_F(HttpRequestTest, SentCookiesGoOutAndMergeWithTheReturnedOnes) {
    standin.SetExtraResponseHeaders({{"Set-Cookie", "b=3; path=/"}, {"Set-Cookie", "c=4"}});
    HttpRequestParams params;
    params.url = Http("/probe");
    params.cookies = "Cookie: a=1; b=2";
    const HttpResponse response = Send(params);
    EXPECT_EQ(Wire().Header("Cookie"), "a=1; b=2");
    EXPECT_EQ(response.returnedCookies, "b=3; c=4; a=1");
    EXPECT_EQ(params.cookies, "b=3; c=4; a=1");
}

// Without merging, returnedCookies holds only the server's cookies, and params.cookies is left as
// the caller set it.
TEST_F(HttpRequestTest, CookiesAreLeftAloneWithoutMerge) {
    standin.SetExtraResponseHeaders({{"Set-Cookie", "b=3"}});
    HttpRequestParams params;
    params.url = Http("/probe");
    params.cookies = "a=1";
    params.mergeCookies = false;
    const HttpResponse response = Send(params);
    EXPECT_EQ(response.returnedCookies, "b=3");
    EXPECT_EQ(params.cookies, "a=1");
}

// A followed redirect leaves the Location path as the last recorded target. With noRedirect, the
// 302 itself comes back, with its Location header in returnedHeaders.
TEST_F(HttpRequestTest, RedirectsAreFollowedUnlessForbidden) {
    const std::string url = Http("/redirect/?to=/probe");
    EXPECT_EQ(Get(url).status, 200);
    EXPECT_EQ(standin.LastRequest()->target, "/probe");

    HttpRequestParams params;
    params.url = url;
    params.noRedirect = true;
    const HttpResponse response = Send(params);
    EXPECT_EQ(response.status, 302);
    EXPECT_NE(response.returnedHeaders.find("Location: /probe"), std::string::npos);
}

// Nothing listens on port 1; with the standin as proxy it receives the absolute URL as target, and
// Proxy-Authorization comes last. The password contains a colon and is encoded whole; the expected
// value is fixed for these two strings.
TEST_F(HttpRequestTest, ProxyGetsTheRequestWithBasicCredentials) {
    HttpRequestParams params;
    // The stand-in itself plays the proxy: it sees the absolute target.
    params.url = "http://127.0.0.1:1/probe";
    params.proxy = "127.0.0.1:" + std::to_string(standin.HttpPort());
    params.proxyUser = "user";
    params.proxyPassword = "pa:ss";
    Send(params);
    const standin::RecordedRequest wire = Wire();
    EXPECT_EQ(wire.target, "http://127.0.0.1:1/probe");
    EXPECT_EQ(wire.Header("Proxy-Authorization"), "Basic dXNlcjpwYTpzcw==");
    EXPECT_THAT(wire.HeaderNames(), ElementsAre("Host", "Accept", "Referer", "Accept-Language",
                                                "User-Agent", "Proxy-Authorization"));
}

// For https the proxy receives a CONNECT to host and port, carrying the credentials and no
// Referer. Any request recorded after it must lack Proxy-Authorization.
TEST_F(HttpRequestTest, ProxyCredentialsNeverReachTheServerBehindATunnel) {
    HttpRequestParams params;
    params.url = "https://127.0.0.1:1/probe";
    params.proxy = "127.0.0.1:" + std::to_string(standin.HttpPort());
    params.proxyUser = "user";
    params.proxyPassword = "secret";
    // The stand-in refuses the tunnel; what matters is where the credentials went.
    EXPECT_EQ(Send(params).status, 0);
    const std::vector<standin::RecordedRequest> requests = standin.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method + " " + requests[0].target, "CONNECT 127.0.0.1:1");
    EXPECT_EQ(requests[0].Header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    EXPECT_FALSE(requests[0].Header("Referer").has_value());
    for (size_t i = 1; i < requests.size(); ++i) {
        EXPECT_FALSE(requests[i].Header("Proxy-Authorization").has_value());
    }
}

// Error statuses come back with their body and headers, and returnedHeaders leaves out the status
// line. ForceStatus changes only the status, so the path's usual JSON body still arrives with the
// 500.
TEST_F(HttpRequestTest, ErrorStatusComesBackWithItsBody) {
    const HttpResponse missing = Get(Http("/no-such-page"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "<html><body>404 Not Found</body></html>");
    EXPECT_NE(missing.returnedHeaders.find("Content-Length: 39"), std::string::npos);
    EXPECT_EQ(missing.returnedHeaders.find("HTTP/1.1"), std::string::npos);

    standin.ForceStatus(500);
    const HttpResponse failed = Get(Http("/getstaticiplist"));
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body.rfind("{\"code\": 100, ", 0), 0u);
}

TEST_F(HttpRequestTest, FailedTransfersGiveStatusZeroAndNothingElse) {
    struct Fault {
        const char* name;
        std::function<void(standin::StandinService&)> apply;
    };
    const std::vector<Fault> faults{
        {"reset", [](auto& s) { s.SetCloseWithoutReply(true); }},
        {"oversized", [](auto& s) { s.SetOversizedBody(50); }},
        {"cut off", [](auto& s) { s.SetBreakBodyAfter(5); }},
    };
    // Switches are reset on each pass so the faults do not stack. Even with a Set-Cookie
    // configured, a failed transfer gives status 0, no body and no headers, and leaves the
    // caller's cookies unmerged; a body cut short here counts as a failure.
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        standin.ResetSwitches();
        fault.apply(standin);
        standin.SetExtraResponseHeaders({{"Set-Cookie", "b=3"}});
        HttpRequestParams params;
        params.url = Http("/serverlistpc_tamsor/");
        params.cookies = "a=1";
        const HttpResponse response = Send(params);
        EXPECT_EQ(response.status, 0);
        EXPECT_TRUE(response.body.empty());
        EXPECT_TRUE(response.returnedHeaders.empty());
        EXPECT_EQ(params.cookies, "a=1");
    }
}

// A one-second timeout against a thirty-second delay returns status 0 and an empty body long
// before the server would answer.
TEST_F(HttpRequestTest, AStalledServerEndsTheCallAtTheTimeout) {
    standin.SetDelay(std::chrono::seconds(30));
    HttpRequestParams params;
    params.url = Http("/probe");
    params.timeoutSeconds = 1;
    const HttpResponse response = Send(params);
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpRequestTest, HttpsIsRefusedUnlessTheServersCaIsTrusted) {
    EXPECT_EQ(Get(Https("/getstaticiplist")).status, 200);
    EXPECT_EQ(standin.LastRequest()->scheme, "https");

    // The untrusting configuration refuses the same server, and HttpRequest reports the refusal
    // only as status 0 with an empty body.
    platform::CurlInternet untrusting(Config(false));
    HttpRequestParams params;
    params.url = Https("/getstaticiplist");
    const HttpResponse refused = HttpRequest(untrusting, params);
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(refused.body.empty());
}

// SimulatedInternet supplies no request object here, so HttpRequest returns status 0 without
// sending anything, and params.headers and params.cookies are not rewritten.
TEST_F(HttpRequestTest, NoRequestObjectLeavesEverythingUnchanged) {
    platform::SimulatedInternet noObjects;
    HttpRequestParams params;
    params.url = Http("/probe");
    params.headers = "x: 1";
    params.cookies = "a=1";
    const HttpResponse response = HttpRequest(noObjects, params);
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(params.headers, "x: 1");
    EXPECT_EQ(params.cookies, "a=1");
    EXPECT_EQ(standin.Requests().size(), 0u);
}

// Records what the routine asks of a request object, for the settings that do
// not show on the wire.
class RecordingObject : public platform::HttpRequestObject {
public:
    // One entry per SetTimeouts call, holding the four values in argument order.
    std::vector<std::vector<int>> timeouts;
    // Every SetOption call, in the order made, with the value passed.
    std::vector<std::pair<platform::RequestOption, int>> options;
    void SetTimeouts(int a, int b, int c, int d) override { timeouts.push_back({a, b, c, d}); }
    void SetProxy(platform::ProxySetting, const std::string&) override {}
    void Open(const std::string&, const std::string&) override {}
    void SetOption(platform::RequestOption option, int value) override {
        options.emplace_back(option, value);
    }
    void SetCredentials(const std::string&, const std::string&, platform::CredentialsFor) override {
    }
    void SetRequestHeader(const std::string&, const std::string&) override {}
    void Send(const std::string&) override {}
    std::string ResponseBody() override { return {}; }
    std::string AllResponseHeaders() override { return {}; }
    int Status() override { return 0; }
    std::string StatusText() override { return {}; }
};

TEST(HttpRequestSettingsTest, TimeoutsAndOptionsGivenToTheObject) {
    struct Case {
        int timeoutSeconds;
        bool noRedirect;
        std::vector<std::vector<int>> timeouts;
        std::vector<std::pair<platform::RequestOption, int>> options;
    };
    // Seconds become milliseconds for all four timeouts, so 20 gives 20000 each. Zero or a
    // negative value gives 15000, except -1, which leads to no SetTimeouts call at all.
    // FollowRedirects is set to 0 only for noRedirect; otherwise no option is set.
    const std::vector<Case> cases{
        {0, false, {{15000, 15000, 15000, 15000}}, {}},
        {-5, false, {{15000, 15000, 15000, 15000}}, {}},
        {20, true, {{20000, 20000, 20000, 20000}}, {{platform::RequestOption::FollowRedirects, 0}}},
        {-1, false, {}, {}},
        // Certificate errors are never to be ignored: IgnoreCertificateErrors is not set.
    };
    platform::SimulatedInternet unused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeoutSeconds);
        RecordingObject object;
        HttpRequestParams params;
        // RecordingObject sends nothing, so this address is never contacted; only the recorded
        // settings matter.
        params.url = "http://127.0.0.1:1/";
        params.timeoutSeconds = c.timeoutSeconds;
        params.noRedirect = c.noRedirect;
        // The calls recorded in object show that HttpRequest uses the object given here.
        params.requestObject = &object;
        HttpRequest(unused, params);
        EXPECT_EQ(object.timeouts, c.timeouts);
        EXPECT_EQ(object.options, c.options);
    }
}

}  // namespace
}  // namespace tamsor::service
