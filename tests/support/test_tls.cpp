/*
 * Builds a two-certificate chain with OpenSSL and hands it out as PEM text and key pins. Three RSA
 * keys are made first: one signs both certificates, one belongs to the server, and one serves only
 * to give a pin that must not match. Each certificate is filled in completely, then signed, then
 * turned into text, after which the OpenSSL objects are freed and only strings remain.
 */
#include "support/test_tls.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>

#include "engine/crypto/crypto.hpp"

namespace velkstra::test_support {
namespace {

EVP_PKEY* new_key() { return EVP_RSA_gen(2048); }

std::string pem_of(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The memory BIO still owns the bytes behind data, so they are copied before BIO_free releases
    // them.
    std::string out(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return out;
}

std::string pem_of(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return out;
}

// Hashes the DER form of the public key, not the certificate, so a new certificate for the same
// key keeps its pin. The 32-byte digest becomes 44 base64 characters, 52 with the prefix.
std::string pin_of(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, hence the OPENSSL_free below.
    const int size = i2d_PUBKEY(key, &der);
    if (size <= 0) return {};
    unsigned char digest[32];
    unsigned int digest_size = 0;
    EVP_Digest(der, static_cast<std::size_t>(size), digest, &digest_size, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    return "sha256//" + crypto::base64_encode(std::string_view(reinterpret_cast<char*>(digest), digest_size));
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext) {
        // X509_add_ext appends a copy (-1 means at the end), so this one is still ours to free.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

X509* new_cert(EVP_PKEY* key, const char* common_name, long serial) {
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago until a day ahead, so a slightly differing clock does not reject it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    return cert;
}

}  // namespace

TestTls TestTls::make() {
    TestTls out;
    EVP_PKEY* ca_key = new_key();
    EVP_PKEY* leaf_key = new_key();
    EVP_PKEY* other_key = new_key();
    if (!ca_key || !leaf_key || !other_key) return out;

    X509* ca = new_cert(ca_key, "Test CA", 1);
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    add_extension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Signing comes last because the signature covers the names and extensions set above.
    X509_sign(ca, ca_key, EVP_sha256());

    X509* leaf = new_cert(leaf_key, "localhost", 2);
    // Must equal the CA's subject, or clients cannot link the leaf to its issuer.
    X509_set_issuer_name(leaf, X509_get_subject_name(ca));
    add_extension(leaf, ca, NID_basic_constraints, "CA:FALSE");
    add_extension(leaf, ca, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    add_extension(leaf, ca, NID_ext_key_usage, "serverAuth");
    X509_sign(leaf, ca_key, EVP_sha256());

    out.ca_pem = pem_of(ca);
    out.server_cert_pem = pem_of(leaf);
    out.server_key_pem = pem_of(leaf_key);
    out.server_pin = pin_of(leaf_key);
    out.other_pin = pin_of(other_key);
    X509_free(ca);
    X509_free(leaf);
    EVP_PKEY_free(ca_key);
    EVP_PKEY_free(leaf_key);
    EVP_PKEY_free(other_key);
    return out;
}

bool TestTls::write_ca(const std::filesystem::path& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << ca_pem;
    return static_cast<bool>(file);
}

}  // namespace velkstra::test_support
