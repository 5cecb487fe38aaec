/*
 * Runs ENet's peers and channels over DTLS 1.2 by relaying between two sides: one UDP socket faces
 * the network, and an ENet host bound to loopback sees each remote as a separate local port.
 * Incoming datagrams are matched to a session by address and port, decrypted through memory BIOs
 * and forwarded to ENet from that session's loopback socket; what ENet sends back to that socket
 * is encrypted and leaves by the network socket. Everything advances inside service(), which pumps
 * the sockets and timers, services ENet and reports at most one event per call. Sessions, peers
 * and ids are tied together by loopback port and must be taken apart together.
 */
#include "engine/net/secure_host.hpp"

#include <enet/enet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/crypto/crypto.hpp"
#include "engine/net/udp_socket.hpp"

namespace velkstra::net {

namespace {

constexpr const char* LOOPBACK = "127.0.0.1";
// Datagrams beyond this count are dropped while the handshake runs; ENet sends its unacknowledged
// reliable commands again by itself.
constexpr int MAX_PENDING_PLAIN = 64;        // datagrams ENet sends before the handshake ends
constexpr double HANDSHAKE_SECONDS = 10.0;   // a session that does not finish its handshake goes
constexpr double IDLE_SECONDS = 60.0;        // a session without a channel peer and without traffic goes
constexpr double CLOSING_SECONDS = 1.0;      // a dropped peer's session lives on to carry its last datagrams
constexpr int MAX_READS = 256;               // datagrams read per pump and socket
// A DTLS 1.2 record starts with type (1 byte), version (2), epoch (2), sequence number (6) and
// payload length (2), 13 bytes in all, so the length sits at offsets 11 and 12.
constexpr std::size_t RECORD_HEADER = 13;

// The steady clock keeps session deadlines unaffected by changes to the system time. The values
// only have meaning when compared with each other.
double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct SslFree { void operator()(SSL* s) const { SSL_free(s); } };
struct CtxFree { void operator()(SSL_CTX* c) const { SSL_CTX_free(c); } };
using SslPtr = std::unique_ptr<SSL, SslFree>;
using CtxPtr = std::unique_ptr<SSL_CTX, CtxFree>;

std::string remote_key(std::string_view address, std::uint16_t port) {
    return std::string(address) + ":" + std::to_string(port);
}

// Retransmission of handshake flights: 100 ms, then doubling up to 2 s.
unsigned int handshake_timer(SSL*, unsigned int previous_us) {
    // OpenSSL passes 0 when a timer starts. The waits then run 100, 200, 400, 800, 1600 and 2000
    // ms, staying at 2000 because doubling 1600 would give 3200.
    if (previous_us == 0) return 100'000;
    return std::min(previous_us * 2, 2'000'000u);
}

// enet_initialize() is process-wide, so it runs once however many hosts are made, and its outcome
// is remembered for the later ones.
std::once_flag enet_once;
bool enet_ready = false;

// ENet hands its intercept callback only the ENetHost pointer, so this map leads from there to the
// Impl. Entries are added by make_enet() and removed by ~Impl().
struct HostRegistry {
    std::unordered_map<const ENetHost*, SecureHost::Impl*> hosts;
};
HostRegistry& registry() {
    static HostRegistry r;
    return r;
}


}  // namespace

// One remote's DTLS state together with the loopback socket that stands in for it towards ENet. It
// moves from handshaking to established, and `failed` is final: a failed session carries no more
// traffic and waits for pump() to remove it.
struct Session {
    std::string remote;  // "address:port", what the server's cookie is computed over
    std::string address;
    std::uint16_t port = 0;
    SslPtr ssl;
    BIO* in = nullptr;   // owned by ssl
    BIO* out = nullptr;  // owned by ssl
    UdpSocket loop;
    // Ties an ENet peer to its session: ENet sees this port as the peer's address, and
    // session_of() looks it up.
    std::uint16_t loop_port = 0;
    bool established = false;
    bool failed = false;
    std::deque<std::string> pending;  // plain datagrams waiting for the handshake
    double created = 0.0;
    // Set on creation and by datagrams from the network only; what ENet sends does not renew it.
    double last_activity = 0.0;
    // Negative while no close is scheduled; otherwise the time at which pump() removes the
    // session.
    double closing_at = -1.0;
    ENetPeer* peer = nullptr;
    bool paired = false;          // the layer above's pairing passed over this session
    double extended_until = 0.0;  // an unpaired session's wait granted by the layer above
};

// Holds all state of one host, server or client. `sessions` owns the Session objects, while
// `by_loop_port`, `peers` and Session::peer are plain pointers that have to be cleared whenever a
// session or an ENet peer goes.
struct SecureHost::Impl {
    bool serving = false;
    int channels = 4;
    int max_sessions = 16;
    CtxPtr ctx;
    std::string cookie_key;
    std::string host_name;
    UdpSocket network;
    ENetHost* host = nullptr;
    std::uint16_t enet_port = 0;
    std::map<std::string, std::unique_ptr<Session>> sessions;  // by "address:port"
    std::unordered_map<std::uint16_t, Session*> by_loop_port;
    std::unordered_map<PeerId, ENetPeer*> peers;
    PeerId next_id = 0;
    // Events that ENet will not raise itself, such as the Disconnect of a peer reset by
    // fail_session(). service() hands these out before it asks ENet.
    std::deque<SecureEvent> synthetic;
    SecureHost::UnpairedLimits unpaired;

