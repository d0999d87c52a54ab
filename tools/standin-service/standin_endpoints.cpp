/*
 * Maps a request path to a status, content type, body and redirect target. Sign-in, catalogue and
 * binding answers come from the data given, and their texts are built by the reply builders.
 */
#include "standin_endpoints.h"

#include <ctime>

#include "standin_replies.h"

namespace tamsor::standin {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kDefaultLocation = "广东省深圳市 电信";

// Uses the same format as account expiries, so SignInReply can compare the two as strings.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The paths are matched with and without their trailing slash.
bool IsPath(const std::string& path, const std::string& name) {
    // Only a single trailing slash is accepted; "/probe//" gets the 404 page.
    return path == name || path == name + "/";
}

EndpointReply Reply(int status, const char* contentType, std::string body,
                    std::string location = {}) {
    return EndpointReply{status, contentType, std::move(body), std::move(location)};
}

}  // namespace

EndpointReply AnswerEndpoint(const StandinData& data, const httplib::Request& request,
                             const std::optional<std::pair<std::string, std::string>>& publicIp) {
    const std::string& path = request.path;
    // An absent parameter reads as an empty string, so sign-in and binding treat it like an empty
    // value.
    const auto param = [&request](const char* name) { return request.get_param_value(name); };
    if (IsPath(path, "/userinfo")) {
        return Reply(200, kJson,
                     SignInReply(data, param("type"), param("user"), param("password"), Now()));
    }
    if (IsPath(path, "/serverlistpc_tamsor")) {
        return Reply(200, kJson, CatalogueReply(data.dynamicLines, 200, false));
    }
    if (IsPath(path, "/getstaticiplist")) {
        return Reply(200, kJson, CatalogueReply(data.staticLines, 100, true));
    }
    if (IsPath(path, "/setstaticip")) {
        return Reply(200, kJson, BindReply(data, param("user"), param("ip")));
    }
    if (IsPath(path, "/ipinfohtml")) {
        // Without an override, the caller's own address is reported together with the fixed
        // default location.
        const std::string ip = publicIp ? publicIp->first : request.remote_addr;
        const std::string location = publicIp ? publicIp->second : kDefaultLocation;
        return Reply(200, "text/xml; charset=utf-8", PublicIpReply(ip, location));
    }
    if (IsPath(path, "/probe")) {
        return Reply(200, kHtml, "<html><body>online</body></html>");
    }
    if (IsPath(path, "/redirect")) {
        // With no "to" parameter the location stays empty.
        return Reply(302, kHtml, "<html><body>moved</body></html>", param("to"));
    }
    return Reply(404, kHtml, "<html><body>404 Not Found</body></html>");
}

}  // namespace tamsor::standin
