#pragma once
// Pieces shared by every libcurl transfer of the internet layer: owning handles,
// the reply collectors with their size limit, the common settings and a perform
// that ends as soon as the calling worker is asked to stop.
#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/internet/curl_trust.h"

namespace tamsor::platform::curl_detail {

// Replies above this size are cut off and count as failed transfers.
inline constexpr size_t kMaxReplyBytes = size_t{32} * 1024 * 1024;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Appends one line to a header list; false when libcurl cannot take it.
bool AppendLine(HeaderList& list, const std::string& line);

// What a transfer has received. The header lines are those of the last response
// (a followed redirect starts them anew), without their line ends.
struct Reply {
    std::string body;
    bool tooLarge = false;
    bool abortAtFirstByte = false;  // the online probe reads nothing of the body
    std::string statusText;
    std::vector<std::string> headerLines;
};

// Installs the body and header collectors for `reply` on `easy`.
void CollectInto(CURL* easy, Reply& reply);

// Settings every transfer shares: http and https only (also after redirects),
// the URL path sent as written, no signals, certificates always verified.
void ApplyCommonOptions(CURL* easy, const TrustSources& trust);

// Runs the transfer on the calling thread. When `stop` is requested, the transfer
// is woken and ends at once with CURLE_ABORTED_BY_CALLBACK.
CURLcode PerformUntilStopped(CURL* easy, const std::stop_token& stop);

}  // namespace tamsor::platform::curl_detail
