// The internet layer over libcurl against the stand-in: ReadUrl, IsOnline, the
// request object itself, and transfers of stopped workers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "platform/internet/curl_request_object.h"
#include "platform/toolkit/workers.h"
#include "service/http_request.h"
#include "standin_fixture.h"

namespace tamsor::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// A sign-in target whose JSON reply the first test compares byte for byte; the other tests use it
// where a request has to reach a real handler and return a non-empty body.
constexpr const char* kSignIn = "/userinfo/?type=tamsor&user=test&password=test123";

using CurlInternetTest = testing::StandinTest;

// ReadUrl sends HTTP/1.0 and, after Host, only its own User-Agent and Accept, in that order, so
// any header the transfer added by default would break the ElementsAre match.
TEST_F(CurlInternetTest, ReadUrlSendsAnHttp10GetWithExactlyItsTwoHeaders) {
    const std::string body = internet->ReadUrl(Http(kSignIn));
    EXPECT_EQ(
        body,
        "{\"code\": 100, \"data\": {\"user\": \"test\", \"expiretime\": \"2027-06-30 23:59:59\"}}");
    // value() throws if nothing was recorded, so a request that never reached the standin fails
    // here instead of being compared as empty fields.
    const auto wire = standin.LastRequest().value();
    EXPECT_EQ(wire.method + " " + wire.target + " " + wire.version,
              std::string("GET ") + kSignIn + " HTTP/1.0");
    EXPECT_THAT(
        wire.headers,
        ElementsAre(Pair("Host", "127.0.0.1:" + std::to_string(standin.HttpPort())),
                    Pair("User-Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"),
                    Pair("Accept", "*/*")));
}

TEST_F(CurlInternetTest, ReadUrlSendsTheUrlUnchanged) {
    // The target mixes a dot segment, percent escapes, a plus and a malformed escape; resolving
    // the dots, decoding or re-encoding anything would change the recorded target.
    const std::string target = "/a/../userinfo/?user=a%26b&password=%E5%AF%86%20x+y&x=%zz";
    internet->ReadUrl(Http(target));
    EXPECT_EQ(standin.LastRequest().value().target, target);
}

TEST_F(CurlInternetTest, ReadUrlReturnsWhateverBodyCame) {
    // ReadUrl returns the body even for an error status, and a body the server cuts short comes
    // back as the part that arrived, not as an empty string.
    EXPECT_EQ(internet->ReadUrl(Http("/missing")), "<html><body>404 Not Found</body></html>");

    const std::string whole = internet->ReadUrl(Http("/getstaticiplist"));
    // The full reply must be longer than 100 bytes, or breaking the body after 100 would not
    // shorten it and the comparison would prove nothing.
    ASSERT_GT(whole.size(), 100u);
    standin.SetBreakBodyAfter(100);
    EXPECT_EQ(internet->ReadUrl(Http("/getstaticiplist")), whole.substr(0, 100));
}

TEST_F(CurlInternetTest, ReadUrlGivesNothingWhenTheRequestFails) {
    // Each switch is undone with ResetSwitches before the next one; otherwise the closed
    // connection would also hide the oversized-body case.
    standin.SetCloseWithoutReply(true);
    EXPECT_EQ(internet->ReadUrl(Http("/probe")), "");
    standin.ResetSwitches();
    standin.SetOversizedBody(50);
    EXPECT_EQ(internet->ReadUrl(Http("/probe")), "");

    // Starting and then stopping a service gives a port that was just bound and is now closed, so
    // the connection is refused rather than left hanging.
    standin::StandinService gone;
    ASSERT_TRUE(gone.Start());
    const std::string closedPort = gone.HttpBaseUrl();
    gone.Stop();
    EXPECT_EQ(internet->ReadUrl(closedPort + "/probe"), "");
}

TEST_F(CurlInternetTest, HttpsIsVerifiedAgainstTheConfiguredCa) {
    EXPECT_NE(internet->ReadUrl(Https(kSignIn)), "");
    EXPECT_EQ(standin.LastRequest().value().scheme, "https");

    // The untrusting configuration fails the TLS handshake before any HTTP is sent, which the
    // empty request list confirms.
    CurlInternet untrusting(Config(false));
    standin.ClearRequests();
    EXPECT_EQ(untrusting.ReadUrl(Https(kSignIn)), "");
    EXPECT_TRUE(standin.Requests().empty());
}

// IsOnline sends a GET to the probe path with the configured agent, and any HTTP answer, even 503,
// counts as online.
TEST_F(CurlInternetTest, IsOnlineAsksTheProbePageWithItsOwnAgent) {
    EXPECT_TRUE(internet->IsOnline());
    const auto wire = standin.LastRequest().value();
    EXPECT_EQ(wire.method + " " + wire.target, "GET /probe");
    EXPECT_EQ(wire.Header("User-Agent"), "test");

    // Any answer counts, also an error status.
    standin.ForceStatus(503);
    EXPECT_TRUE(internet->IsOnline());
}

