/*
 * Handles cookie text as items separated by "; ". CollectReturnedCookies picks the Set-Cookie
 * lines of a reply and keeps each one's name=value without its attributes; MergeCookies lays those
 * over the cookies sent, dropping deleted ones and exact repeats.
 */
#include <algorithm>

#include "service/http_request.h"
#include "service/http_request_parts.h"
#include "service/http_text.h"

namespace tamsor::service {

namespace {

constexpr std::string_view kCookieSeparator = "; ";
constexpr std::string_view kDeletedSuffix = "=deleted";

// The name of a cookie item: the text before its first "=", trimmed; an item
// without "=" is its own name.
std::string CookieName(const std::string& item) {
    // With no "=", find gives npos and substr keeps the whole item; " sid = 1" gives "sid".
    return http_text::Trim(std::string_view(item).substr(0, item.find('=')));
}

std::vector<std::string> CookieItems(const std::string& text) {
    std::string trimmed = http_text::Trim(text);
    if (!trimmed.empty() && trimmed.back() == ';') {
        trimmed += ' ';  // the last item then ends with the whole separator
    }
    return http_text::Split(trimmed, kCookieSeparator);
}

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string CollectReturnedCookies(const std::string& responseHeaders) {
    constexpr std::string_view kName = "Set-Cookie";
    constexpr std::string_view kPrefix = "Set-Cookie:";
    std::vector<std::string> items;
    for (const std::string& line : http_text::Split(responseHeaders, http_text::kLineBreak)) {
        // The text before the first ": " must equal "Set-Cookie" exactly, case included.
        if (std::string_view(line).substr(0, line.find(": ")) != kName) {
            continue;
        }
        const size_t semicolon = line.find(';', kPrefix.size());
        if (semicolon == std::string::npos) {
            // "Set-Cookie: sid=1" loses the prefix and trims to "sid=1". With attributes,
            // "Set-Cookie: sid=1; Path=/" keeps only the text between the prefix and the first
            // ';', trimmed to "sid=1".
            items.push_back(http_text::Trim(http_text::RemoveAllIgnoringCase(line, kPrefix)));
        } else {
            items.push_back(http_text::Trim(
                std::string_view(line).substr(kPrefix.size(), semicolon - kPrefix.size())));
        }
    }
    return http_text::Join(items, kCookieSeparator);
}

std::string MergeCookies(const std::string& sent, const std::string& returned) {
    // Starting from the reply's items puts them first, in the reply's order.
    std::vector<std::string> merged = CookieItems(returned);
    // Cookies the reply did not set survive; the reply's own win.
    for (const std::string& item : CookieItems(sent)) {
        const std::string name = CookieName(item);
        // Names compare exactly, case included.
        const bool replaced =
            std::any_of(merged.begin(), merged.end(),
                        [&name](const std::string& other) { return CookieName(other) == name; });
        if (!replaced) {
            merged.push_back(item);
        }
    }
    std::vector<std::string> kept;
    for (const std::string& item : merged) {
        // Sent "sid=1; a=2" and returned "sid=deleted" merge to "sid=deleted; a=2", and this keeps
        // only "a=2". Only identical items are dropped as repeats; two values of one name both
        // stay.
        if (!EndsWith(item, kDeletedSuffix) &&
            std::find(kept.begin(), kept.end(), item) == kept.end()) {
            kept.push_back(item);
        }
    }
    return http_text::Join(kept, kCookieSeparator);
}

}  // namespace tamsor::service