    ~Impl() {
        for (auto& [key, s] : sessions) s->ssl.reset();
        if (host) {
            // Unregistered before it is destroyed, so the registry never holds a pointer to a
            // freed host.
            registry().hosts.erase(host);
            enet_host_destroy(host);
        }
    }

    // ---- DTLS plumbing ----

    // Reads what the session wrote and sends it as datagrams, whole records each, never above
    // the DTLS MTU.
    void drain(Session& s) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(s.out, &data);
        if (size <= 0) return;
        // Copied before the reset, because `data` points into the BIO's own buffer.
        const std::string bytes(data, static_cast<std::size_t>(size));
        (void)BIO_reset(s.out);
        std::size_t at = 0;
        std::string datagram;
        while (at + RECORD_HEADER <= bytes.size()) {
            // The length is big-endian: bytes 0x01 and 0x2C give 300, so that record takes 313
            // bytes with its header.
            const std::size_t length = (static_cast<unsigned char>(bytes[at + 11]) << 8) | static_cast<unsigned char>(bytes[at + 12]);
            const std::size_t record = RECORD_HEADER + length;
            if (at + record > bytes.size()) break;
            // Records are packed together until the next would pass the limit. The check for an
            // empty datagram lets a single record through on its own instead of first sending an
            // empty datagram.
            if (!datagram.empty() && datagram.size() + record > static_cast<std::size_t>(DTLS_MTU)) {
                network.send_to(s.address, s.port, datagram);
                datagram.clear();
            }
            datagram.append(bytes, at, record);
            at += record;
        }
        if (!datagram.empty()) network.send_to(s.address, s.port, datagram);
    }

