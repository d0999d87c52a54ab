/*
 * Prepares request header text, one header per line, separated by http_text::kLineBreak.
 * CompleteDefaultHeaders appends fixed defaults the caller did not give; NormaliseHeaderNames
 * rewrites each name into capitalised form.
 */
#include <array>

#include "platform/system/ascii_case.h"
#include "service/http_request.h"
#include "service/http_request_parts.h"
#include "service/http_text.h"

namespace tamsor::service {

namespace {

struct DefaultHeader {
    const char* name;
    // Null makes CompleteDefaultHeaders use the request URL, which is how Referer gets its value.
    const char* value;  // null: the request URL
};

constexpr std::array<DefaultHeader, 4> kDefaultHeaders{{
    {"Accept", "*/*"},
    {"Referer", nullptr},
    {"Accept-Language", "zh-cn"},
    {"User-Agent", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
}};
constexpr DefaultHeader kPostContentType{"Content-Type", "application/x-www-form-urlencoded"};

void AppendIfAbsent(std::string& headers, const std::string& name, const std::string& value) {
    // The name is matched case-insensitively, with its colon, anywhere in the text; a new header
    // goes after a line break.
    if (http_text::FindIgnoringCase(headers, name + ":") == std::string::npos) {
        headers += http_text::kLineBreak;
        headers += name + ": " + value;
    }
}

}  // namespace

void CompleteDefaultHeaders(std::string& headers, const std::string& url, bool isPost) {
    for (const DefaultHeader& header : kDefaultHeaders) {
        AppendIfAbsent(headers, header.name, header.value != nullptr ? header.value : url);
    }
    if (isPost) {
        // Only a POST gets the form Content-Type, and only when the caller set none.
        AppendIfAbsent(headers, kPostContentType.name, kPostContentType.value);
    }
}

std::string NormaliseHeaderNames(const std::string& headers) {
    std::vector<std::string> lines;
    for (const std::string& line : http_text::Split(headers, http_text::kLineBreak)) {
        const size_t colon = line.find(':');
        // Lines without a colon, blank ones included, are left out of the result.
        if (colon == std::string::npos) {
            continue;
        }
        // The first letter of the name and of each piece after a "-" goes to upper
        // case; everything else in the name, and the rest of the line, stays.
        std::string name = line.substr(0, colon);
        for (size_t i = 0; i < name.size(); ++i) {
            // "content-type" becomes "Content-Type" and "x-requested-with" "X-Requested-With";
            // letters already upper case, as in "ACCEPT", stay as they are.
            if (i == 0 || name[i - 1] == '-') {
                name[i] = platform::AsciiUpper(name[i]);
            }
        }
        // substr from the colon keeps the colon and the value untouched.
        lines.push_back(name + line.substr(colon));
    }
    return http_text::Join(lines, http_text::kLineBreak);
}

}  // namespace tamsor::service
