// A throw-away certificate authority for tests that talk TLS on loopback: a CA made fresh in
// memory for each use, and a server certificate it signs for "localhost" and 127.0.0.1. Nothing
// here is ever committed; the private keys live only as long as the object.
#pragma once

#include <filesystem>
#include <string>

namespace velkstra::test_support {

struct TestTls {
    std::string ca_pem;           // the CA certificate (trust anchor for clients)
    std::string server_cert_pem;  // leaf for localhost / 127.0.0.1, signed by the CA
    std::string server_key_pem;   // the leaf's private key (PKCS#8)
    std::string server_pin;       // "sha256//<base64>" of the leaf's public key
    std::string other_pin;        // the pin of an unrelated key

    // Makes a fresh CA and leaf; empty texts when OpenSSL fails.
    static TestTls make();
    // Writes the CA certificate to `path` (what `HttpRequest::ca_file` names).
    bool write_ca(const std::filesystem::path& path) const;
};

}  // namespace velkstra::test_support