    // Marks the session dead and takes its ENet peer away, but leaves the session in the map, so
    // callers may go on using the reference. enet_peer_reset() raises no local event, hence the
    // Disconnect queued here. Calling it again is harmless: `peer` is null by then and no second
    // event is queued.
    void fail_session(Session& s) {
        s.failed = true;
        if (s.peer) {
            const PeerId id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(s.peer->data));
            enet_peer_reset(s.peer);
            peers.erase(id);
            s.peer = nullptr;
            if (id != 0) synthetic.push_back({SecureEvent::Type::Disconnect, id, 0, {}});
        }
    }

    // Takes the handshake as far as the bytes received so far allow. A client calls it once to
    // send its first flight; after that each arriving datagram calls it again until it completes
    // or fails.
    void advance_handshake(Session& s) {
        if (s.established || s.failed) return;
        const int r = SSL_do_handshake(s.ssl.get());
        // Runs whatever the result was, since a failed handshake may have written an alert that
        // the remote should still receive.
        drain(s);
        if (r == 1) {
            s.established = true;
            // ENet has been sending since before the keys existed. Its waiting datagrams go out in
            // their original order before any newer ones.
            while (!s.pending.empty()) {
                SSL_write(s.ssl.get(), s.pending.front().data(), static_cast<int>(s.pending.front().size()));
                s.pending.pop_front();
            }
            drain(s);
            return;
        }
        const int e = SSL_get_error(s.ssl.get(), r);
        // WANT_READ only means that the next flight has not arrived. Anything else ends the
        // session. The error queue is cleared because OpenSSL shares it between all sessions on a
        // thread, and a leftover entry would distort a later SSL_get_error().
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
            ERR_clear_error();
            fail_session(s);
        }
    }

    // Decrypted datagrams of the remote go to ENet from the session's loopback socket.
    void read_plain(Session& s) {
        char buffer[16384 + 64];
        for (int i = 0; i < MAX_READS && !s.failed; ++i) {
            const int n = SSL_read(s.ssl.get(), buffer, sizeof buffer);
            if (n > 0) {
                // Sent from the session's own socket, so the source port tells ENet which peer is
                // speaking.
                s.loop.send_to(LOOPBACK, enet_port, std::string_view(buffer, static_cast<std::size_t>(n)));
                continue;
            }
            const int e = SSL_get_error(s.ssl.get(), n);
            if (e == SSL_ERROR_ZERO_RETURN) {
                // The remote closed its session: its channel peer is gone with it.
                fail_session(s);
            } else if (e != SSL_ERROR_WANT_READ) {
                ERR_clear_error();  // a record that failed authentication or replay: dropped alone
            }
            break;
        }
        drain(s);
    }

    // Registers a new session under both its network address and its loopback port. Returns null,
    // with the SSL object freed, when no loopback socket can be bound.
    Session* make_session(std::string_view address, std::uint16_t port, SslPtr ssl) {
        auto s = std::make_unique<Session>();
        s->remote = remote_key(address, port);
        s->address = std::string(address);
        s->port = port;
        s->ssl = std::move(ssl);
        // Points at the string inside the heap-allocated Session, which stays put when the
        // unique_ptr moves into the map. On the server it replaces the pointer to accept_new()'s
        // local key before that goes out of scope.
        SSL_set_app_data(s->ssl.get(), &s->remote);
        s->in = SSL_get_rbio(s->ssl.get());
        s->out = SSL_get_wbio(s->ssl.get());
        if (!s->loop.bind(LOOPBACK, 0)) return nullptr;
        s->loop_port = s->loop.local_port();
        s->created = s->last_activity = now_seconds();
        Session* raw = s.get();
        by_loop_port[raw->loop_port] = raw;
        sessions[remote_key(address, port)] = std::move(s);
        return raw;
    }

    // Creates an SSL object that reads and writes memory instead of a socket. An empty memory BIO
    // asks for a retry, which surfaces as SSL_ERROR_WANT_READ, the "need more datagrams" case that
    // the callers rely on.
    SslPtr new_ssl() {
        SslPtr ssl(SSL_new(ctx.get()));
        if (!ssl) return nullptr;
        BIO* in = BIO_new(BIO_s_mem());
        BIO* out = BIO_new(BIO_s_mem());
        if (!in || !out) {
            BIO_free(in);
            BIO_free(out);
            return nullptr;
        }
        // Passes ownership of both BIOs to the SSL object; freeing them separately after this
        // would be a double free.
        SSL_set_bio(ssl.get(), in, out);
        // No renegotiation: a paired peer could otherwise make the host redo handshakes at will.
        SSL_set_options(ssl.get(), SSL_OP_NO_QUERY_MTU | SSL_OP_NO_RENEGOTIATION);
        SSL_set_mtu(ssl.get(), DTLS_MTU);
        DTLS_set_timer_cb(ssl.get(), handshake_timer);
        return ssl;
    }

    // A datagram from an address without a session: a server answers a ClientHello with a
    // cookie and keeps state only once the client returns it.
    void accept_new(const Datagram& d) {
        if (!serving) return;
        SslPtr ssl = new_ssl();
        if (!ssl) return;
        std::string key = remote_key(d.address, d.port);
        // The cookie callbacks read the remote's address from here, so it must be set before
        // DTLSv1_listen().
        SSL_set_app_data(ssl.get(), &key);
        BIO_write(SSL_get_rbio(ssl.get()), d.bytes.data(), static_cast<int>(d.bytes.size()));
        BIO_ADDR* client = BIO_ADDR_new();
        const int r = DTLSv1_listen(ssl.get(), client);
        BIO_ADDR_free(client);
        if (r <= 0) {
            // Answer with the cookie (HelloVerifyRequest) and forget the attempt.
            char* data = nullptr;
            const long size = BIO_get_mem_data(SSL_get_wbio(ssl.get()), &data);
            if (size > 0) network.send_to(d.address, d.port, std::string_view(data, static_cast<std::size_t>(size)));
            ERR_clear_error();
            return;
        }
        // Room is made only after the cookie has shown that the remote receives at its claimed
        // address, so a forged source address cannot push out existing sessions.
        if (!make_room(d.address)) return;
        Session* s = make_session(d.address, d.port, std::move(ssl));
        if (!s) return;
        advance_handshake(*s);
    }

    // ---- unpaired sessions ----

    bool unpaired_expired(const Session& s, double now) const {
        // The later of the two deadlines counts. With a limit of 30 s, a session created at 100
        // expires after 130, or after 150 if extended_until is 150. Clients never expire sessions
        // this way.
        return serving && !s.paired && now > std::max(s.created + unpaired.seconds, s.extended_until);
    }

    // The oldest unpaired session, of `address` alone when it is not empty.
    std::map<std::string, std::unique_ptr<Session>>::iterator oldest_unpaired(std::string_view address = {}) {
        auto oldest = sessions.end();
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            const Session& s = *it->second;
            if (s.paired || (!address.empty() && s.address != address)) continue;
            if (oldest == sessions.end() || s.created < oldest->second->created) oldest = it;
        }
        return oldest;
    }

    // Ends a session at once; its channel peer (if any) leaves with a Disconnect event. A remote
    // sent away unpaired is told (close_notify), so a real guest learns it at once.
    void remove_session(std::map<std::string, std::unique_ptr<Session>>::iterator it, bool tell_remote) {
        Session& s = *it->second;
        // The farewell has to precede fail_session(), which marks the session as failed. Without
        // an established session there are no keys to send it under.
        if (tell_remote && s.established && !s.failed) {
            (void)SSL_shutdown(s.ssl.get());
            drain(s);
        }
        fail_session(s);
        // Both lookups go together; a port left behind would point at a destroyed Session and
        // still pass intercept().
        by_loop_port.erase(s.loop_port);
        sessions.erase(it);
    }

    // Room for a verified handshake from `address`: an address at its share of unpaired sessions
    // gives up its oldest one (a guest's stale attempts never shut out its retry), and a full
    // table its oldest unpaired one (strangers never shut out another address). False when every
    // session is paired.
    bool make_room(std::string_view address) {
        int held = 0;
        for (const auto& [key, s] : sessions)
            if (!s->paired && s->address == address) ++held;
        // Stops one below the limit so that the newcomer fits. With a limit of 2 and 3 held, two
        // are removed and the new session becomes the second.
        for (; held >= unpaired.per_address; --held) remove_session(oldest_unpaired(address), true);
        while (static_cast<int>(sessions.size()) >= max_sessions) {
            const auto victim = oldest_unpaired();
            if (victim == sessions.end()) return false;
            remove_session(victim, true);
        }
        return true;
    }

    // Routes one datagram by its source. A failed session swallows its datagrams until pump()
    // removes it.
    void from_network(const Datagram& d) {
        const auto it = sessions.find(remote_key(d.address, d.port));
        if (it == sessions.end()) {
            accept_new(d);
            return;
        }
        Session& s = *it->second;
        if (s.failed) return;
        s.last_activity = now_seconds();
        BIO_write(s.in, d.bytes.data(), static_cast<int>(d.bytes.size()));
        if (!s.established) advance_handshake(s);
        // Tested again rather than as an else branch: the datagram that completes the handshake
        // may be followed in the buffer by application data.
        if (s.established) read_plain(s);
    }

    // What ENet sent to a session's loopback socket leaves encrypted.
    void from_enet(Session& s) {
        for (int i = 0; i < MAX_READS; ++i) {
            auto d = s.loop.receive();
            if (!d) break;
            // Other local programs can send to this loopback port, so only datagrams from ENet's
            // own socket are encrypted. A failed session's socket is still emptied, and its
            // datagrams dropped.
            if (d->address != LOOPBACK || d->port != enet_port || s.failed) continue;
            if (!s.established) {
                if (static_cast<int>(s.pending.size()) < MAX_PENDING_PLAIN) s.pending.push_back(std::move(d->bytes));
                continue;
            }
            SSL_write(s.ssl.get(), d->bytes.data(), static_cast<int>(d->bytes.size()));
        }
        if (s.established) drain(s);
    }

    // One round of relay work: the network first, then for each session ENet's output, the
    // handshake timers and the reasons to end it. The read limits keep a flood on one socket from
    // holding the loop forever.
    void pump() {
        for (int i = 0; i < MAX_READS; ++i) {
            auto d = network.receive();
            if (!d) break;
            from_network(*d);
        }
        const double now = now_seconds();
        for (auto it = sessions.begin(); it != sessions.end();) {
            Session& s = *it->second;
            from_enet(s);
            if (!s.established && !s.failed) {
                timeval tv{};
                // A return of 1 with zero time left means the retransmission timer has run out.
                // DTLSv1_handle_timeout() then writes the last flight again, and drain() sends it.
                if (DTLSv1_get_timeout(s.ssl.get(), &tv) == 1 && tv.tv_sec == 0 && tv.tv_usec == 0) {
                    if (DTLSv1_handle_timeout(s.ssl.get()) < 0) fail_session(s);
                    drain(s);
                }
                if (now - s.created > HANDSHAKE_SECONDS) fail_session(s);
            }
            // A session with an ENet peer is never idle here; ENet's own timeouts decide when that
            // peer is lost.
            const bool idle = !s.peer && now - s.last_activity > IDLE_SECONDS;
            const bool closed = s.closing_at >= 0.0 && now >= s.closing_at;
            const bool unpaired_too_long = unpaired_expired(s, now);
            if (s.failed || idle || closed || unpaired_too_long) {
                // The iterator steps on before the erase, which invalidates only the removed
                // element.
                const auto doomed = it++;
                remove_session(doomed, unpaired_too_long);
                continue;
            }
            ++it;
        }
    }

    Session* session_of(const ENetPeer* peer) {
        const auto it = by_loop_port.find(peer->address.port);
        return it == by_loop_port.end() ? nullptr : it->second;
    }

    // ENet calls this for each datagram received, before parsing it. Returning 1 discards the
    // datagram and 0 lets ENet process it.
    static int intercept(ENetHost* host, ENetEvent*) {
        // Only the relay's own loopback sockets may talk to ENet.
        const auto it = registry().hosts.find(host);
        if (it == registry().hosts.end()) return 1;
        const Impl& self = *it->second;
        ENetAddress loop{};
        enet_address_set_host_ip(&loop, LOOPBACK);
        if (host->receivedAddress.host != loop.host) return 1;
        return self.by_loop_port.count(host->receivedAddress.port) ? 0 : 1;
    }

    // Gives a peer its public id and links it to its session. Ids start at 1, which leaves 0 to
    // mean "no peer" in id_of() and in connect()'s result.
    PeerId attach(ENetPeer* peer) {
        const PeerId id = ++next_id;
        peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        peers[id] = peer;
        if (Session* s = session_of(peer)) s->peer = peer;
        return id;
    }

    static PeerId id_of(const ENetPeer* peer) { return static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(peer->data)); }

    ENetPeer* find(PeerId id) const {
        const auto it = peers.find(id);
        return it == peers.end() ? nullptr : it->second;
    }

    // Forgets a peer that ENet has already let go. The session stays for CLOSING_SECONDS, so that
    // last acknowledgements or a disconnect notice can still be encrypted and sent.
    void detach(ENetPeer* peer) {
        const PeerId id = id_of(peer);
        peers.erase(id);
        // service() takes non-zero data on a connect event as an id already assigned, so a slot
        // ENet reuses must not carry the old one.
        peer->data = nullptr;
        if (Session* s = session_of(peer)) {
            s->peer = nullptr;
            s->closing_at = now_seconds() + CLOSING_SECONDS;
        }
    }

    bool make_enet(int peer_count, int channel_count) {
        std::call_once(enet_once, [] { enet_ready = enet_initialize() == 0; });
        if (!enet_ready) return false;
        ENetAddress address{};
        enet_address_set_host_ip(&address, LOOPBACK);
        // Port 0 lets the system choose. The chosen port is read back below because the relay
        // needs it as a destination and to recognise ENet's datagrams.
        address.port = 0;
        host = enet_host_create(&address, static_cast<size_t>(peer_count), static_cast<size_t>(channel_count), 0, 0);
        if (!host) return false;
        ENetAddress bound{};
        if (enet_socket_get_address(host->socket, &bound) != 0) return false;
        enet_port = bound.port;
        // The MTU is copied into each peer when it is reset, so it is applied that way.
        host->mtu = MTU;
        for (size_t i = 0; i < host->peerCount; ++i) enet_peer_reset(&host->peers[i]);
        host->intercept = &Impl::intercept;
        registry().hosts[host] = this;
        return true;
    }
};

