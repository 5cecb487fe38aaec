/*
 * Wraps OpenSSL for SHA-256 and HMAC-SHA256 and computes the 32-bit string hash by hand. The hex
 * forms pass the raw digest through to_hex, so both forms describe the same bytes. No state is
 * kept between calls.
 */
#include "engine/core/hash.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace velkstra::hash {

std::string to_hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The unsigned type keeps bytes above 127 from becoming negative indexes. Byte 0xAF gives
    // digits[10], then digits[15]: "af".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string sha256_raw(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
    // The length is passed explicitly because a digest may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(digest), len);
}

std::string sha256_hex(std::string_view bytes) { return to_hex(sha256_raw(bytes)); }

std::string hmac_sha256_raw(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &len);
    return std::string(reinterpret_cast<const char*>(digest), len);
}

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
    return to_hex(hmac_sha256_raw(key, message));
}

std::uint32_t string_hash(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        // FNV-1a mixes the byte in before multiplying; unsigned overflow wraps modulo 2^32.
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace velkstra::hash
