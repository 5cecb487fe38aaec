// Secure LAN link: one room between the host phone and its guests over the local network.
//
// Channels come from net::SecureHost (DTLS under ENet): the host serves DTLS with the room
// certificate, the guest trusts only the certificate of its invitation and checks that it names
// lan_identity::HOST_NAME. Inside DTLS, before any room data may pass, both ends run a pairing
// handshake of JSON control packets that binds them to the same room, expiry, certificate and
// fresh nonces, and authenticates the guest by a resume ticket, by the invitation key, or not at
// all (the host then admits it by hand within ADMISSION_SECONDS, or the link is dropped).
//
// Packets, first byte first:
//   0x00 <compact JSON object>           control packet, at most 1024 bytes, reliable, channel 0
//     host→guest "offer" {room, nonce}; guest→host "pair" {nonce, ticket, admission "host",
//     proof}; host→guest "challenge" {admission "host", proof}; guest→host "confirm"
//     {transcript}; host→guest "ready" {transcript}; host→guest "ticket" {ticket}.
//   0x01 <size u32 LE> <flag> <body>      LAN frame: a whole room message of `size` bytes
//     (1..32768); flag 0 the body is the payload, flag 1 a zlib stream of it. 7..32774 bytes.
// Any other first byte, a frame before pairing ends, a refused budget or a failed check drops
// the link. On the host the secure session under a link counts as paired (kept, never evicted
// for a stranger's handshake) once the guest proved the invitation key or a ticket, or once the
// host admitted it; until then it is one of the secure host's short-lived unpaired sessions. Proofs, tickets and transcripts are compared in constant time; keys, tickets and
// nonces are never logged.
//
// Link ids: on the host "2", "3", ... in order of tracking (never reused by one link object);
// on the guest the host is "1". Everything runs on the caller's thread inside `poll`; signal
// handlers may close the object from inside it, never destroy it (its owner frees it once the
// call into it has returned).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/lan/lan_budget.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/core/status.hpp"
#include "game/room/encoding_cache.hpp"

namespace velkstra::net {
class SecureHost;
}

namespace velkstra::game {

class LanLink {
public:
    static constexpr int MAX_PEERS = 8;
    static constexpr int MAX_EVENTS = 256;
    static constexpr int CHANNELS = 4;
    static constexpr double CONNECT_SECONDS = 8.0;
    static constexpr double ADMISSION_SECONDS = 30.0;
    static constexpr std::size_t MAX_CONTROL = 1024;
    static constexpr std::size_t MAX_TICKETS = 6;

    LanLink();
    ~LanLink();
    LanLink(const LanLink&) = delete;
    LanLink& operator=(const LanLink&) = delete;

    Signal<> connected;
    Signal<std::string, std::string, std::size_t> received;  ///< link id, payload, wire size
    Signal<std::string> peer_left;
    Signal<std::string> failed;
    Signal<Record> resume_ready;  ///< {room, pem, ticket}

    /// `bind_address` is where the host listens ("0.0.0.0": every IPv4 address).
    Status open_host(std::uint16_t port, std::string_view secret = "", std::string_view bind_address = "0.0.0.0");
    /// `local_address`: where the guest's socket binds ("0.0.0.0": any address).
    Status open_guest(const Record& invitation, const Record& resume = Record::object(),
                      std::string_view local_address = "0.0.0.0");
    void poll();
    bool send_payload(std::string_view id, std::string_view payload, bool reliable, int channel, EncodingCache& cache);
    bool authenticated(std::string_view id) const;
    void admitted(std::string_view id, std::string_view subject);
    std::string authorized_subject(std::string_view id) const;
    void revoke(std::string_view subject);
    void disconnect_peer(std::string_view id);
    void flush();
    void close();
    bool allowed() const;

    bool is_open() const { return host_ != nullptr; }
    bool serving() const { return serving_; }
    const lan_identity::RoomIdentity& identity() const { return identity_; }
    const Record& resume_identity() const { return resume_identity_; }
    /// The network port the host listens on (0 while closed or on a guest).
    std::uint16_t port() const;
    /// Time allowed from the end of pairing to the room's admission (tests shorten it).
    double admission_seconds = ADMISSION_SECONDS;

    /// Builds the frame of a payload (compressed when that pays within the ratio bound).
    static std::string frame(std::string_view payload);

private:
    friend struct LanLinkProbe;  // the pairing fuzz target feeds packets to a link state directly
    struct Link;
    struct Quota {
        double at = 0.0;
        double tokens = 4.0;
    };

    // Runs one received packet through a host link state at stage "offer", "confirm" or "ready"
    // (picked by `stage`) with no channel peer behind it, so nothing the link answers is sent.
    void feed_probe(std::uint8_t stage, std::string_view packet);
    bool track(std::uint32_t peer);
    void on_connect(std::uint32_t peer);
    void on_receive(Link& link, std::string_view packet);
    void handshake(Link& link, const Record& message);
    void send_control(Link& link, const Record& message);
    void drop(const std::string& id);
    void lost(std::uint32_t peer);
    void fail(const std::string& reason);
    void warn(const std::string& text);
    Link* by_peer(std::uint32_t peer);
    void set_pairing_timeouts(std::uint32_t peer);
    void set_admitted_timeouts(std::uint32_t peer);

    std::unique_ptr<net::SecureHost> host_;
    lan_identity::RoomIdentity identity_;  // host
    Record invitation_;                    // guest
    std::map<std::string, std::unique_ptr<Link>> links_;
    struct Ticket {
        std::string key;
        std::string subject;
    };
    std::map<std::string, Ticket> tickets_;  // by SHA-256 hex of the ticket
    std::map<std::string, Quota> quotas_;
    bool serving_ = false;
    std::uint64_t serial_ = 1;
    double opened_at_ = 0.0;
    std::int64_t access_generation_ = -1;
    std::uint64_t generation_ = 0;  // raised at every close: work of an older one ends
    std::string resume_ticket_;
    Record resume_identity_ = Record::object();
    double last_warning_ = -1e9;
};

}  // namespace velkstra::game
