// The service client against the stand-in service on loopback: what goes on the
// wire for each endpoint, and how each kind of reply is judged.
#include "service/service_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/json_document.h"
#include "service/percent_encoding.h"
#include "tests/service/standin_client.h"

namespace tamsor::service {
namespace {

using standin::RecordedRequest;

class ServiceClientTest : public ::testing::Test {
protected:
    void SetUp() override { service.Start(); }

    // Gives the target of the latest recorded request. With none, it gives a marker text that
    // matches no expected target, so a request that was never sent shows up as a readable mismatch
    // instead of an access to an empty optional.
    std::string LastTarget() {
        auto last = standin.LastRequest();
        return last ? last->target : "(no request)";
    }

    RecordedRequest OnlyRequest() {
        auto requests = standin.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? RecordedRequest{} : requests.back();
    }

    testing::StandinClient service;
    standin::StandinService& standin = service.standin;
    platform::SimulatedOsVersion& osVersion = service.osVersion;
    std::unique_ptr<ServiceClient>& client = service.client;
};

TEST_F(ServiceClientTest, SignInSendsAPlainHttp10GetAndReadsTheExpiry) {
    SignInReply reply = client->SignIn("test", "test123");
    EXPECT_EQ(reply.code, "100");
    EXPECT_EQ(reply.expiry, "2027-06-30 23:59:59");
    EXPECT_EQ(reply.message, "");
    EXPECT_NE(reply.replyText.find("\"expiretime\": \"2027-06-30 23:59:59\""), std::string::npos);

    RecordedRequest request = OnlyRequest();
    EXPECT_EQ(request.scheme, "http");
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.version, "HTTP/1.0");
    // The query parameters go in the fixed order type, user, password, and the type value never
    // changes.
    EXPECT_EQ(request.target, "/userinfo/?type=tamsor&user=test&password=test123");
    EXPECT_EQ(request.Header("Accept"), "*/*");
    EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
}

TEST_F(ServiceClientTest, SignInValuesArriveExactlyAsTyped) {
    // Reserved characters and text outside ASCII are percent-encoded on the wire.
    SignInReply special = client->SignIn("special", "p&ss #1%x y+z");
    EXPECT_EQ(special.code, "100") << special.replyText;
    // Each reserved byte becomes % with two uppercase hex digits. A space becomes %20 rather than
    // "+", so the service gets the typed password back byte for byte.
    EXPECT_EQ(LastTarget(),
              "/userinfo/?type=tamsor&user=special&password=p%26ss%20%231%25x%20y%2Bz");

    SignInReply chinese = client->SignIn("张三", "zhangsan-密码");
    EXPECT_EQ(chinese.code, "100") << chinese.replyText;
    // The expected target is built with PercentEncode rather than literal escapes. This ties the
    // client's encoding to the helper tested at the end of this file.
    EXPECT_EQ(LastTarget(), "/userinfo/?type=tamsor&user=" + PercentEncode("张三") +
                                "&password=zhangsan-" + PercentEncode("密码"));

    // A value that spells another placeholder stays a value.
    SignInReply tricky = client->SignIn("[password]", "x");
    EXPECT_EQ(tricky.code, "102");
    EXPECT_EQ(LastTarget(), "/userinfo/?type=tamsor&user=%5Bpassword%5D&password=x");
}

TEST_F(ServiceClientTest, SignInRefusalsCarryTheServicesDecodedMessage) {
    struct Case {
        std::string user, password, code, message;
    };
    const std::vector<Case> cases = {
        {"test", "wrong", "101", "密码错误"},
        {"nobody", "x", "102", "用户不存在"},
        {"bob", "bob-pass", "103", "账号已过期"},
    };
    for (const auto& c : cases) {
        SignInReply reply = client->SignIn(c.user, c.password);
        EXPECT_EQ(reply.code, c.code) << c.user;
        EXPECT_EQ(reply.message, c.message) << c.user;
        EXPECT_EQ(reply.expiry, "") << c.user;
    }
}

// In these cases the code is the raw text between the code member and the data member, not a
// parsed number. A space or a leading zero stays in it, a member in between is swept in, and
// without a data member the code is empty. The expiry is filled only when the code text is exactly
// 100.
TEST_F(ServiceClientTest, SignInCodeIsComparedAsExactText) {
    struct Case {
        std::string body, code, expiry, message;
    };
    const std::vector<Case> cases = {
        {R"({"code": 100, "data": {"expiretime": "2030-01-01"}})", "100", "2030-01-01", ""},
        {R"({"code": 100 , "data": {"expiretime": "2030-01-01"}})", "100 ", "", ""},
        {R"({"code": 0100, "data": {"expiretime": "2030-01-01"}})", "0100", "", ""},
        // 100 not followed by the data member: everything up to the next marker.
        {R"({"code": 100, "user": "x", "data": {"expiretime": "2030-01-01"}})",
         R"(100, "user": "x")", "", ""},
        {R"({"code": 100})", "", "", ""},
        {R"({"status": "error", "msg": "\u5bc6\u7801\u9519\u8bef", "code": 101, "data": ""})",
         "101", "", "密码错误"},
        {"<html>busy</html>", "", "", ""},
    };
    for (const auto& c : cases) {
        // Each case replaces the /userinfo/ body before signing in, so no case relies on the body
        // left by the one before.
        standin.ReplaceBody("/userinfo/", c.body);
        SignInReply reply = client->SignIn("test", "test123");
        EXPECT_EQ(reply.code, c.code) << c.body;
        EXPECT_EQ(reply.expiry, c.expiry) << c.body;
        EXPECT_EQ(reply.message, c.message) << c.body;
    }
}

TEST_F(ServiceClientTest, SignInWithoutAReplyGivesEmptyValues) {
    // When the connection closes without a reply, every field comes back as empty text rather than
    // as an error code.
    standin.SetCloseWithoutReply(true);
    SignInReply reply = client->SignIn("test", "test123");
    EXPECT_EQ(reply.replyText, "");
    EXPECT_EQ(reply.code, "");
    EXPECT_EQ(reply.message, "");
    EXPECT_EQ(reply.expiry, "");
}

// Catalogues skip the primary base: the recorded scheme is http, so the request went to the
// fallback port. The Referer is that base plus the same path, the User-Agent is a different
// browser string from sign-in, and no Cookie header is sent at all.
TEST_F(ServiceClientTest, CataloguesComeFromTheFallbackBaseWithTheRequestObjectsHeaders) {
    CatalogueReply dynamicLines = client->FetchDynamicLines();
    ASSERT_NE(dynamicLines.text, "");
    JsonDocument document;
    ASSERT_TRUE(document.Parse(dynamicLines.text));
    EXPECT_EQ(document.GetCount("data"), static_cast<int>(standin.Data().dynamicLines.size()));

    RecordedRequest request = OnlyRequest();
    EXPECT_EQ(request.scheme, "http");
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/serverlistpc_tamsor/");
    EXPECT_EQ(request.body, "");
    EXPECT_EQ(request.Header("Accept"), "*/*");
    EXPECT_EQ(request.Header("Referer"), standin.HttpBaseUrl() + "/serverlistpc_tamsor/");
    EXPECT_EQ(request.Header("Accept-Language"), "zh-cn");
    EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    // Header appears to give an empty result here when the header is absent, so this checks that
    // the header was not sent, not merely that its value is empty.
    EXPECT_FALSE(request.Header("Cookie"));

    // Cleared so that OnlyRequest below counts only the static-list request.
    standin.ClearRequests();
    CatalogueReply staticLines = client->FetchStaticLines();
    ASSERT_TRUE(document.Parse(staticLines.text));
    EXPECT_EQ(document.GetText("data[0].ip"), standin.Data().staticLines.at(0).ip);
    EXPECT_EQ(OnlyRequest().target, "/getstaticiplist");
}

// Every failure gives empty text plus a number. A non-200 status or a closed connection gives
// kFetchNoAnswer, and a body that fails the JSON parse gives kFetchNotJson. Otherwise the number
// is the reply's own code when it differs from the one the endpoint expects (200 for dynamic
// lines, 100 for static ones), or 0 when the code is missing.
TEST_F(ServiceClientTest, CatalogueFailuresGiveTheirErrorNumbers) {
    struct Case {
        std::string name;
        bool dynamicLines;
        int forcedStatus = 0;
        bool brokenBody = false;
        bool closeWithoutReply = false;
        std::string body;
        FetchError error;
    };
    const std::string dynamicWith100 = R"({"code": 100, "data": []})";
    const std::string staticWith200 = R"({"code": 200, "data": []})";
    const std::vector<Case> cases = {
        {"404 with a valid body", true, 404, false, false, "", kFetchNoAnswer},
        {"500", false, 500, false, false, "", kFetchNoAnswer},
        {"no reply", true, 0, false, true, "", kFetchNoAnswer},
        {"broken body", true, 0, true, false, "", kFetchNotJson},
        {"script, not JSON", false, 0, false, false, "{code: 100, data: []}", kFetchNotJson},
        {"dynamic with the static code", true, 0, false, false, dynamicWith100, 100},
        {"static with the dynamic code", false, 0, false, false, staticWith200, 200},
        {"no code", true, 0, false, false, R"({"data": []})", 0},
    };
    for (const auto& c : cases) {
        // Switches persist from one request to the next, so each case starts from a reset before
        // setting its own.
        standin.ResetSwitches();
        standin.ForceStatus(c.forcedStatus);
        standin.SetBrokenBody(c.brokenBody);
        standin.SetCloseWithoutReply(c.closeWithoutReply);
        if (!c.body.empty()) {
            standin.ReplaceBody(c.dynamicLines ? "/serverlistpc_tamsor/" : "/getstaticiplist",
                                c.body);
        }
        CatalogueReply reply =
            c.dynamicLines ? client->FetchDynamicLines() : client->FetchStaticLines();
        EXPECT_EQ(reply.text, "") << c.name;
        EXPECT_EQ(reply.error, c.error) << c.name;
    }
}

// Binding is judged by a substring: any reply that contains "100" counts as success, and a
// connection closed without a reply counts as failure.
TEST_F(ServiceClientTest, BindingSucceedsWheneverTheReplyMentions100) {
    EXPECT_TRUE(client->BindStaticIp("carol", "203.0.113.10"));
    RecordedRequest request = OnlyRequest();
    EXPECT_EQ(request.scheme, "http");
    EXPECT_EQ(request.target, "/setstaticip/?user=carol&ip=203.0.113.10");
    EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");

    EXPECT_FALSE(client->BindStaticIp("carol", "192.0.2.99"));
    EXPECT_FALSE(client->BindStaticIp("dave", "203.0.113.10"));
    // The digits of 1007 contain 100, so this error text still counts as a successful binding.
    standin.ReplaceBody("/setstaticip/", "error 1007: try later");
    EXPECT_TRUE(client->BindStaticIp("dave", "203.0.113.10"));
    standin.ResetSwitches();
    standin.SetCloseWithoutReply(true);
    EXPECT_FALSE(client->BindStaticIp("carol", "203.0.113.10"));
}

// The address and location come from the ip and pos elements of the reply. A missing pos gives an
// empty location but still counts as replied; replied is false only when no reply arrives, and the
// address is then empty.
TEST_F(ServiceClientTest, PublicIpReportReadsAddressAndLocation) {
    standin.SetPublicIpReply("198.51.100.7", "广东省深圳市 电信");
    PublicIpReply reply = client->QueryPublicIp();
    EXPECT_TRUE(reply.replied);
    EXPECT_EQ(reply.ip, "198.51.100.7");
    EXPECT_EQ(reply.location, "广东省深圳市 电信");
    EXPECT_EQ(OnlyRequest().target, "/ipinfohtml/");

    standin.ReplaceBody("/ipinfohtml/", "<root><ip>198.51.100.8</ip></root>");
    reply = client->QueryPublicIp();
    EXPECT_TRUE(reply.replied);
    EXPECT_EQ(reply.ip, "198.51.100.8");
    EXPECT_EQ(reply.location, "");

    standin.ResetSwitches();
    standin.SetCloseWithoutReply(true);
    reply = client->QueryPublicIp();
    EXPECT_FALSE(reply.replied);
    EXPECT_EQ(reply.ip, "");
}

// The recorded scheme is https only when the simulated OS reports a workstation at 10.0 or 6.2.
// Any other version, and any non-workstation, goes out over plain http.
TEST_F(ServiceClientTest, PublicIpKeepsHttpsOnlyOnWorkstationsReporting10Or62) {
    struct Case {
        platform::OsVersionInfo version;
        std::string scheme;
    };
    const std::vector<Case> cases = {
        {{10, 0, true}, "https"}, {{6, 2, true}, "https"},  {{6, 1, true}, "http"},
        {{6, 3, true}, "http"},   {{10, 0, false}, "http"}, {{6, 2, false}, "http"},
        {{5, 1, true}, "http"},
    };
    for (const auto& c : cases) {
        // The same client is reused across versions, so it picks up the simulated version on each
        // query, not just once at construction.
        osVersion.Set(c.version);
        // Cleared so that LastRequest belongs to this case alone.
        standin.ClearRequests();
        PublicIpReply reply = client->QueryPublicIp();
        EXPECT_TRUE(reply.replied) << c.version.major << "." << c.version.minor;
        auto last = standin.LastRequest();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->scheme, c.scheme) << c.version.major << "." << c.version.minor
                                          << " workstation " << c.version.workstation;
    }
}

// Only ASCII letters, digits and -._~ pass through. Every other byte becomes % with two uppercase
// hex digits, including NUL, high bytes and each byte of a UTF-8 sequence. For example, 密 is the
// three bytes E5 AF 86 and becomes %E5%AF%86.
TEST(PercentEncodeTest, KeepsUnreservedCharactersOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"p&ss #1%x y+z", "p%26ss%20%231%25x%20y%2Bz"},
        {"a/b?c=d", "a%2Fb%3Fc%3Dd"},
        {"[user]", "%5Buser%5D"},
        {"密", "%E5%AF%86"},
        {std::string("\0\xFF", 2), "%00%FF"},
    };
    for (const auto& [value, encoded] : cases) {
        EXPECT_EQ(PercentEncode(value), encoded) << value;
    }
}

}  // namespace
}  // namespace tamsor::service
