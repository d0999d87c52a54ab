/*
 * Percent-encodes a query value byte by byte: unreserved ASCII is copied, and every other byte
 * becomes three characters.
 */
#include "service/percent_encoding.h"

namespace tamsor::service {

namespace {
constexpr char kHex[] = "0123456789ABCDEF";
}  // namespace

std::string PercentEncode(std::string_view value) {
    std::string encoded;
    // Three bytes per input covers the case where every byte is escaped.
    encoded.reserve(value.size() * 3);
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            // The high and low nibbles index kHex, so a space gives "%20" and byte 0xC3 gives
            // "%C3".
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

}  // namespace tamsor::service