namespace {

int cookie_generate(SSL* ssl, unsigned char* cookie, unsigned int* length);
int cookie_verify(SSL* ssl, const unsigned char* cookie, unsigned int length);

// The cookie key of the server that owns this SSL object.
thread_local const std::string* current_cookie_key = nullptr;

bool cookie_for(SSL* ssl, unsigned char* out, unsigned int* length) {
    const auto* remote = static_cast<const std::string*>(SSL_get_app_data(ssl));
    if (!remote || !current_cookie_key) return false;
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), current_cookie_key->data(), static_cast<int>(current_cookie_key->size()),
              reinterpret_cast<const unsigned char*>(remote->data()), remote->size(), out, &size))
        return false;
    *length = size;
    return true;
}

int cookie_generate(SSL* ssl, unsigned char* cookie, unsigned int* length) {
    return cookie_for(ssl, cookie, length) ? 1 : 0;
}

// Recomputes the cookie instead of looking it up. The comparison takes constant time, so its
// duration does not reveal how many bytes matched.
int cookie_verify(SSL* ssl, const unsigned char* cookie, unsigned int length) {
    unsigned char expected[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!cookie_for(ssl, expected, &size) || size != length) return 0;
    return crypto::constant_time_equal(std::string_view(reinterpret_cast<const char*>(expected), size),
                                       std::string_view(reinterpret_cast<const char*>(cookie), length))
               ? 1
               : 0;
}

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

