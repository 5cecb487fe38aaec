// SecureHost: reliable and unreliable channels (ENet) over DTLS 1.2 (OpenSSL).
//
// ENet cannot encrypt through its own hooks, so it runs bound to 127.0.0.1 behind a relay that
// owns the network socket. For every remote address the relay keeps one DTLS session (memory
// BIOs) and one loopback socket: what ENet sends to that loopback socket leaves as DTLS records
// for the remote, and what the remote's records decrypt to is handed to ENet from that socket.
// Every ENet header is therefore inside DTLS and authenticated; a forged, altered or replayed
// datagram fails DTLS and never reaches ENet, and ENet takes datagrams only from the relay's own
// loopback sockets.
//
// Server: cookie exchange (HelloVerifyRequest with an HMAC of the remote address under a key
// drawn at creation) before any session state is kept; at most `max_peers` × 2 sessions.
// Anyone on the network can complete a DTLS handshake, so a session stays "unpaired" until the
// layer above says its own pairing passed over it (`mark_paired`). An unpaired session is
// dropped `UnpairedLimits::seconds` after it was made (unless `extend_unpaired` gave it longer);
// and a verified handshake never goes unanswered for them: when its address already holds
// `per_address` unpaired sessions, or the table is full, the oldest unpaired one (of that
// address, or of all) is evicted. Paired sessions are never evicted, so idle strangers cannot
// block a room.
// Client: trusts exactly one certificate and checks that it names the expected host.
// Handshake retransmission starts at 100 ms and doubles; ENet's MTU is 1340 so that a datagram
// with its DTLS overhead stays under 1400 bytes.
//
// Single-threaded: everything happens inside `service`, `send` and `flush`. Nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velkstra::net {

using PeerId = std::uint32_t;  // 0 is never a peer

struct SecureEvent {
    enum class Type { None, Connect, Disconnect, Receive, Error };
    Type type = Type::None;
    PeerId peer = 0;
    int channel = 0;
    std::string data;
};

class SecureHost {
public:
    static constexpr int MTU = 1340;
    static constexpr int DTLS_MTU = 1400;

    /// How long and how many sessions the server keeps before the layer above pairs them.
    struct UnpairedLimits {
        double seconds = 10.0;      ///< from the verified handshake's start to the pairing
        int per_address = 2;        ///< unpaired sessions one remote address may hold
    };

    /// A DTLS server on `bind_address`:`port` (port 0 picks one). `error` names the failure.
    static std::unique_ptr<SecureHost> server(std::string_view bind_address, std::uint16_t port, int max_peers,
                                              int channels, std::string_view key_pem, std::string_view cert_pem,
                                              std::string* error = nullptr);
    /// A DTLS client with one peer slot that accepts only `trusted_pem` naming `host_name`.
    /// `local_address`: the IPv4 address the client's socket binds ("0.0.0.0": any).
    static std::unique_ptr<SecureHost> client(std::string_view host_name, std::string_view trusted_pem, int channels,
                                              std::string* error = nullptr, std::string_view local_address = "0.0.0.0");
    ~SecureHost();
    SecureHost(const SecureHost&) = delete;
    SecureHost& operator=(const SecureHost&) = delete;

    /// Starts the DTLS handshake and the channel connection; 0 when no peer can be made.
    PeerId connect(std::string_view address, std::uint16_t port, int channels);
    /// Fetches one event without waiting; false when none is waiting.
    bool service(SecureEvent& event);
    bool send(PeerId peer, int channel, std::string_view bytes, bool reliable);
    /// Drops the peer at once: what is queued for it is discarded, no Disconnect event here.
    void disconnect_now(PeerId peer);
    bool active(PeerId peer) const;
    /// Remote IPv4 address of the peer ("" for an unknown peer).
    std::string address(PeerId peer) const;
    void set_timeouts(PeerId peer, std::uint32_t limit, std::uint32_t minimum_ms, std::uint32_t maximum_ms);
    void set_throttle(PeerId peer, std::uint32_t interval_ms, std::uint32_t acceleration, std::uint32_t deceleration);
    /// The peer's session passed the pairing of the layer above: it no longer times out unpaired
    /// and is never evicted for a new handshake. Unknown peers are ignored.
    void mark_paired(PeerId peer);
    /// An unpaired peer's session may wait `seconds` from now (a person is deciding on it); it
    /// can still be evicted for a new handshake.
    void extend_unpaired(PeerId peer, double seconds);
    /// Server limits on unpaired sessions (tests shorten them); applies to sessions made later
    /// and to the time-out of those already held.
    void set_unpaired_limits(const UnpairedLimits& limits);
    /// Pushes every queued packet out now.
    void flush();
    /// The network port the relay is bound to.
    std::uint16_t port() const;

    struct Impl;

private:
    explicit SecureHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace velkstra::net
