// Cryptographic helpers over OpenSSL that the network code needs beside the hashes of
// engine/core/hash: constant-time comparison, strict Base64, 2048-bit RSA keys and self-signed
// X.509 certificates, all as in-memory PEM text (a private key never touches the disk).
// Nothing throws; failures give empty strings or false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkstra::crypto {

// True when both byte strings have the same length and bytes; the time taken depends on the
// length only, never on where they differ.
bool constant_time_equal(std::string_view left, std::string_view right);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64_encode(std::string_view bytes);
// Strict decode: only the alphabet, length a multiple of 4, padding only at the end.
std::optional<std::string> base64_decode(std::string_view text);

// A new RSA private key as PKCS#8 PEM text; "" on failure.
std::string generate_rsa_key(int bits = 2048);

// The public half of a private key PEM, as SubjectPublicKeyInfo PEM text; "" on failure.
std::string public_key_pem(const std::string& private_key_pem);
// RSA PKCS#1 v1.5 signature over the SHA-256 digest of `message` (raw bytes); "" on failure.
std::string sign_rsa_sha256(const std::string& private_key_pem, std::string_view message);
// True only when `public_key_pem` loads as an RSA public key and `signature` is its PKCS#1 v1.5
// SHA-256 signature of `message`.
bool verify_rsa_sha256(std::string_view public_key_pem, std::string_view message, std::string_view signature);

struct CertificateSubject {
    std::string common_name;
    std::string organisation;
    std::string country;  // two letters
};
// A certificate for the key, self-signed, valid between the two Unix times; PEM text ending in a
// line feed, or "" on failure.
std::string self_signed_certificate(const std::string& key_pem, const CertificateSubject& subject,
                                    std::int64_t not_before, std::int64_t not_after);
// True when the text holds a loadable X.509 certificate.
bool certificate_loads(std::string_view pem);

}  // namespace velkstra::crypto
