#pragma once
// The stand-in's record of every request it has read, exactly as it came on the
// wire: request line, header lines in their order, and the body.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tamsor::standin {

struct RecordedRequest {
    std::string scheme;  // "http" or "https"
    std::string method;
    std::string target;   // as sent: path and query, undecoded
    std::string version;  // "HTTP/1.0", "HTTP/1.1"
    // Header lines in the order sent: the name as written, the value without the
    // blanks around it.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string head;  // request line and header lines, each ended by CR LF
    std::string body;
    int clientPort = 0;
    int serverPort = 0;

    // The value of the first header of that name (any case), or nothing.
    std::optional<std::string> Header(const std::string& name) const;
    std::vector<std::string> HeaderNames() const;
};

// Splits a raw request head ("GET / HTTP/1.1\r\nHost: x\r\n\r\n") into a record.
RecordedRequest ParseRequestHead(const std::string& head);

class RequestLog {
public:
    void Add(RecordedRequest request);
    // Gives the body to the newest request that came on the connection between
    // these ports.
    void AttachBody(int clientPort, int serverPort, const std::string& body);
    std::vector<RecordedRequest> All() const;
    std::optional<RecordedRequest> Last() const;
    void Clear();
    // Waits until at least `count` requests are recorded, at most `bound`.
    bool WaitForCount(size_t count, std::chrono::milliseconds bound) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable added_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace tamsor::standin
