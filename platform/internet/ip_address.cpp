#include "platform/internet/ip_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace tamsor::platform {

bool IsIpAddress(const std::string& text) {
    // inet_pton reads up to the first zero byte: a text with one inside is not
    // the address that its start may be.
    if (text.find('\0') != std::string::npos) {
        return false;
    }
    in6_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 ||
           inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

}  // namespace tamsor::platform
