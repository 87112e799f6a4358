#pragma once

#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace tallyvane {

// A self-signed server certificate made at run time (P-256 key, valid from an hour ago for a
// day), naming IP 127.0.0.1, DNS "localhost" and the given host names. It is its own CA, so a
// client that trusts its PEM file accepts it for any of those names.
class TestCertificate {
public:
    // Throws std::invalid_argument for a host name with characters other than letters, digits,
    // "-" and ".", std::runtime_error when OpenSSL fails.
    explicit TestCertificate(const std::vector<std::string>& hostNames);

    X509* certificate() const { return m_certificate.get(); }
    EVP_PKEY* key() const { return m_key.get(); }
    std::string pem() const;

private:
    struct Free {
        void operator()(X509* certificate) const { X509_free(certificate); }
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, Free> m_key;
    std::unique_ptr<X509, Free> m_certificate;
};

} // namespace tallyvane