TEST_F(CurlInternetTest, IsOnlineIsFalseWhenTheProbeIsDeadOrNoInterfaceIsUp) {
    standin::StandinService gone;
    ASSERT_TRUE(gone.Start());
    Configuration config = Config();
    config.onlineProbeUrl = gone.HttpBaseUrl() + "/probe";
    gone.Stop();
    // The second constructor argument is a callable; as long as it returns true, the result
    // depends on whether the probe is answered.
    EXPECT_FALSE(CurlInternet(config, [] { return true; }).IsOnline());

    standin.SetCloseWithoutReply(true);
    EXPECT_FALSE(CurlInternet(Config(), [] { return true; }).IsOnline());

    standin.ResetSwitches();
    standin.ClearRequests();
    // When the callable returns false, IsOnline answers false without sending anything, so the
    // check runs before any transfer.
    EXPECT_FALSE(CurlInternet(Config(), [] { return false; }).IsOnline());
    EXPECT_TRUE(standin.Requests().empty());
}

// Names match without regard to case, and a repeat replaces the value in the first slot but keeps
// its first spelling; an empty value removes the header, and a value with CR LF or a name with a
// space is dropped. Unlike ReadUrl, no User-Agent or Accept is added.
TEST_F(CurlInternetTest, RequestObjectSendsHeadersInTheOrderFirstSet) {
    auto request = internet->CreateRequest();
    ASSERT_NE(request, nullptr);
    request->Open("GET", Http("/probe"));
    request->SetRequestHeader("X-First", "1");
    request->SetRequestHeader("X-Second", "2");
    request->SetRequestHeader("x-first", "replaced");  // same name: replaced in place
    request->SetRequestHeader("X-Gone", "3");
    request->SetRequestHeader("X-Gone", "");                 // empty value: removed
    request->SetRequestHeader("X-Bad", "a\r\nInjected: 1");  // refused
    request->SetRequestHeader("Bad Name", "1");              // refused
    request->Send("");
    EXPECT_EQ(request->Status(), 200);
    EXPECT_EQ(request->StatusText(), "OK");
    EXPECT_THAT(standin.LastRequest().value().headers,
                ElementsAre(Pair("Host", ::testing::_), Pair("X-First", "replaced"),
                            Pair("X-Second", "2")));
}

// After a redirect is followed, only the final response's headers are reported, joined by CRLF,
// with no status line and no trailing line break.
TEST_F(CurlInternetTest, RequestObjectReportsTheLastResponsesHeaders) {
    standin.SetExtraResponseHeaders({{"X-Tag", "t"}});
    auto request = internet->CreateRequest();
    request->Open("GET", Http("/redirect/?to=/missing"));
    request->Send("");
    EXPECT_EQ(request->Status(), 404);
    EXPECT_EQ(request->StatusText(), "Not Found");
    // The redirect's own headers are gone; no status line, no closing line break.
    EXPECT_EQ(request->AllResponseHeaders(),
              "Content-Length: 39\r\nContent-Type: text/html; charset=utf-8\r\n"
              "Keep-Alive: timeout=5, max=100\r\nX-Tag: t");
}

// The option is accepted but changes nothing: an untrusting configuration still fails, which
// leaves status 0 and an empty body.
TEST_F(CurlInternetTest, OptionToIgnoreCertificateErrorsHasNoEffect) {
    CurlInternet untrusting(Config(false));
    auto request = untrusting.CreateRequest();
    request->Open("GET", Https("/probe"));
    request->SetOption(platform::RequestOption::IgnoreCertificateErrors, 0x3300);
    request->Send("");
    EXPECT_EQ(request->Status(), 0);
    EXPECT_EQ(request->ResponseBody(), "");
}

// Send before Open, and Send after an Open with an invalid verb, both do nothing: the status stays
// 0 and the standin records no request.
TEST_F(CurlInternetTest, MembersBeforeOpenFailSilently) {
    auto request = internet->CreateRequest();
    request->Send("body");
    EXPECT_EQ(request->Status(), 0);
    request->Open("BAD VERB", Http("/probe"));
    request->Send("");
    EXPECT_EQ(request->Status(), 0);
    EXPECT_TRUE(standin.Requests().empty());
}

TEST_F(CurlInternetTest, StoppingAWorkerAbortsItsTransfer) {
    standin.SetDelay(std::chrono::minutes(5));
    std::atomic<int> status{-1};
    std::atomic<bool> read{false};
    toolkit::Workers workers;
    toolkit::WorkerHandle requester = workers.Start([this, &status] {
        service::HttpRequestParams params;
        params.url = Http("/probe");
        params.timeoutSeconds = 600;
        status = service::HttpRequest(*internet, params).status;
    });
    toolkit::WorkerHandle reader =
        workers.Start([this, &read] { read = internet->ReadUrl(Http(kSignIn)).empty(); });
    // Waiting for two recorded requests makes sure both transfers are in flight before the stop,
    // so this tests an abort and not a failure to connect.
    ASSERT_TRUE(standin.WaitForRequests(2));
    requester.RequestStop();
    reader.RequestStop();
    // Far less than the server's delay: only an aborted transfer ends in time.
    EXPECT_TRUE(workers.WaitAll(std::chrono::seconds(20)));
    // An aborted HttpRequest reports status 0, and the aborted ReadUrl returns an empty string.
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(read);
}

}  // namespace
}  // namespace tamsor::platform
