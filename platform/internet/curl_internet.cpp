/*
 * Implements the Internet interface on libcurl: CreateRequest hands out request objects, ReadUrl
 * fetches a page as text and IsOnline probes the configured page. Before any libcurl call each
 * goes through Trust, which initialises libcurl once per object and finds the CA sources that
 * request objects then share by pointer. ReadUrl and IsOnline each build a fresh easy handle,
 * attach a Reply and run it against the calling thread's stop token.
 */
#include "platform/internet/curl_internet.h"

#include "platform/internet/curl_request_object.h"
#include "platform/internet/curl_transfer.h"
#include "platform/internet/network_interfaces.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::platform {

namespace {

constexpr const char* kReadUrlAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr long kReadUrlLimitMs = 60 * 1000;
constexpr long kProbeConnectLimitMs = 5 * 1000;
constexpr long kProbeLimitMs = 8 * 1000;

}  // namespace

// A null check falls back to HasNetworkInterfaceUp, so hasNetwork_ is always callable.
CurlInternet::CurlInternet(const Configuration& config, InterfaceCheck hasNetwork)
    : probeUrl_(config.onlineProbeUrl),
      caFile_(config.caFile),
      hasNetwork_(hasNetwork ? std::move(hasNetwork) : InterfaceCheck(&HasNetworkInterfaceUp)) {}

// Cleanup only balances a successful global init; an object whose Trust never ran leaves libcurl
// untouched.
CurlInternet::~CurlInternet() {
    if (globalInit_) {
        curl_global_cleanup();
    }
}

const std::shared_ptr<const curl_detail::TrustSources>& CurlInternet::Trust() {
    std::call_once(started_, [this] {
        // Counted by libcurl; safe from any thread in the versions we build with.
        globalInit_ = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        trust_ = std::make_shared<const curl_detail::TrustSources>(
            curl_detail::FindTrustSources(caFile_));
    });
    return trust_;
}

std::unique_ptr<HttpRequestObject> CurlInternet::CreateRequest() {
    return std::make_unique<CurlRequestObject>(Trust());
}

std::string CurlInternet::ReadUrl(const std::string& url) {
    const curl_detail::TrustSources& trust = *Trust();
    // Null when libcurl gives no handle, as when it cannot be loaded; the page then reads as
    // empty.
    curl_detail::EasyHandle easy(curl_easy_init());
    if (!easy) {
        return {};
    }
    CURL* handle = easy.get();
    curl_detail::ApplyCommonOptions(handle, trust);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kReadUrlAgent);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kReadUrlLimitMs);
    // libcurl keeps the list by pointer, so it must live until the perform below has ended.
    curl_detail::HeaderList list;
    if (!curl_detail::AppendLine(list, "Accept: */*")) {
        return {};
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.get());

    curl_detail::Reply reply;
    curl_detail::CollectInto(handle, reply);
    // Taken once, so the check after the transfer asks the same token the transfer watched.
    const std::stop_token stop = toolkit::CurrentStopToken();
    curl_detail::PerformUntilStopped(handle, stop);
    // Whatever arrived before a break is the answer; an oversized reply and an
    // abandoned transfer give nothing.
    if (reply.tooLarge || stop.stop_requested()) {
        return {};
    }
    return std::move(reply.body);
}

bool CurlInternet::IsOnline() {
    // With no interface up the probe returns before Trust or libcurl is touched.
    if (!hasNetwork_()) {
        return false;
    }
    const curl_detail::TrustSources& trust = *Trust();
    curl_detail::EasyHandle easy(curl_easy_init());
    if (!easy) {
        return false;
    }
    CURL* handle = easy.get();
    curl_detail::ApplyCommonOptions(handle, trust);
    curl_easy_setopt(handle, CURLOPT_URL, probeUrl_.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "test");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kProbeConnectLimitMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kProbeLimitMs);

    curl_detail::Reply reply;
    reply.abortAtFirstByte = true;  // the page is closed as soon as it answers
    curl_detail::CollectInto(handle, reply);
    curl_detail::PerformUntilStopped(handle, toolkit::CurrentStopToken());
    // The transfer's result is ignored: the first body byte ends it with a write error, but the
    // status line has already set the code. It stays 0 only when no HTTP answer came, as on a
    // failed connection or a timeout; a 404 page gives 404 and counts as online.
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    return code != 0;
}

}  // namespace tamsor::platform
