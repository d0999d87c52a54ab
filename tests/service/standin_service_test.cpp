// The stand-in service itself: its replies keep the shapes the client's markers
// need, its data is a realistic catalogue, and its switches work on both ports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <set>
#include <string>

#include "service/http_request.h"
#include "standin_fixture.h"

namespace tamsor::standin {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class StandinServiceTest : public testing::StandinTest {
protected:
    std::string Read(const std::string& url) { return internet->ReadUrl(url); }
};

struct SignInCase {
    std::string user;
    std::string password;  // percent-encoded as it goes into the URL
    std::string reply;
};

TEST_F(StandinServiceTest, SignInRepliesHaveTheMarkedShapes) {
    const std::vector<SignInCase> cases{
        {"test", "test123",
         R"({"code": 100, "data": {"user": "test", "expiretime": "2027-06-30 23:59:59"}})"},
        {"special", "p%26ss%20%231%25x%20y%2Bz",
         R"({"code": 100, "data": {"user": "special", "expiretime": "2027-06-30 23:59:59"}})"},
        {"%E5%BC%A0%E4%B8%89", "zhangsan-%E5%AF%86%E7%A0%81",
         R"({"code": 100, "data": {"user": "\u5f20\u4e09", "expiretime": "2027-06-30 23:59:59"}})"},
        {"test", "wrong",
         R"({"status": "error", "msg": "\u5bc6\u7801\u9519\u8bef", "code": 101, "data": ""})"},
        {"nobody", "x",
         R"({"status": "error", "msg": "\u7528\u6237\u4e0d\u5b58\u5728", "code": 102, "data": ""})"},
        {"bob", "bob-pass",
         R"({"status": "error", "msg": "\u8d26\u53f7\u5df2\u8fc7\u671f", "code": 103, "data": ""})"},
    };
    for (const SignInCase& c : cases) {
        SCOPED_TRACE(c.user);
        // User and password are joined into the URL raw, so each case holds them already
        // percent-encoded.
        EXPECT_EQ(Read(Http("/userinfo/?type=tamsor&user=" + c.user + "&password=" + c.password)),
                  c.reply);
    }
}

// The dynamic list carries code 200 and lines without an ip member. The static list carries code
// 100, and its lines end with an ip member.
TEST_F(StandinServiceTest, CataloguesCarryTheirCodesAndLines) {
    const std::string dynamic = Read(Http("/serverlistpc_tamsor/"));
    EXPECT_THAT(dynamic, StartsWith(R"({"code": 200, "msg": "success", "data": [{"province": ")"));
    EXPECT_THAT(
        dynamic,
        HasSubstr(
            R"("domain": "bj-bj-ct1.lines.tamsor.example", "isp": "\u7535\u4fe1", "status": 0})"));
    EXPECT_THAT(dynamic, Not(HasSubstr("\"ip\"")));

    const std::string statics = Read(Http("/getstaticiplist"));
    EXPECT_THAT(statics, StartsWith(R"({"code": 100, )"));
    EXPECT_THAT(statics, HasSubstr(R"(, "ip": "203.0.113.10"})"));
}

// Checks the catalogue's breadth: 34 provinces, exactly three carriers, at least three distinct
// status values including -1 and 0, some domain with uppercase letters, at least 300 dynamic and
// 24 static lines, and an address on every static line.
TEST_F(StandinServiceTest, DataIsARealisticCatalogue) {
    const StandinData data = standin.Data();
    std::set<std::string> provinces;
    std::set<std::string> carriers;
    std::set<int> statuses;
    bool upperCaseDomain = false;
    for (const Line& line : data.dynamicLines) {
        provinces.insert(line.province);
        carriers.insert(line.isp);
        statuses.insert(line.status);
        // The flag turns true at the first domain holding an uppercase ASCII letter and stays true
        // from then on.
        upperCaseDomain = upperCaseDomain || line.domain.find_first_of(
                                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos;
    }
    EXPECT_EQ(provinces.size(), 34u);
    EXPECT_EQ(carriers, (std::set<std::string>{"电信", "联通", "移动"}));
    EXPECT_TRUE(statuses.count(-1) && statuses.count(0) && statuses.size() >= 3);
    EXPECT_TRUE(upperCaseDomain);
    EXPECT_GE(data.dynamicLines.size(), 300u);
    EXPECT_GE(data.staticLines.size(), 24u);
    for (const Line& line : data.staticLines) {
        EXPECT_FALSE(line.ip.empty()) << line.domain;
    }
}

// Allowed pairs get a reply containing 100 and refused ones do not, matching the substring check
// the client applies when binding.
TEST_F(StandinServiceTest, BindingRepliesContain100OnlyWhenAllowed) {
    struct Case {
        const char* user;
        const char* ip;
        bool allowed;
    };
    for (const Case& c :
         {Case{"carol", "203.0.113.10", true}, Case{"test", "198.51.100.13", true},
          Case{"carol", "198.51.100.13", false}, Case{"dave", "203.0.113.10", false},
          Case{"test", "192.0.2.1", false}, Case{"nobody", "203.0.113.10", false}}) {
        SCOPED_TRACE(std::string(c.user) + " " + c.ip);
        const std::string reply =
            Read(Http(std::string("/setstaticip/?user=") + c.user + "&ip=" + c.ip));
        EXPECT_EQ(reply.find("100") != std::string::npos, c.allowed) << reply;
    }
}

// Both ports share one address counter that advances on every query. SetPublicIpReply then fixes
// the reply for later queries on either port.
TEST_F(StandinServiceTest, PublicIpReplyNamesANewAddressEachTimeOrTheConfiguredOne) {
    // Each query, on either port, gets the next address, as a redialled tunnel would.
    EXPECT_EQ(Read(Https("/ipinfohtml/")),
              "<root><ip>203.0.113.10</ip><pos>广东省深圳市 电信</pos></root>");
    EXPECT_EQ(Read(Http("/ipinfohtml/")),
              "<root><ip>203.0.113.11</ip><pos>浙江省杭州市 联通</pos></root>");
    standin.SetPublicIpReply("203.0.113.77", "浙江省杭州市 联通");
    EXPECT_EQ(Read(Http("/ipinfohtml/")),
              "<root><ip>203.0.113.77</ip><pos>浙江省杭州市 联通</pos></root>");
    EXPECT_EQ(Read(Https("/ipinfohtml/")),
              "<root><ip>203.0.113.77</ip><pos>浙江省杭州市 联通</pos></root>");
}

// The same checks run over HTTP and then HTTPS, and each step resets the switches so nothing
// carries over from the step or pass before.
TEST_F(StandinServiceTest, SwitchesChangeRepliesOnBothPorts) {
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure);
        const auto url = [&](const std::string& path) { return secure ? Https(path) : Http(path); };
        standin.ResetSwitches();
        standin.SetBrokenBody(true);
        // The broken-body switch swaps the catalogue for an HTML error page, which is what the
        // client tests see as a body that is not JSON.
        EXPECT_EQ(Read(url("/serverlistpc_tamsor/")), "<html><body>502 Bad Gateway</body></html>");

        standin.ResetSwitches();
        standin.ReplaceBody("/getstaticiplist", "{\"code\": 7}");
        // Limiting the switches to /probe confines the close-without-reply switch to that path,
        // while the body replaced for /getstaticiplist still applies.
        standin.LimitSwitchesToPath("/probe");
        standin.SetCloseWithoutReply(true);
        EXPECT_EQ(Read(url("/getstaticiplist")), "{\"code\": 7}");
        EXPECT_EQ(Read(url("/probe")), "");
    }
}

// With completeHeaders false, only the given headers go out, in their given order, after the Host
// line and before Content-Length. The percent-encoded target is logged as it was sent, not
// decoded.
TEST_F(StandinServiceTest, LogHoldsEachRequestAsSent) {
    service::HttpRequestParams params;
    params.url = Http("/setstaticip/?user=a%20b&ip=1");
    params.method = service::HttpMethod::Put;
    params.postText = "payload";
    params.completeHeaders = false;
    params.headers = "X-B: 2\r\nX-A: 1";
    service::HttpRequest(*internet, params);
    // value() throws if nothing was recorded, which fails the test.
    const RecordedRequest wire = standin.LastRequest().value();
    EXPECT_EQ(wire.head, "PUT /setstaticip/?user=a%20b&ip=1 HTTP/1.1\r\nHost: 127.0.0.1:" +
                             std::to_string(standin.HttpPort()) +
                             "\r\nX-B: 2\r\nX-A: 1\r\nContent-Length: 7\r\n\r\n");
    EXPECT_EQ(wire.body, "payload");
    EXPECT_EQ(wire.scheme, "http");
}

TEST(StandinCertificateTest, ServesAGivenCertificate) {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString cert = folder.filePath(QStringLiteral("cert.pem"));
    const QString key = folder.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    const QStringList arguments =
        QStringList{QStringLiteral("req"),
                    QStringLiteral("-x509"),
                    QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"),
                    QStringLiteral("-days"),
                    QStringLiteral("1"),
                    QStringLiteral("-subj"),
                    QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                    QStringLiteral("-keyout")}
        << key << QStringLiteral("-out") << cert;
    openssl.start(QStringLiteral("openssl"), arguments);
    // Waits up to 60 seconds for openssl, then requires a zero exit code and shows its error
    // output otherwise.
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    StandinOptions options;
    options.certFile = cert.toStdString();
    options.keyFile = key.toStdString();
    options.certFolder = folder.path().toStdString();
    StandinService standin(options);
    std::string error;
    ASSERT_TRUE(standin.Start(&error)) << error;
    // With a certFolder given, CaFile names ca.pem inside that folder.
    EXPECT_EQ(standin.CaFile(), folder.filePath(QStringLiteral("ca.pem")).toStdString());

    platform::Configuration config = platform::Configuration::Defaults();
    config.caFile = standin.CaFile();
    // A fresh CurlInternet given that CA file must read the probe page over HTTPS, so the
    // certificate passed in is accepted.
    EXPECT_EQ(platform::CurlInternet(config).ReadUrl(standin.HttpsBaseUrl() + "/probe"),
              "<html><body>online</body></html>");
}

}  // namespace
}  // namespace tamsor::standin
