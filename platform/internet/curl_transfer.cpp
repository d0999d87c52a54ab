/*
 * Holds the pieces every transfer uses. CollectInto points libcurl's body and header callbacks at
 * one Reply, which they fill as data arrives; the body is capped at kMaxReplyBytes and the headers
 * restart at each status line. The Reply must outlive the perform, since the callbacks reach it by
 * raw pointer. PerformUntilStopped runs the handle directly, or inside a private multi handle
 * polled in slices so that a stop request wakes and ends it.
 */
#include "platform/internet/curl_transfer.h"

#include "platform/system/log_categories.h"

namespace tamsor::platform::curl_detail {

namespace {

// libcurl takes any return other than size * count as a write error, so returning 0 ends the
// transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    auto& reply = *static_cast<Reply*>(target);
    const size_t bytes = size * count;
    if (reply.abortAtFirstByte) {
        return 0;
    }
    // A reply of exactly kMaxReplyBytes is kept. With 32 MiB less 10 bytes held, a 16-byte chunk
    // trips the limit.
    if (reply.body.size() + bytes > kMaxReplyBytes) {
        reply.tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    reply.body.append(data, bytes);
    return bytes;
}

size_t CollectHeader(char* data, size_t size, size_t count, void* target) {
    auto& reply = *static_cast<Reply*>(target);
    const size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    // For "HTTP/1.1 404 Not Found" the spaces lie at 8 and 12, so statusText is "Not Found";
    // "HTTP/2 200" has no second space and leaves it empty.
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a redirect or an interim 1xx): its headers replace
        // those collected so far. The reason phrase follows the code.
        reply.headerLines.clear();
        reply.statusText.clear();
        const size_t codeStart = line.find(' ');
        if (codeStart != std::string::npos) {
            const size_t textStart = line.find(' ', codeStart + 1);
            if (textStart != std::string::npos) {
                reply.statusText = line.substr(textStart + 1);
            }
        }
    } else if (!line.empty()) {
        // The blank line that ends a header block is dropped here.
        reply.headerLines.push_back(std::move(line));
    }
    return bytes;
}

}  // namespace

bool AppendLine(HeaderList& list, const std::string& line) {
    curl_slist* extended = curl_slist_append(list.get(), line.c_str());
    if (extended == nullptr) {
        return false;
    }
    (void)list.release();
    list.reset(extended);
    return true;
}

void CollectInto(CURL* easy, Reply& reply) {
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CollectHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &reply);
    // Lets libcurl refuse a reply whose announced size is already too large.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
}

void ApplyCommonOptions(CURL* easy, const TrustSources& trust) {
    // Keeps libcurl from using signals, which a process running transfers on several threads
    // cannot share.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    ApplyTrust(easy, trust);
}

namespace {

// A failed transfer is said on the HTTP category; an abandoned one is no failure.
CURLcode Logged(CURLcode result) {
    if (result != CURLE_OK && result != CURLE_ABORTED_BY_CALLBACK) {
        qCWarning(lcHttp, "transfer failed: %s (%d)", curl_easy_strerror(result),
                  static_cast<int>(result));
    }
    return result;
}

}  // namespace

CURLcode PerformUntilStopped(CURL* easy, const std::stop_token& stop) {
    // A token that can never fire needs no waking, so a plain blocking perform does.
    if (!stop.stop_possible()) {
        return Logged(curl_easy_perform(easy));
    }
    if (stop.stop_requested()) {
        return CURLE_ABORTED_BY_CALLBACK;
    }
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) {
        return CURLE_OUT_OF_MEMORY;
    }
    CURLcode result = CURLE_OK;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_OUT_OF_MEMORY;
    }
    {
        // Wakes the poll below from the thread that requests the stop; the callback
        // is gone before the multi handle is.
        std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
        for (;;) {
            if (stop.stop_requested()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_RECV_ERROR;
                break;
            }
            if (running == 0) {
                int left = 0;
                // If no DONE message for this handle is found, the transfer counts as a receive
                // error. The loop drains the whole queue.
                result = CURLE_RECV_ERROR;
                while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                        result = message->data.result;
                    }
                }
                break;
            }
            // libcurl shortens the wait to its own next time-out.
            if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_RECV_ERROR;
                break;
            }
        }
    }
    // Detached before cleanup, so the caller's EasyHandle can still free the easy handle.
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    return Logged(result);
}

}  // namespace tamsor::platform::curl_detail
