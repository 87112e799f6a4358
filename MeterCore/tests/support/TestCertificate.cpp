/*
 * Builds a self-signed certificate with OpenSSL and renders it as PEM. The constructor checks the
 * host names first, then makes the key, fills in the fields and extensions, and signs last because
 * the signature covers all of them. Failures reach require(), which throws; the owning pointers
 * then release what was already made.
 */
#include "MeterCore/tests/support/TestCertificate.h"

#include <algorithm>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace tallyvane {

namespace {

void require(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("Test certificate: ") + what + " failed.");
}

std::string subjectAltNames(const std::vector<std::string>& hostNames)
{
    std::string names = "IP:127.0.0.1,DNS:localhost";
    for (const auto& host : hostNames) {
        const bool plain = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        });
        if (!plain)
            throw std::invalid_argument("Test certificate: not a plain host name: " + host);
        names += ",DNS:" + host;
    }
    return names;
}

void addExtension(X509* certificate, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are the same certificate. The "hash" key identifier is computed from the
    // subject's public key, so that must be set before the extensions are added.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    require(extension != nullptr, "an extension");
    const int added = X509_add_ext(certificate, extension, -1);
    // X509_add_ext() stored a copy, so this one is freed in either case, and before require() can
    // throw.
    X509_EXTENSION_free(extension);
    require(added == 1, "adding an extension");
}

} // namespace

TestCertificate::TestCertificate(const std::vector<std::string>& hostNames)
{
    const auto altNames = subjectAltNames(hostNames);
    m_key.reset(EVP_EC_gen("P-256"));
    require(m_key != nullptr, "key generation");
    m_certificate.reset(X509_new());
    X509* certificate = m_certificate.get();
    require(certificate != nullptr, "X509_new");

    std::uint64_t serial = 0;
    require(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1, "RAND_bytes");
    require(X509_set_version(certificate, X509_VERSION_3) == 1, "version");
    // The shift clears the top bit, which keeps the serial within 63 bits: 0xFFFFFFFFFFFFFFFF
    // becomes 0x7FFFFFFFFFFFFFFF.
    require(ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), serial >> 1) == 1, "serial");
    require(X509_gmtime_adj(X509_getm_notBefore(certificate), -3600) != nullptr, "notBefore");
    require(X509_gmtime_adj(X509_getm_notAfter(certificate), 86400) != nullptr, "notAfter");
    require(X509_set_pubkey(certificate, m_key.get()) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(certificate);
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tallyvane loopback test"), -1, -1, 0) == 1, "subject");
    require(X509_set_issuer_name(certificate, name) == 1, "issuer");

    // The CA flag and keyCertSign let the certificate act as its own trust anchor;
    // digitalSignature and serverAuth let the same one identify a TLS server.
    addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(certificate, NID_ext_key_usage, "serverAuth");
    addExtension(certificate, NID_subject_key_identifier, "hash");
    addExtension(certificate, NID_subject_alt_name, altNames);
    // X509_sign() returns the signature's size, not 1, on success.
    require(X509_sign(certificate, m_key.get(), EVP_sha256()) > 0, "signing");
}

std::string TestCertificate::pem() const
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    require(bio && PEM_write_bio_X509(bio.get(), m_certificate.get()) == 1, "PEM encoding");
    char* data = nullptr;
    // The bytes belong to the BIO and have no terminating null, so they are copied by length
    // before it is freed.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

} // namespace tallyvane
