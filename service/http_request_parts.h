#pragma once
// The steps of HttpRequest that work on texts alone.
#include <string>

namespace tamsor::service {

// Appends each default request header (Accept, Referer = `url`, Accept-Language,
// User-Agent and, for a POST, Content-Type) whose name followed by a colon occurs
// nowhere in `headers`, ignoring case; each as CR LF, name, ": ", value.
void CompleteDefaultHeaders(std::string& headers, const std::string& url, bool isPost);

// The cookies that the "Set-Cookie" lines of a response header text set, as
// "name=value" items joined by "; ". Only lines named exactly "Set-Cookie" count.
std::string CollectReturnedCookies(const std::string& responseHeaders);

}  // namespace tamsor::service
