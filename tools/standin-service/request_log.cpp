/*
 * Turns raw request heads into records and keeps them in one list guarded by one mutex. Add wakes
 * any WaitForCount waiter. AttachBody later fills in the body of the newest record from the same
 * client and server ports, because the body is read after the head.
 */
#include "request_log.h"

#include <algorithm>

#include "platform/system/ascii_case.h"

namespace tamsor::standin {

namespace {

// Strips spaces and tabs at both ends; a text of only blanks gives an empty string.
std::string TrimBlanks(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

// A linear scan, so with duplicate headers the first one sent wins.
std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
    for (const auto& [headerName, value] : headers) {
        if (platform::EqualIgnoringAsciiCase(headerName, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::HeaderNames() const {
    std::vector<std::string> names;
    for (const auto& header : headers) {
        names.push_back(header.first);
    }
    return names;
}

RecordedRequest ParseRequestHead(const std::string& head) {
    RecordedRequest request;
    request.head = head;
    size_t start = 0;
    bool first = true;
    while (start < head.size()) {
        size_t end = head.find("\r\n", start);
        if (end == std::string::npos) {
            end = head.size();
        }
        const std::string line = head.substr(start, end - start);
        // Steps over the CR LF; for a head without a final CR LF, start passes the size and the
        // loop ends.
        start = end + 2;
        if (line.empty()) {
            break;
        }
        if (first) {
            first = false;
            // For "GET /a?b HTTP/1.1" the spaces sit at 3 and 8, giving method "GET", target
            // "/a?b" and version "HTTP/1.1"; a line with no space becomes the method alone.
            const size_t space1 = line.find(' ');
            const size_t space2 =
                line.find(' ', space1 == std::string::npos ? line.size() : space1 + 1);
            request.method = line.substr(0, space1);
            if (space1 != std::string::npos) {
                request.target =
                    line.substr(space1 + 1, space2 == std::string::npos ? std::string::npos
                                                                        : space2 - space1 - 1);
            }
            if (space2 != std::string::npos) {
                request.version = line.substr(space2 + 1);
            }
            continue;
        }
        // A header line without a colon is kept with the whole line as its name and an empty
        // value.
        const size_t colon = line.find(':');
        request.headers.emplace_back(
            line.substr(0, colon),
            colon == std::string::npos ? std::string() : TrimBlanks(line.substr(colon + 1)));
    }
    return request;
}

void RequestLog::Add(RecordedRequest request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    // Notified after the lock is released, so woken waiters can take it at once.
    added_.notify_all();
}

void RequestLog::AttachBody(int clientPort, int serverPort, const std::string& body) {
    std::lock_guard lock(mutex_);
    // Searching from the end picks the latest request on a keep-alive connection; with no matching
    // record the body is dropped.
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
        if (it->clientPort == clientPort && it->serverPort == serverPort) {
            it->body = body;
            return;
        }
    }
}

std::vector<RecordedRequest> RequestLog::All() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::optional<RecordedRequest> RequestLog::Last() const {
    std::lock_guard lock(mutex_);
    if (requests_.empty()) {
        return std::nullopt;
    }
    return requests_.back();
}

void RequestLog::Clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

bool RequestLog::WaitForCount(size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked again after every wakeup; false means the bound ran out with fewer
    // requests recorded.
    return added_.wait_for(lock, bound, [this, count] { return requests_.size() >= count; });
}

}  // namespace tamsor::standin
