#pragma once
// The reply texts of the stand-in service. JSON is written the way the service
// writes it: one blank after each colon and comma, every character outside ASCII
// as a backslash-u escape.
#include <string>
#include <utility>
#include <vector>

#include "standin_data.h"

namespace tamsor::standin {

// `text` (UTF-8) as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

// The sign-in reply. `now` is the current local time as "YYYY-MM-DD hh:mm:ss".
//   success: {"code": 100, "data": {"user": "...", "expiretime": "..."}}
//   refusal: {"status": "error", "msg": "...", "code": 10x, "data": ""}
std::string SignInReply(const StandinData& data, const std::string& type, const std::string& user,
                        const std::string& password, const std::string& now);

// {"code": <code>, "msg": "success", "data": [{"province": ..., "city": ...,
// "domain": ..., "isp": ..., "status": ...[, "ip": ...]}, ...]}
std::string CatalogueReply(const std::vector<Line>& lines, int code, bool withIp);

// {"code": 100, ...} when the account may bind the address; otherwise a reply in
// which the three characters "100" do not occur.
std::string BindReply(const StandinData& data, const std::string& user, const std::string& ip);

// <root><ip>...</ip><pos>...</pos></root>
std::string PublicIpReply(const std::string& ip, const std::string& position);

// True for the public-IP path, with or without its trailing slash.
bool IsPublicIpPath(const std::string& path);

// The address and location of the `query`-th public-IP query (from 0) while no
// fixed reply is set: a different address each time, as a tunnel that is dialled
// again gets a new one, and one of a few locations.
std::pair<std::string, std::string> RotatingPublicIp(size_t query);

}  // namespace tamsor::standin
