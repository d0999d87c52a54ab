// HTTPS trust over libcurl against the stand-in: the system CAs and the extra CA
// file, both ways of giving them to libcurl, a CA file that changes between
// requests, and many requests at once from several threads.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/internet/curl_transfer.h"
#include "standin_fixture.h"

namespace tamsor::platform {
namespace {

constexpr const char* kAnySignIn = "/userinfo/?type=tamsor&user=test&password=test123";

class CurlHttpsTrustTest : public testing::StandinTest {
protected:
    // A CurlInternet whose extra CA file is a copy the test may change.
    std::unique_ptr<CurlInternet> InternetWithCaCopy() {
        Configuration config = Config();
        config.caFile = CaCopy();
        return std::make_unique<CurlInternet>(config);
    }

    std::string CaCopy() const { return folder.filePath(QStringLiteral("ca.pem")).toStdString(); }

    void WriteCaCopy(const std::string& fromFile) const {
        std::filesystem::copy_file(fromFile, CaCopy(),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    QTemporaryDir folder;
};

TEST_F(CurlHttpsTrustTest, TheSystemCasAreReadFromTheirDirectoryWhereLibcurlHasOne) {
    // The cheap way is taken on this system: no bundle is parsed per connection.
    ASSERT_NE(internet->ReadUrl(Http("/probe")), "");  // libcurl loaded and set up
    const curl_detail::TrustSources trust = curl_detail::FindTrustSources(standin.CaFile());
    EXPECT_TRUE(std::filesystem::is_directory(trust.systemCaDirectory))
        << "libcurl reports no system CA directory: '" << trust.systemCaDirectory << "'";
    EXPECT_EQ(trust.extraCaFile, standin.CaFile());
}

// Transfers with the trust given either way: the system directory with the extra
// file beside it, or the system bundle and the extra CA as one text. Only the
// extra CA makes the stand-in trusted; the system CAs alone refuse it.
struct TrustCase {
    const char* name;
    bool useDirectory;
    bool withExtraCa;
};

class CurlTrustSourcesTest : public testing::StandinTest,
                             public ::testing::WithParamInterface<TrustCase> {};

TEST_P(CurlTrustSourcesTest, OnlyTheExtraCaLetsTheStandinIn) {
    ASSERT_NE(internet->ReadUrl(Http("/probe")), "");  // libcurl loaded and set up
    curl_detail::TrustSources trust =
        curl_detail::FindTrustSources(GetParam().withExtraCa ? standin.CaFile() : "");
    if (!GetParam().useDirectory) {
        trust.systemCaDirectory.clear();
        ASSERT_FALSE(trust.systemCaBundle.empty());
    }
    standin.ClearRequests();
    for (int attempt = 0; attempt < 3; ++attempt) {
        curl_detail::EasyHandle easy(curl_easy_init());
        ASSERT_TRUE(easy);
        curl_detail::ApplyCommonOptions(easy.get(), trust);
        const std::string url = Https(kAnySignIn);
        curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
        curl_detail::Reply reply;
        curl_detail::CollectInto(easy.get(), reply);
        const CURLcode result = curl_detail::PerformUntilStopped(easy.get(), {});
        if (GetParam().withExtraCa) {
            EXPECT_EQ(result, CURLE_OK);
            EXPECT_NE(reply.body, "");
        } else {
            EXPECT_EQ(result, CURLE_PEER_FAILED_VERIFICATION);
        }
    }
    EXPECT_EQ(standin.Requests().size(), GetParam().withExtraCa ? 3u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, CurlTrustSourcesTest,
                         ::testing::Values(TrustCase{"DirectoryAndExtraFile", true, true},
                                           TrustCase{"DirectoryAlone", true, false},
                                           TrustCase{"BundleAndExtraAsOneText", false, true},
                                           TrustCase{"BundleAlone", false, false}),
                         [](const auto& each) { return std::string(each.param.name); });

TEST_F(CurlHttpsTrustTest, ARefusedServerStaysRefusedBetweenTrustedRequests) {
    // Nothing a trusted transfer leaves behind (a session, a connection) lets an
    // untrusting one through to the same server.
    CurlInternet untrusting(Config(false));
    for (int round = 0; round < 3; ++round) {
        EXPECT_NE(internet->ReadUrl(Https(kAnySignIn)), "");
        EXPECT_EQ(untrusting.ReadUrl(Https(kAnySignIn)), "");
        auto request = untrusting.CreateRequest();
        request->Open("GET", Https("/probe"));
        request->Send("");
        EXPECT_EQ(request->Status(), 0);
    }
}

TEST_F(CurlHttpsTrustTest, AChangedCaFileCountsFromTheNextRequest) {
    ASSERT_TRUE(folder.isValid());
    standin::StandinService other;
    ASSERT_TRUE(other.Start());
    WriteCaCopy(standin.CaFile());
    auto changing = InternetWithCaCopy();
    EXPECT_NE(changing->ReadUrl(Https(kAnySignIn)), "");

    WriteCaCopy(other.CaFile());  // another CA: this stand-in is no longer trusted
    EXPECT_EQ(changing->ReadUrl(Https(kAnySignIn)), "");
    EXPECT_NE(changing->ReadUrl(other.HttpsBaseUrl() + kAnySignIn), "");

    std::ofstream(CaCopy(), std::ios::trunc).close();  // empty: the system CAs alone
    EXPECT_EQ(changing->ReadUrl(other.HttpsBaseUrl() + kAnySignIn), "");
    std::filesystem::remove(CaCopy());  // gone: the same
    EXPECT_EQ(changing->ReadUrl(Https(kAnySignIn)), "");

    WriteCaCopy(standin.CaFile());
    auto request = changing->CreateRequest();
    request->Open("GET", Https("/probe"));
    request->Send("");
    EXPECT_EQ(request->Status(), 200);
}

TEST_F(CurlHttpsTrustTest, ManyRequestsFromSeveralThreadsAreEachVerified) {
    // Trusting and untrusting transfers to the same server interleave on four
    // threads: every trusted one arrives, no untrusted one does.
    CurlInternet untrusting(Config(false));
    constexpr int kThreads = 4;
    constexpr int kRounds = 8;
    std::atomic<int> trustedAnswers{0};
    std::atomic<int> untrustedAnswers{0};
    standin.ClearRequests();
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    if (!internet->ReadUrl(Https(kAnySignIn)).empty()) {
                        ++trustedAnswers;
                    }
                    auto request = (t % 2 == 0 ? *internet : untrusting).CreateRequest();
                    request->Open("POST", Https("/probe"));
                    request->SetRequestHeader("X-Thread", std::to_string(t));
                    request->Send("round " + std::to_string(round));
                    if (request->Status() == 200) {
                        ++(t % 2 == 0 ? trustedAnswers : untrustedAnswers);
                    }
                }
            });
        }
    }
    EXPECT_EQ(trustedAnswers, kThreads * kRounds + kThreads / 2 * kRounds);
    EXPECT_EQ(untrustedAnswers, 0);
    EXPECT_EQ(standin.Requests().size(), static_cast<size_t>(trustedAnswers.load()));
}

}  // namespace
}  // namespace tamsor::platform
