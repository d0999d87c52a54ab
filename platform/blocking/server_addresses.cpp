/*
 * Looks up and keeps the IPv4 addresses of tunnel servers. ResolveIpv4 makes one blocking
 * getaddrinfo call. ServerAddresses::Learn runs it on a detached thread that writes into a shared
 * Book under its mutex, while AddressOf reads the Book and Remember fills it from elsewhere.
 */
#include "platform/blocking/server_addresses.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <thread>

namespace tamsor::platform {

std::string ResolveIpv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // An empty name is refused before getaddrinfo is called; when getaddrinfo fails it allocates
    // nothing, so there is nothing to free.
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
        return {};
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return text;
}

bool IsIpv4Literal(const std::string& host) {
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

HostAndPort SplitGateway(const std::string& gateway) {
    const size_t colon = gateway.find(':');
    if (colon == std::string::npos) {
        return {gateway, {}};
    }
    // The port keeps its colon, so host plus port gives the gateway back: "srv:443" splits into
    // "srv" and ":443".
    return {gateway.substr(0, colon), gateway.substr(colon)};
}

ServerAddresses::ServerAddresses(Resolver resolver) : resolver_(std::move(resolver)) {}

void ServerAddresses::Learn(const std::string& host) {
    if (host.empty() || IsIpv4Literal(host)) {
        return;
    }
    {
        std::lock_guard lock(book_->mutex);
        // insert's .second is false when the host is already under way, so a known or pending host
        // never starts a second thread; a new one is marked under way before its thread starts.
        if (book_->addresses.count(host) != 0 || !book_->underWay.insert(host).second) {
            return;
        }
    }
    // Detached: getaddrinfo cannot be stopped, and a program that ends must not
    // wait for a name server that does not answer. The book lives as long as
    // the look-up needs it.
    std::thread([book = book_, resolver = resolver_, host] {
        const std::string address = resolver(host);
        std::lock_guard lock(book->mutex);
        book->underWay.erase(host);
        if (!address.empty()) {
            book->addresses[host] = address;
        }
    }).detach();
}

std::string ServerAddresses::AddressOf(const std::string& host) const {
    if (IsIpv4Literal(host)) {
        return host;
    }
    std::lock_guard lock(book_->mutex);
    const auto found = book_->addresses.find(host);
    return found == book_->addresses.end() ? std::string() : found->second;
}

void ServerAddresses::Remember(const std::string& host, const std::string& address) {
    if (host.empty() || address.empty() || IsIpv4Literal(host)) {
        return;
    }
    std::lock_guard lock(book_->mutex);
    book_->addresses[host] = address;
}

}  // namespace tamsor::platform
