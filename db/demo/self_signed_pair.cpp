// The demo generator's only OpenSSL file.
#include "db/demo/self_signed_pair.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

namespace vakor::demo {
namespace {

// 31,536,000 seconds, which still fits a 32-bit long, the type X509_gmtime_adj takes.
constexpr long kValidSeconds = 365L * 24 * 3600;
constexpr int kRsaBits = 2048;

// Turns an OpenSSL free function into a stateless deleter type, so each early return below
// releases what was made so far.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

// Reports the oldest queued OpenSSL error, or "unknown error" when the queue is empty. The rest is
// cleared so that a later failure does not report a leftover.
Error openSslError(const std::string& what) {
    unsigned long code = ERR_get_error();
    char text[256] = "unknown error";
    if (code != 0) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return Error{what + ": " + text};
}

// The certificate stands as both issuer and subject in the context, as it signs itself.
// X509_add_ext stores a copy, so the extension made here is still freed here; -1 appends it at the
// end.
bool addExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    ExtPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    return extension && X509_add_ext(cert, extension.get(), -1) == 1;
}

Result<std::string> pemOf(const std::function<int(BIO*)>& write) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) return openSslError("write PEM");
    char* data = nullptr;
    // The data pointer leads into the BIO's own buffer, so the bytes are copied out before the BIO
    // is freed.
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

Result<PemPair> makeSelfSignedPair(const std::string& commonName, const std::vector<std::string>& extraDnsNames) {
    KeyPtr key(EVP_RSA_gen(kRsaBits));
    if (!key) return openSslError("generate key");
    CertPtr cert(X509_new());
    if (!cert) return openSslError("new certificate");

    // A random serial number, as browsers expect of distinct certificates.
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) return openSslError("serial number");
    // Clearing the top bit keeps the serial a positive ASN.1 integer of at most 16 bytes: a first
    // byte of 0xFF becomes 0x7F, and no leading zero byte is needed.
    serial[0] &= 0x7f;
    std::unique_ptr<BIGNUM, Deleter<BN_free>> number(BN_bin2bn(serial, sizeof serial, nullptr));
    if (!number || !BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert.get()))) return openSslError("serial number");

    X509_set_version(cert.get(), 2);  // version 3
    // Starting an hour in the past lets clients with a slightly slow clock accept a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    // The subject is copied as issuer, so the common name has to be in it by now.
    X509_set_issuer_name(cert.get(), name);
    if (X509_set_pubkey(cert.get(), key.get()) != 1) return openSslError("public key");

    // Clients match the host against these names, so a common name counts for them only if it is
    // listed here too. An extra name "demo.local" appends ",DNS:demo.local".
    std::string altNames = "DNS:localhost,IP:127.0.0.1,IP:::1";
    for (const auto& dns : extraDnsNames) altNames += ",DNS:" + dns;
    // The key identifier "hash" is computed from the certificate's public key, which therefore has
    // to be set before this.
    if (!addExtension(cert.get(), NID_subject_alt_name, altNames) ||
        !addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
        !addExtension(cert.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(cert.get(), NID_subject_key_identifier, "hash")) {
        return openSslError("certificate extensions");
    }
    // Signing comes last because the signature covers all fields set above. X509_sign returns the
    // signature's size, hence the test for 0 rather than 1.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return openSslError("sign certificate");

    auto certificate = pemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()); });
    if (!certificate) return certificate.error();
    // With no cipher and no passphrase the key is written unencrypted, so a server can load it
    // without a prompt.
    auto privateKey = pemOf([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    if (!privateKey) return privateKey.error();
    return PemPair{std::move(*certificate), std::move(*privateKey)};
}

}  // namespace vakor::demo
