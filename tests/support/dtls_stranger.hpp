// A stranger on the network: a standard DTLS 1.2 client (OpenSSL over a connected UDP socket,
// no certificate check) that completes a handshake with a room's port and then only talks,
// never speaking the room's channels or pairing. Tests hold many of them open to check that a
// room stays reachable for a real guest. Pump it from the test's loop; nothing blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace velkstra::test_support {

class DtlsStranger {
public:
    /// Binds `local_address` (any port) and starts a handshake with 127.0.0.1:`server_port`.
    DtlsStranger(const std::string& local_address, std::uint16_t server_port);
    ~DtlsStranger();
    DtlsStranger(const DtlsStranger&) = delete;
    DtlsStranger& operator=(const DtlsStranger&) = delete;

    /// Advances the handshake (with its retransmissions) and reads what the server sends.
    void pump();
    /// Sends one line of application data once the handshake is done.
    void say(std::string_view line);
    bool established() const { return established_; }
    /// The server ended the session (close_notify or a fatal error), or the socket failed.
    bool closed() const { return closed_; }

private:
    int socket_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    bool established_ = false;
    bool closed_ = false;
};

}  // namespace velkstra::test_support
