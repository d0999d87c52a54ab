#pragma once
// The service's five endpoints: build the request, send it, judge the reply.
// Holds no state between calls, so calls on different threads do not interfere.
// Every call blocks until the reply is in or the request has failed.
#include <cstdint>
#include <string>

#include "platform/internet/internet.h"
#include "platform/system/configuration.h"
#include "platform/system/system_services.h"

namespace tamsor::service {

struct SignInReply {
    std::string replyText;  // the whole decoded reply; empty when nothing came back
    std::string code;       // the text between the code markers; "100" is success
    std::string expiry;     // set only when code is "100"
    std::string message;    // the service's error message, set only when code is not "100"
};

// Why a catalogue download failed: 1 no answer or an HTTP status other than 200,
// 2 a reply that is not JSON, any other value the reply's own "code".
using FetchError = std::int32_t;
inline constexpr FetchError kFetchNoAnswer = 1;
inline constexpr FetchError kFetchNotJson = 2;

struct CatalogueReply {
    std::string text;      // the reply as local text; empty on failure
    FetchError error = 0;  // meaningful only when text is empty
};

struct PublicIpReply {
    bool replied = false;  // a non-empty reply came
    std::string ip;
    std::string location;
};

class ServiceClient {
public:
    ServiceClient(platform::Internet& internet, platform::OsVersion& osVersion,
                  const platform::Configuration& config);

    SignInReply SignIn(const std::string& user, const std::string& password);
    CatalogueReply FetchDynamicLines();
    CatalogueReply FetchStaticLines();
    // True when the reply mentions "100" anywhere.
    bool BindStaticIp(const std::string& user, const std::string& ip);
    PublicIpReply QueryPublicIp();

    // The base the public-IP report goes to on this system: the primary (HTTPS)
    // base only on workstation editions reporting 10.0 or 6.2.
    std::string PublicIpBaseUrl();

private:
    CatalogueReply FetchCatalogue(const std::string& path, int expectedCode);

    platform::Internet& internet_;
    platform::OsVersion& osVersion_;
    std::string primaryBaseUrl_;
    std::string fallbackBaseUrl_;
};

}  // namespace tamsor::service
