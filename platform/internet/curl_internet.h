#pragma once
// The internet layer over libcurl.
//
// ReadUrl sends "GET <url> HTTP/1.0" with the headers Host, User-Agent
// "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)" and "Accept: */*", in that
// order and nothing else. libcurl keeps no cache, so there is nothing to bypass and
// no cache header is sent. Redirects are followed; proxy variables of the
// environment apply, as a system's proxy settings apply to its URL reader. The
// whole read is limited to 60 s.
//
// IsOnline is false when no interface but loopback is up with an address;
// otherwise it asks for the configured probe page with the user agent "test" and
// is true when any HTTP answer comes, whatever its status.
//
// HTTPS is verified against the system store plus the configured CA file, which
// is read for every transfer (curl_trust.h). libcurl is loaded at the first one.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/internet/internet.h"
#include "platform/system/configuration.h"

namespace tamsor::platform {

namespace curl_detail {
struct TrustSources;
}

class CurlInternet : public Internet {
public:
    using InterfaceCheck = std::function<bool()>;

    // `hasNetwork` tells whether any interface but loopback is up; tests on a
    // machine without a network put their own in.
    explicit CurlInternet(const Configuration& config, InterfaceCheck hasNetwork = nullptr);
    ~CurlInternet() override;
    CurlInternet(const CurlInternet&) = delete;
    CurlInternet& operator=(const CurlInternet&) = delete;

    std::unique_ptr<HttpRequestObject> CreateRequest() override;
    std::string ReadUrl(const std::string& url) override;
    bool IsOnline() override;

private:
    // libcurl set up and its CA defaults found, once, by whichever thread comes first.
    const std::shared_ptr<const curl_detail::TrustSources>& Trust();

    std::string probeUrl_;
    std::string caFile_;
    std::once_flag started_;
    bool globalInit_ = false;
    std::shared_ptr<const curl_detail::TrustSources> trust_;
    InterfaceCheck hasNetwork_;
};

}  // namespace tamsor::platform
