/*
 * Builds the HTTPS server context in one of two ways. MakeTlsIdentity generates P-256 keys, a
 * self-signed CA and a server certificate signed by that CA. LoadTlsIdentity reads a chain and key
 * from PEM files instead. Both return a TlsIdentity holding the PEM that clients must trust and a
 * shared SSL_CTX that is freed through Free. The helpers in the unnamed namespace wrap OpenSSL
 * calls and return null or empty on failure, and OpenSslError turns the oldest queued OpenSSL
 * error into the message text.
 */
#include "tls_identity.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <sstream>

namespace tamsor::standin {

namespace {

// A single deleter serves every OpenSSL handle held by the unique_ptr aliases and by the shared
// SSL_CTX; overloading picks the matching free call.
struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* cert) const { X509_free(cert); }
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

// 30 × 24 × 60 × 60 = 2,592,000 seconds, so certificates end 30 days after they are made.
constexpr long kValidSeconds = 30L * 24 * 60 * 60;

std::string OpenSslError(const std::string& what) {
    // Only the oldest queued error is read; when the queue is empty the text stays empty and the
    // message ends in ": ".
    const unsigned long code = ERR_get_error();
    char text[256] = "";
    if (code != 0) {
        ERR_error_string_n(code, text, sizeof text);
    }
    return what + ": " + text;
}

Key NewKey() {
    return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer certificate is where "keyid" for the authority key identifier is read from, and
    // the subject is where "hash" takes its key for the subject key identifier.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) {
        return false;
    }
    // -1 appends the extension at the end; X509_add_ext copies it into the certificate, so it is
    // freed here whether or not the add succeeded.
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for `subjectKey` named `commonName`, signed by `issuerKey`; the
// issuer is the certificate itself when `issuer` is null.
Cert NewCertificate(EVP_PKEY* subjectKey, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                    bool isCa) {
    Cert cert(X509_new());
    if (!cert) {
        return nullptr;
    }
    X509* c = cert.get();
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) {
        return nullptr;
    }
    // Clearing the top bit keeps the 128-bit serial positive when it is read as a DER integer.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet =
        number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(c));
    // BN_to_ASN1_INTEGER copies into the certificate's own serial, so the BIGNUM is freed on both
    // paths; BN_free accepts null.
    BN_free(number);
    X509_NAME* name = X509_get_subject_name(c);
    // Version value 2 means X.509 v3, which the extensions require. Validity runs from one hour
    // ago to 30 days ahead. A self-signed certificate takes its own subject as the issuer name.
    const bool ok =
        serialSet && X509_set_version(c, 2) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(c), -3600) != nullptr &&
        X509_gmtime_adj(X509_getm_notAfter(c), kValidSeconds) != nullptr &&
        X509_set_pubkey(c, subjectKey) == 1 &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                   0) == 1 &&
        X509_set_issuer_name(c, issuer != nullptr ? X509_get_subject_name(issuer) : name) == 1;
    if (!ok) {
        return nullptr;
    }
    // A self-signed certificate acts as its own signer in the extension context.
    X509* signer = issuer != nullptr ? issuer : c;
    const bool extended =
        isCa ? AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE") &&
                   AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                   AddExtension(c, signer, NID_subject_key_identifier, "hash")
             : AddExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE") &&
                   AddExtension(c, signer, NID_key_usage, "critical,digitalSignature") &&
                   AddExtension(c, signer, NID_ext_key_usage, "serverAuth") &&
                   AddExtension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
                   AddExtension(c, signer, NID_authority_key_identifier, "keyid");
    // X509_sign returns the signature size, or 0 on failure. The CA signs itself with caKey, and
    // the server certificate is also signed with caKey.
    if (!extended || X509_sign(c, issuerKey, EVP_sha256()) == 0) {
        return nullptr;
    }
    return cert;
}

std::string ToPem(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) {
        return {};
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // BIO_get_mem_data points into the BIO's buffer, so the text is copied before the Bio frees
    // it.
    return std::string(data, static_cast<size_t>(size));
}

std::shared_ptr<SSL_CTX> NewServerContext() {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        return nullptr;
    }
    // Handshakes older than TLS 1.2 are refused.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    return std::shared_ptr<SSL_CTX>(context, Free());
}

// A missing or unreadable file yields an empty string, which LoadTlsIdentity then reports as
// having no certificate to trust.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::optional<TlsIdentity> MakeTlsIdentity(std::string& error) {
    const Key caKey = NewKey();
    const Key serverKey = NewKey();
    if (!caKey || !serverKey) {
        error = OpenSslError("key generation failed");
        return std::nullopt;
    }
    const Cert ca = NewCertificate(caKey.get(), "Tamsor stand-in CA", nullptr, caKey.get(), true);
    // The server certificate is only attempted when the CA was made; otherwise server stays null
    // and the shared failure branch below reports the error.
    const Cert server =
        ca ? NewCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false) : nullptr;
    std::shared_ptr<SSL_CTX> context = NewServerContext();
    if (!server || !context || SSL_CTX_use_certificate(context.get(), server.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context.get(), serverKey.get()) != 1 ||
        SSL_CTX_check_private_key(context.get()) != 1) {
        error = OpenSslError("certificate setup failed");
        return std::nullopt;
    }
    // Only the CA's PEM is handed out as the trust anchor. The local keys and certificates are
    // released on return, while the context keeps its own references to what it uses.
    return TlsIdentity{ToPem(ca.get()), std::move(context)};
}

std::optional<TlsIdentity> LoadTlsIdentity(const std::string& certFile, const std::string& keyFile,
                                           const std::string& trustFile, std::string& error) {
    std::shared_ptr<SSL_CTX> context = NewServerContext();
    // The first PEM in certFile becomes the leaf, and any further certificates are sent as the
    // chain during the handshake.
    if (!context || SSL_CTX_use_certificate_chain_file(context.get(), certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context.get()) != 1) {
        error = OpenSslError("cannot use " + certFile + " with " + keyFile);
        return std::nullopt;
    }
    std::string trust;
    if (!trustFile.empty()) {
        trust = ReadFile(trustFile);
    } else if (X509* leaf = SSL_CTX_get0_certificate(context.get())) {
        trust = ToPem(leaf);
    }
    // An empty or unreadable trustFile also ends here.
    if (trust.empty()) {
        error = "no certificate to trust";
        return std::nullopt;
    }
    return TlsIdentity{std::move(trust), std::move(context)};
}

}  // namespace tamsor::standin
