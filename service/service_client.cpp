/*
 * Each endpoint call builds a URL from a stored base and a path, sends it through the injected
 * Internet object, and turns the reply bytes into UTF-8 text before judging them. Sign-in and the
 * public-IP report are read by cutting text between fixed markers with TextBetween. The two
 * catalogues are parsed as JSON and accepted only when their "code" field matches a value fixed
 * per catalogue. Every request but the public-IP report goes to the fallback base; that one picks
 * its base from the reported OS version.
 */
#include "service/service_client.h"

#include <utility>
#include <vector>

#include "service/http_request.h"
#include "service/json_document.h"
#include "service/percent_encoding.h"
#include "service/text_encodings.h"

namespace tamsor::service {

namespace {

// Bracketed placeholders are filled by FillTemplate, so the user name and password travel
// percent-encoded in the query string.
constexpr const char* kSignInPath = "/userinfo/?type=tamsor&user=[user]&password=[password]";
constexpr const char* kDynamicLinesPath = "/serverlistpc_tamsor/";
constexpr const char* kStaticLinesPath = "/getstaticiplist";
constexpr const char* kBindStaticIpPath = "/setstaticip/?user=[user]&ip=[ip]";
constexpr const char* kPublicIpPath = "/ipinfohtml/";

// The JSON "code" each catalogue must carry to be accepted; any other value is handed back as the
// FetchError.
constexpr int kDynamicLinesCode = 200;
constexpr int kStaticLinesCode = 100;
constexpr const char* kSignInSuccessCode = "100";
constexpr const char* kBindSuccessMark = "100";

// The sign-in reply is read by markers, not as JSON: the service writes one blank
// after every colon and comma.
constexpr const char* kCodeLeft = R"(code": )";
constexpr const char* kCodeRight = R"(, "data)";
constexpr const char* kExpiryLeft = R"(expiretime": ")";
constexpr const char* kExpiryRight = R"("})";
// The marker starts with the error object's opening, so a message is found only in a reply that
// begins its error object exactly this way.
constexpr const char* kMessageLeft = R"({"status": "error", "msg": ")";
constexpr const char* kMessageRight = R"(", "code")";

// The ip marker includes the root tag, so the ip is found only when it directly follows "<root>".
constexpr const char* kIpLeft = "<root><ip>";
constexpr const char* kIpRight = "</ip>";
constexpr const char* kLocationLeft = "<pos>";
constexpr const char* kLocationRight = "</pos>";

// Replaces every occurrence of each placeholder, in the order given, with its
// value percent-encoded. Encoded values hold no brackets, so a value can never
// bring in a placeholder of its own.
std::string FillTemplate(std::string text,
                         const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [placeholder, value] : values) {
        const std::string encoded = PercentEncode(value);
        size_t pos = 0;
        while ((pos = text.find(placeholder, pos)) != std::string::npos) {
            text.replace(pos, placeholder.size(), encoded);
            // Searching resumes after the inserted text, so each pass over the template stays
            // linear and never rescans a value.
            pos += encoded.size();
        }
    }
    return text;
}

}  // namespace

ServiceClient::ServiceClient(platform::Internet& internet, platform::OsVersion& osVersion,
                             const platform::Configuration& config)
    : internet_(internet),
      osVersion_(osVersion),
      primaryBaseUrl_(config.primaryBaseUrl),
      fallbackBaseUrl_(config.fallbackBaseUrl) {}

SignInReply ServiceClient::SignIn(const std::string& user, const std::string& password) {
    const std::string url =
        fallbackBaseUrl_ + FillTemplate(kSignInPath, {{"[user]", user}, {"[password]", password}});
    SignInReply reply;
    // An empty read leaves replyText empty, so code is empty too and the message branch runs,
    // giving an empty message.
    reply.replyText = UnescapeReply(ReplyBytesToLocalText(internet_.ReadUrl(url)));
    // The code is compared as text, not as a number: a reply holding `code": 100, "data` gives
    // "100".
    reply.code = TextBetween(reply.replyText, kCodeLeft, kCodeRight);
    if (reply.code == kSignInSuccessCode) {
        reply.expiry = TextBetween(reply.replyText, kExpiryLeft, kExpiryRight);
    } else {
        reply.message = TextBetween(reply.replyText, kMessageLeft, kMessageRight);
    }
    return reply;
}

CatalogueReply ServiceClient::FetchDynamicLines() {
    return FetchCatalogue(kDynamicLinesPath, kDynamicLinesCode);
}

CatalogueReply ServiceClient::FetchStaticLines() {
    return FetchCatalogue(kStaticLinesPath, kStaticLinesCode);
}

CatalogueReply ServiceClient::FetchCatalogue(const std::string& path, int expectedCode) {
    HttpRequestParams params;
    params.url = fallbackBaseUrl_ + path;
    HttpResponse response = HttpRequest(internet_, params);
    // Any status other than 200 is reported as kFetchNoAnswer without looking at the body.
    if (response.status != 200) {
        return {{}, kFetchNoAnswer};
    }
    std::string text = ReplyBytesToLocalText(std::move(response.body));
    JsonDocument document;
    if (!document.Parse(text)) {
        return {{}, kFetchNotJson};
    }
    // The reply's own code becomes the error; text stays empty, so callers read error only then.
    const FetchError code = document.GetInteger("code");
    if (code != expectedCode) {
        return {{}, code};
    }
    // Success hands back the text unparsed, with error 0.
    return {std::move(text), 0};
}

bool ServiceClient::BindStaticIp(const std::string& user, const std::string& ip) {
    HttpRequestParams params;
    params.url =
        fallbackBaseUrl_ + FillTemplate(kBindStaticIpPath, {{"[user]", user}, {"[ip]", ip}});
    // The reply is any text; only the three characters matter, so it is not decoded.
    return HttpRequest(internet_, params).body.find(kBindSuccessMark) != std::string::npos;
}

std::string ServiceClient::PublicIpBaseUrl() {
    const platform::OsVersionInfo version = osVersion_.Query();
    // A server edition reporting 10.0, or a workstation reporting 6.1, falls back.
    const bool keepsPrimary = version.workstation && ((version.major == 10 && version.minor == 0) ||
                                                      (version.major == 6 && version.minor == 2));
    return keepsPrimary ? primaryBaseUrl_ : fallbackBaseUrl_;
}

PublicIpReply ServiceClient::QueryPublicIp() {
    HttpRequestParams params;
    params.url = PublicIpBaseUrl() + kPublicIpPath;
    // Decoded as UTF-8 only, without the GB18030 fallback or the unescaping the other replies get.
    const std::string text = Utf8ToLocalText(HttpRequest(internet_, params).body);
    PublicIpReply reply;
    // An empty body leaves replied false and both fields empty.
    if (text.empty()) {
        return reply;
    }
    reply.replied = true;
    // Either field is empty on its own when its markers are absent.
    reply.location = TextBetween(text, kLocationLeft, kLocationRight);
    reply.ip = TextBetween(text, kIpLeft, kIpRight);
    return reply;
}

}  // namespace tamsor::service