SecureHost::SecureHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SecureHost::~SecureHost() = default;

// Builds a listening host, or returns null with a short reason in `error`. The steps build on each
// other: context and certificate, then the cookie key, then the network socket and the ENet host.
// Whatever was made before a failure is released with `impl`.
std::unique_ptr<SecureHost> SecureHost::server(std::string_view bind_address, std::uint16_t port, int max_peers,
                                               int channels, std::string_view key_pem, std::string_view cert_pem,
                                               std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->serving = true;
    impl->channels = channels;
    // Twice the peer count leaves room for remotes still in their handshake or not yet paired: 8
    // peers allow 16 sessions, and 1 peer allows 2.
    impl->max_sessions = std::max(2, max_peers * 2);
    impl->ctx.reset(SSL_CTX_new(DTLS_server_method()));
    if (!impl->ctx) return set_error(error, "ssl_context"), nullptr;
    SSL_CTX_set_min_proto_version(impl->ctx.get(), DTLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(impl->ctx.get(), DTLS1_2_VERSION);
    BIO* kb = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
    EVP_PKEY* key = kb ? PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(kb);
    BIO* cb = BIO_new_mem_buf(cert_pem.data(), static_cast<int>(cert_pem.size()));
    X509* cert = cb ? PEM_read_bio_X509(cb, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(cb);
    const bool loaded = key && cert && SSL_CTX_use_certificate(impl->ctx.get(), cert) == 1 &&
                        SSL_CTX_use_PrivateKey(impl->ctx.get(), key) == 1 && SSL_CTX_check_private_key(impl->ctx.get()) == 1;
    // The context holds its own references to the key and certificate, so these are released
    // whether loading succeeded or not. Freeing null is allowed.
    EVP_PKEY_free(key);
    X509_free(cert);
    if (!loaded) return set_error(error, "certificate"), nullptr;
    SSL_CTX_set_options(impl->ctx.get(), SSL_OP_COOKIE_EXCHANGE);
    SSL_CTX_set_cookie_generate_cb(impl->ctx.get(), cookie_generate);
    SSL_CTX_set_cookie_verify_cb(impl->ctx.get(), cookie_verify);
    impl->cookie_key.resize(32);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(impl->cookie_key.data()), 32) != 1)
        return set_error(error, "random"), nullptr;
    if (!impl->network.bind(bind_address, port, 1 << 18)) return set_error(error, "bind"), nullptr;
    if (!impl->make_enet(max_peers, channels)) return set_error(error, "enet"), nullptr;
    return std::unique_ptr<SecureHost>(new SecureHost(std::move(impl)));
}

