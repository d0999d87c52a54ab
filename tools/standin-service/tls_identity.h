#pragma once
// The stand-in's HTTPS identity: a server certificate for 127.0.0.1 and
// localhost, and the certificate a client must trust to accept it.
#include <openssl/ssl.h>

#include <memory>
#include <optional>
#include <string>

namespace tamsor::standin {

struct TlsIdentity {
    std::string trustPem;  // what a client adds to its trusted CAs
    std::shared_ptr<SSL_CTX> context;
};

// A fresh CA made for this run, and a server certificate signed by it.
std::optional<TlsIdentity> MakeTlsIdentity(std::string& error);

// A given certificate chain and key (PEM files). The certificate to trust is
// `trustFile` when given, else the first certificate of `certFile`.
std::optional<TlsIdentity> LoadTlsIdentity(const std::string& certFile, const std::string& keyFile,
                                           const std::string& trustFile, std::string& error);

}  // namespace tamsor::standin
