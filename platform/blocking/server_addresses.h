#pragma once
// The IPv4 addresses of the servers a tunnel runs to, learnt while names can
// still be looked up: once a block holds, the system's name servers answer
// nothing, and a redial has to know where its server is.
//
// Look-ups run on a worker of their own, never on the caller's thread: a slow
// resolver must not hold up the window. A look-up still under way when the book
// goes is left to end on its own; its answer is dropped with the book.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace tamsor::platform {

// The IPv4 address `host` resolves to, as text, or empty. Blocks.
std::string ResolveIpv4(const std::string& host);
// Whether `host` is an IPv4 address already (nothing to look up).
bool IsIpv4Literal(const std::string& host);
// A gateway as profiles carry it, split: SSTP's may carry ":port".
struct HostAndPort {
    std::string host;
    std::string port;  // with its colon, or empty
};
HostAndPort SplitGateway(const std::string& gateway);

class ServerAddresses {
public:
    using Resolver = std::function<std::string(const std::string& host)>;
    explicit ServerAddresses(Resolver resolver = ResolveIpv4);

    // Starts looking `host` up on a worker, unless it is an address, known, or
    // under way already.
    void Learn(const std::string& host);
    // The address `host` is known by (itself when it is an address), or empty.
    std::string AddressOf(const std::string& host) const;
    // Known from elsewhere (a block an earlier run left).
    void Remember(const std::string& host, const std::string& address);

private:
    struct Book {
        std::mutex mutex;
        std::map<std::string, std::string> addresses;
        std::set<std::string> underWay;
    };
    Resolver resolver_;
    std::shared_ptr<Book> book_ = std::make_shared<Book>();
};

}  // namespace tamsor::platform