// Builds a host for one outgoing connection; nothing is sent until connect(). Failures are
// reported as in server().
std::unique_ptr<SecureHost> SecureHost::client(std::string_view host_name, std::string_view trusted_pem, int channels,
                                               std::string* error, std::string_view local_address) {
    auto impl = std::make_unique<Impl>();
    impl->channels = channels;
    impl->max_sessions = 1;
    impl->host_name = std::string(host_name);
    impl->ctx.reset(SSL_CTX_new(DTLS_client_method()));
    if (!impl->ctx) return set_error(error, "ssl_context"), nullptr;
    SSL_CTX_set_min_proto_version(impl->ctx.get(), DTLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(impl->ctx.get(), DTLS1_2_VERSION);
    BIO* cb = BIO_new_mem_buf(trusted_pem.data(), static_cast<int>(trusted_pem.size()));
    X509* cert = cb ? PEM_read_bio_X509(cb, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(cb);
    if (!cert) return set_error(error, "certificate"), nullptr;
    // The one trusted certificate is the whole store: the system's authorities are not asked.
    X509_STORE* store = SSL_CTX_get_cert_store(impl->ctx.get());
    const bool added = X509_STORE_add_cert(store, cert) == 1;
    X509_free(cert);
    if (!added) return set_error(error, "certificate"), nullptr;
    // An untrusted certificate fails the handshake, which the caller sees as a Disconnect event
    // for the id that connect() returned.
    SSL_CTX_set_verify(impl->ctx.get(), SSL_VERIFY_PEER, nullptr);
    if (!impl->network.bind(local_address, 0, 1 << 18)) return set_error(error, "bind"), nullptr;
    if (!impl->make_enet(1, channels)) return set_error(error, "enet"), nullptr;
    return std::unique_ptr<SecureHost>(new SecureHost(std::move(impl)));
}

// Starts connecting and returns the peer's id at once, or 0 on failure; success is reported later
// by a Connect event with the same id. A client holds one session at a time, so after a disconnect
// this returns 0 until pump() has removed the old session.
PeerId SecureHost::connect(std::string_view address, std::uint16_t port, int channels) {
    Impl& m = *impl_;
    if (m.serving || !UdpSocket::valid_address(address) || !m.sessions.empty()) return 0;
    SslPtr ssl = m.new_ssl();
    if (!ssl) return 0;
    SSL_set_connect_state(ssl.get());
    SSL_set_tlsext_host_name(ssl.get(), m.host_name.c_str());
    // The certificate is checked against `host_name` from client(), not against `address`, so
    // connecting by IP address works with a certificate issued for a name.
    if (SSL_set1_host(ssl.get(), m.host_name.c_str()) != 1) return 0;
    Session* s = m.make_session(address, port, std::move(ssl));
    if (!s) return 0;
    ENetAddress loop{};
    enet_address_set_host_ip(&loop, LOOPBACK);
    loop.port = s->loop_port;
    ENetPeer* peer = enet_host_connect(m.host, &loop, static_cast<size_t>(channels), 0);
    if (!peer) return 0;
    // Attached before the handshake starts, so that a failure there finds the peer and queues its
    // Disconnect. ENet's own connect request waits in `pending` until the handshake is done.
    const PeerId id = m.attach(peer);
    m.advance_handshake(*s);
    return id;
}

// Reports at most one event and returns whether there was one. It must be called regularly, as
// handshakes, timers and traffic advance only here.
bool SecureHost::service(SecureEvent& event) {
    Impl& m = *impl_;
    event = {};
    if (!m.synthetic.empty()) {
        event = std::move(m.synthetic.front());
        m.synthetic.pop_front();
        return true;
    }
    // The cookie callbacks receive only the SSL object, so the key reaches them through this
    // thread-local. It is set just around pump(), the only place that answers new remotes, and
    // leaves no pointer to this host behind.
    if (m.serving) current_cookie_key = &m.cookie_key;
    m.pump();
    current_cookie_key = nullptr;
    // The call recurses once at most, because the non-empty queue makes it return at its top.
    if (!m.synthetic.empty()) return service(event);
    ENetEvent e{};
    const int r = enet_host_service(m.host, &e, 0);
    // ENet may have sent while servicing: carry it out now.
    for (auto& [key, s] : m.sessions) m.from_enet(*s);
    if (r < 0) {
        event.type = SecureEvent::Type::Error;
        return true;
    }
    if (r == 0) return false;
    switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT: {
        if (!m.session_of(e.peer)) {  // not one of ours: never surfaced
            enet_peer_reset(e.peer);
            return false;
        }
        // A client's peer got its id in connect(); a server first meets the peer here and assigns
        // one.
        const PeerId id = Impl::id_of(e.peer) != 0 ? Impl::id_of(e.peer) : m.attach(e.peer);
        event.type = SecureEvent::Type::Connect;
        event.peer = id;
        return true;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
        const PeerId id = Impl::id_of(e.peer);
        // Runs before the id check so that the session is scheduled for closing even if the peer
        // never had an id. `id` is read first because detach() clears it.
        m.detach(e.peer);
        if (id == 0) return false;
        event.type = SecureEvent::Type::Disconnect;
        event.peer = id;
        return true;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
        event.type = SecureEvent::Type::Receive;
        event.peer = Impl::id_of(e.peer);
        event.channel = e.channelID;
        event.data.assign(reinterpret_cast<const char*>(e.packet->data), e.packet->dataLength);
        // A received packet belongs to the caller. Its bytes have been copied, and it is freed
        // before the id check so that a dropped event does not leak it.
        enet_packet_destroy(e.packet);
        if (event.peer == 0) return false;
        return true;
    }
    default:
        return false;
    }
}

// Queues a copy of the bytes; they leave with the next service() or flush(). Returns false for an
// unknown id, a peer not fully connected or a channel outside the negotiated count.
bool SecureHost::send(PeerId id, int channel, std::string_view bytes, bool reliable) {
    ENetPeer* peer = impl_->find(id);
    if (!peer || peer->state != ENET_PEER_STATE_CONNECTED || channel < 0 || channel >= static_cast<int>(peer->channelCount))
        return false;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return false;
    // ENet owns the packet only if queuing succeeds; on failure it still has to be destroyed here.
    if (enet_peer_send(peer, static_cast<enet_uint8>(channel), packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

// Drops a peer without waiting for an answer and without a Disconnect event for the caller. The
// notice ENet sends is carried out at once, and the session lingers briefly behind it.
void SecureHost::disconnect_now(PeerId id) {
    ENetPeer* peer = impl_->find(id);
    if (!peer) return;
    enet_peer_disconnect_now(peer, 0);
    impl_->detach(peer);
    for (auto& [key, s] : impl_->sessions) impl_->from_enet(*s);
}

bool SecureHost::active(PeerId id) const {
    const ENetPeer* peer = impl_->find(id);
    return peer && peer->state == ENET_PEER_STATE_CONNECTED;
}

// Gives the remote's network address without the port, taken from the session because ENet itself
// knows only the loopback address. Empty for an unknown id.
std::string SecureHost::address(PeerId id) const {
    const ENetPeer* peer = impl_->find(id);
    if (!peer) return "";
    const Session* s = impl_->session_of(peer);
    return s ? s->address : "";
}

void SecureHost::set_timeouts(PeerId id, std::uint32_t limit, std::uint32_t minimum_ms, std::uint32_t maximum_ms) {
    if (ENetPeer* peer = impl_->find(id)) enet_peer_timeout(peer, limit, minimum_ms, maximum_ms);
}

void SecureHost::set_throttle(PeerId id, std::uint32_t interval_ms, std::uint32_t acceleration, std::uint32_t deceleration) {
    if (ENetPeer* peer = impl_->find(id)) enet_peer_throttle_configure(peer, interval_ms, acceleration, deceleration);
}

// Exempts the session from the unpaired time limit and from eviction by make_room(). Nothing
// reverts it during the session's life.
void SecureHost::mark_paired(PeerId id) {
    if (const ENetPeer* peer = impl_->find(id))
        if (Session* s = impl_->session_of(peer)) s->paired = true;
}

// Only ever lengthens the wait: with a grant until 150, asking at 100 for 20 s gives 120 and
// changes nothing. It does not protect against make_room(), which picks by creation time.
void SecureHost::extend_unpaired(PeerId id, double seconds) {
    if (const ENetPeer* peer = impl_->find(id))
        if (Session* s = impl_->session_of(peer)) s->extended_until = std::max(s->extended_until, now_seconds() + seconds);
}

// A limit of zero or fewer seconds falls back to the default. At least one session per address is
// kept because with 0 the loop in make_room() would go on with no session left to remove.
void SecureHost::set_unpaired_limits(const UnpairedLimits& limits) {
    impl_->unpaired.seconds = limits.seconds > 0.0 ? limits.seconds : UnpairedLimits{}.seconds;
    impl_->unpaired.per_address = std::max(1, limits.per_address);
}

// Sends what is queued without receiving anything or reporting events. Sessions still in their
// handshake keep their datagrams in `pending`.
void SecureHost::flush() {
    enet_host_flush(impl_->host);
    for (auto& [key, s] : impl_->sessions) impl_->from_enet(*s);
}

// The port remotes talk to, not ENet's loopback port.
std::uint16_t SecureHost::port() const { return impl_->network.local_port(); }

}  // namespace velkstra::net
