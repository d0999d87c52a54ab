#pragma once
// Where HTTPS transfers find the CAs they verify servers against: the system's
// CAs plus an optional extra CA file.
//
// A CA file given to libcurl is parsed whole for every new connection, and with
// OpenSSL 3 the system bundle (about 150 PEM certificates) takes 30 to 90 ms of
// each HTTPS request. Where libcurl knows the system's hashed CA directory
// (Debian's /etc/ssl/certs), the system CAs come from that directory alone:
// OpenSSL reads from it only the certificates a server's chain names. The extra
// CA file is then libcurl's CA file, small and read by libcurl itself. Without
// such a directory, the system bundle and the extra CA go in as one text.
//
// Either way the extra file is read anew for each transfer: a changed file
// counts from the next request on, and an empty or unreadable one leaves the
// system CAs alone in use. Certificates and host names are always verified.
#include <curl/curl.h>

#include <string>

namespace tamsor::platform::curl_detail {

struct TrustSources {
    std::string extraCaFile;        // empty when none is configured
    std::string systemCaDirectory;  // empty when libcurl has none or it is missing
    std::string systemCaBundle;     // libcurl's default bundle, for use without a directory
};

// libcurl's own defaults beside the configured extra file; libcurl must be set up.
TrustSources FindTrustSources(const std::string& extraCaFile);

// Sets the CA options and turns certificate and host name checks on.
void ApplyTrust(CURL* easy, const TrustSources& trust);

}  // namespace tamsor::platform::curl_detail
