#include "support/dtls_stranger.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace velkstra::test_support {

namespace {

// Retransmission starts at 100 ms, as the room's own links do, so tests stay short.
unsigned int retransmit(SSL*, unsigned int previous_us) {
    return previous_us == 0 ? 100'000u : std::min(previous_us * 2, 1'000'000u);
}

}  // namespace

DtlsStranger::DtlsStranger(const std::string& local_address, std::uint16_t server_port) {
    closed_ = true;  // until everything below is in place
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (socket_ < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, local_address.c_str(), &local.sin_addr) != 1) return;
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(server_port);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) return;

    ctx_ = SSL_CTX_new(DTLS_client_method());
    if (!ctx_) return;
    SSL_CTX_set_min_proto_version(ctx_, DTLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx_, DTLS1_2_VERSION);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
    ssl_ = SSL_new(ctx_);
    if (!ssl_) return;
    BIO* bio = BIO_new_dgram(socket_, BIO_NOCLOSE);
    if (!bio) return;
    BIO_ADDR* peer = BIO_ADDR_new();
    BIO_ADDR_rawmake(peer, AF_INET, &server.sin_addr, sizeof server.sin_addr, server.sin_port);
    BIO_ctrl(bio, BIO_CTRL_DGRAM_SET_CONNECTED, 0, peer);
    BIO_ADDR_free(peer);
    SSL_set_bio(ssl_, bio, bio);
    SSL_set_options(ssl_, SSL_OP_NO_QUERY_MTU);
    SSL_set_mtu(ssl_, 1200);
    DTLS_set_timer_cb(ssl_, retransmit);
    SSL_set_connect_state(ssl_);
    closed_ = false;
    pump();
}

DtlsStranger::~DtlsStranger() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    if (socket_ >= 0) ::close(socket_);
}

void DtlsStranger::pump() {
    if (closed_) return;
    if (!established_) {
        const int r = SSL_do_handshake(ssl_);
        if (r == 1) {
            established_ = true;
        } else {
            const int e = SSL_get_error(ssl_, r);
            if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
                closed_ = true;
                ERR_clear_error();
                return;
            }
            timeval left{};
            if (DTLSv1_get_timeout(ssl_, &left) == 1 && left.tv_sec == 0 && left.tv_usec == 0)
                DTLSv1_handle_timeout(ssl_);
            return;
        }
    }
    char buffer[4096];
    for (int i = 0; i < 64; ++i) {
        const int n = SSL_read(ssl_, buffer, sizeof buffer);
        if (n > 0) continue;  // whatever the server sends is not for a stranger to understand
        const int e = SSL_get_error(ssl_, n);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
            closed_ = true;
            ERR_clear_error();
        }
        break;
    }
}

void DtlsStranger::say(std::string_view line) {
    if (!established_ || closed_) return;
    if (SSL_write(ssl_, line.data(), static_cast<int>(line.size())) <= 0) ERR_clear_error();
}

}  // namespace velkstra::test_support
