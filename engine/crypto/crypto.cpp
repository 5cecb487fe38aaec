/*
 * Wraps OpenSSL for comparison, RSA keys, signatures and certificates, and does Base64 by hand.
 * Keys and certificates come in and go out as PEM text: a call parses the text into an OpenSSL
 * object, works on it and frees it on return, so no key object is kept between calls. Results are
 * written to a memory BIO and copied out by bio_text(). Errors return early, and the owning
 * pointers release what had been made by then.
 */
#include "engine/crypto/crypto.hpp"

#include <array>
#include <memory>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace velkstra::crypto {

namespace {

// Deleters that let unique_ptr own OpenSSL objects, so an early return needs no cleanup code.
struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
struct KeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct CertFree { void operator()(X509* c) const { X509_free(c); } };
using BioPtr = std::unique_ptr<BIO, BioFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

// The pointer from BIO_get_mem_data() belongs to the BIO, so the text is copied while the BIO
// still lives.
std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of ALPHABET: 'A' gives 0, 'a' 26, '0' 52. The padding sign gives -1 like a foreign
// character, so the decoder has to handle it apart.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

bool constant_time_equal(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    if (left.empty()) return true;
    // Looks at all the bytes, where memcmp() may stop at the first difference. It reads the same
    // count from both sides, which is why the lengths must match first.
    return CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Three bytes become four letters, and a partial group is rounded up: 4 bytes reserve (4 + 2)
    // / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += ALPHABET[(v >> 6) & 63];
        out += ALPHABET[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One byte fills two letters, the second with four zero bits at its end: "M" (0x4D) gives 19
    // and 16, so "TQ==".
    if (rest == 1) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += ALPHABET[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::string();
    // Every realtime frame is read through here: the letters go through a table, and all but the
    // last group of four (the only one that may be padded) are written without a check per byte.
    static const auto table = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<signed char>(sextet(static_cast<char>(c)));
        return t;
    }();
    // Without the cast to unsigned char, bytes from 0x80 up could become negative indexes.
    const auto at = [&](std::size_t i) { return static_cast<int>(table[static_cast<unsigned char>(text[i])]); };
    // The empty text has returned already, so at least four characters are left and this cannot
    // wrap.
    const std::size_t last = text.size() - 4;
    // Sized as if there were no padding and cut at the end: the 8 letters of "TWFuTQ==" give 4 / 4
    // * 3 + 3 = 6 bytes, of which 4 remain.
    std::string out(last / 4 * 3 + 3, '\0');
    char* o = out.data();
    for (std::size_t i = 0; i < last; i += 4) {
        const int a = at(i), b = at(i + 1), c = at(i + 2), d = at(i + 3);
        // A -1 has the sign bit set, so one bad letter makes the whole OR negative; values from 0
        // to 63 cannot.
        if ((a | b | c | d) < 0) return std::nullopt;  // a letter outside the alphabet, or padding before the end
        const unsigned bits = (static_cast<unsigned>(a) << 18) | (static_cast<unsigned>(b) << 12) |
                              (static_cast<unsigned>(c) << 6) | static_cast<unsigned>(d);
        *o++ = static_cast<char>((bits >> 16) & 0xFF);
        *o++ = static_cast<char>((bits >> 8) & 0xFF);
        *o++ = static_cast<char>(bits & 0xFF);
    }
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
        const char c = text[last + static_cast<std::size_t>(k)];
        if (c == '=') {
            // The first byte needs two letters, so padding can begin at the third place at the
            // earliest.
            if (k < 2) return std::nullopt;
            ++padding;
            v[k] = 0;
            continue;
        }
        if (padding > 0) return std::nullopt;  // data after padding
        v[k] = at(last + static_cast<std::size_t>(k));
        if (v[k] < 0) return std::nullopt;
    }
    const unsigned bits = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                          (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
    *o++ = static_cast<char>((bits >> 16) & 0xFF);
    // Each padding sign takes one byte off the last group; the zeros standing in for it are not
    // written out.
    if (padding < 2) *o++ = static_cast<char>((bits >> 8) & 0xFF);
    if (padding < 1) *o++ = static_cast<char>(bits & 0xFF);
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::string generate_rsa_key(int bits) {
    KeyPtr key(EVP_RSA_gen(static_cast<unsigned>(bits)));
    if (!key) return "";
    BioPtr bio(BIO_new(BIO_s_mem()));
    // No cipher is passed, so the PEM text holds the key unencrypted and whoever receives it must
    // keep it secret.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) return "";
    return bio_text(bio.get());
}

namespace {

// Gives null for text that does not parse, which the callers test. The BIO reads the caller's
// bytes in place, so pem must stay alive until the parse is done.
KeyPtr read_private(const std::string& pem) {
    BioPtr in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return KeyPtr(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr);
}

struct MdCtxFree { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

}  // namespace

std::string public_key_pem(const std::string& private_key_pem) {
    KeyPtr key = read_private(private_key_pem);
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!key || !bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1) return "";
    return bio_text(bio.get());
}

std::string sign_rsa_sha256(const std::string& private_key_pem, std::string_view message) {
    KeyPtr key = read_private(private_key_pem);
    MdCtxPtr ctx(EVP_MD_CTX_new());
    // The padding set below exists for RSA only, so a key of another kind, such as EC, is turned
    // away first.
    if (!key || !ctx || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) return "";
    // Points into ctx and is freed with it, so it gets no owner of its own.
    EVP_PKEY_CTX* pctx = nullptr;
    if (EVP_DigestSignInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
        return "";
    std::size_t size = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(message.data());
    // With no buffer this only asks for the largest signature size, 256 bytes for a 2048-bit key.
    // The second call signs and sets the size really used.
    if (EVP_DigestSign(ctx.get(), nullptr, &size, data, message.size()) != 1) return "";
    std::string signature(size, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, data, message.size()) != 1)
        return "";
    signature.resize(size);
    return signature;
}

bool verify_rsa_sha256(std::string_view public_key_pem, std::string_view message, std::string_view signature) {
    // The cap of 65536 bytes also keeps the size within the int that BIO_new_mem_buf() takes.
    if (public_key_pem.empty() || signature.empty() || public_key_pem.size() > 1u << 16) return false;
    BioPtr in(BIO_new_mem_buf(public_key_pem.data(), static_cast<int>(public_key_pem.size())));
    KeyPtr key(in ? PEM_read_bio_PUBKEY(in.get(), nullptr, nullptr, nullptr) : nullptr);
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) return false;
    EVP_PKEY_CTX* pctx = nullptr;
    if (EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
        return false;
    // OpenSSL can return 0 or a negative value here, so the result is compared with 1: an error
    // must not count as a match.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::string self_signed_certificate(const std::string& key_pem, const CertificateSubject& subject,
                                    std::int64_t not_before, std::int64_t not_after) {
    BioPtr in(BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size())));
    if (!in) return "";
    KeyPtr key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
    CertPtr cert(X509_new());
    if (!key || !cert) return "";
    // X.509 counts versions from zero, so 2 means version 3.
    X509_set_version(cert.get(), 2);
    // A random serial: two certificates of the same subject never look alike to a cache.
    BIGNUM* serial = BN_new();
    if (!serial || BN_rand(serial, 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()))) {
        // The number may be null here, which BN_free() accepts. After a success it is freed as
        // well, since the certificate's serial holds its own copy.
        BN_free(serial);
        return "";
    }
    BN_free(serial);
    if (!ASN1_TIME_set(X509_getm_notBefore(cert.get()), static_cast<time_t>(not_before)) ||
        !ASN1_TIME_set(X509_getm_notAfter(cert.get()), static_cast<time_t>(not_after)))
        return "";
    // The name belongs to the certificate: entries added to it land in the subject directly, and
    // it must not be freed here.
    X509_NAME* name = X509_get_subject_name(cert.get());
    auto add = [&](const char* field, const std::string& value) {
        return X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                          reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0) == 1;
    };
    // OpenSSL holds "C" to exactly two characters, so a longer country fails the whole
    // certificate.
    if (!add("C", subject.country) || !add("O", subject.organisation) || !add("CN", subject.common_name)) return "";
    // Issuer and subject are the same name, and the key signs its own public half. These fields
    // must be set before X509_sign(), because the signature covers them.
    if (X509_set_issuer_name(cert.get(), name) != 1 || X509_set_pubkey(cert.get(), key.get()) != 1) return "";
    // Success returns the signature's size, not 1, so failure is tested as zero or less.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return "";
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_X509(out.get(), cert.get()) != 1) return "";
    return bio_text(out.get());
}

bool certificate_loads(std::string_view pem) {
    BioPtr in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!in) return false;
    // Parsing is the whole test: neither the dates nor the signature are looked at.
    CertPtr cert(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
    return cert != nullptr;
}

}  // namespace velkstra::crypto
