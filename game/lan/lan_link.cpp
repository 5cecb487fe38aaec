/*
 * Runs both ends of a LAN room link: a host that accepts guests, or a guest that joins from an
 * invitation. Regular calls to poll() drive it, turning transport events into links, handshake
 * steps and received payloads, and dropping links whose deadline has passed. Pairing runs offer,
 * pair, challenge, confirm, ready, with the host speaking first; payloads flow once a link is
 * authenticated, and the host's later call to admitted() ends its deadline and can hand out a
 * ticket for rejoining. Signal handlers may close or reopen the link while a loop is running, so
 * code that emits compares generation_ afterwards before touching state again.
 */
#include "game/lan/lan_link.hpp"

#include <cstring>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/log.hpp"
#include "engine/net/secure_host.hpp"
#include "engine/net/udp_socket.hpp"
#include "engine/net/zlib_stream.hpp"
#include "game/lan/lan_access.hpp"

namespace velkstra::game {

namespace {

constexpr const char* CLOSED_FOR_PROFILE = "Le multijoueur local est fermé pour ce profil.";
constexpr const char* SECURE_FAILED = "La connexion locale sécurisée a échoué.";
constexpr const char* NO_SECURE_LINK = "Connexion sécurisée impossible. Vérifie le réseau et l’invitation.";
constexpr const char* REFUSED = "Connexion locale refusée ou expirée.";
constexpr const char* HOST_LOST = "Connexion au téléphone hôte perdue.";

// Connection attempts are limited per address by a token bucket: it starts with 4 tokens, an
// accepted connection costs one, and half a token returns each second. An empty bucket is full
// again after 8 seconds, so forgetting an address after 30 idle seconds gives it nothing extra.
constexpr int MAX_SOURCES = 64;
constexpr int LINKS_PER_ADDRESS = 2;
constexpr double SOURCE_TOKENS = 4.0;
constexpr double SOURCE_REFILL = 0.5;
constexpr double SOURCE_FORGET = 30.0;
// One kind byte, four bytes of decoded size, low byte first, and one compression flag.
constexpr std::size_t FRAME_HEADER = 6;
constexpr std::size_t MAX_PAYLOAD = 32768;

double now() { return clock::monotonic_seconds(); }

bool nonce_ok(const Record& m, std::string_view key) {
    return m.contains(key) && lan_identity::hex(m[std::string(key)], 64);
}

std::string text_of(const Record& m, std::string_view key) {
    const auto it = m.find(key);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// text_of() turns a value of the wrong type into an empty string, which would read as "not sent".
// The host uses this check to refuse such a message instead of pairing it as a keyless one.
bool string_or_absent(const Record& m, std::string_view key) {
    const auto it = m.find(key);
    return it == m.end() || it->is_string();
}

}  // namespace

// State of one connection. On the host, stage moves from offer to confirm to ready; on the guest
// from pair to challenge to confirm to ready. Each names the step the link has reached, and a
// message that does not fit it gets the link dropped.
struct LanLink::Link {
    std::string id;
    std::uint32_t peer = 0;
    std::string address;
    LanBudget budget;
    // Monotonic time after which poll() drops the link, unless it has been admitted.
    double deadline = 0.0;
    std::string stage = "connecting";
    // Authenticated means the handshake is complete and payloads may pass. Admitted means the
    // deadline no longer applies; the guest sets both together, while the host sets the second in
    // admitted().
    bool authenticated = false;
    bool admitted = false;
    bool guest_confirmed = false;
    std::string transcript;
    // Key for the proofs: a ticket or the invitation key, or empty for a keyless guest. It is
    // cleared once pairing ends.
    std::string auth_key;
    std::string subject;
    std::string server_nonce, client_nonce;
};

LanLink::LanLink() = default;
LanLink::~LanLink() { close(); }

// A session belongs to the access revision it was opened under. If the revision moves, the session
// stays refused even when access is allowed again, and the next poll() closes it. A closed link
// holds -1 and so is refused too.
bool LanLink::allowed() const {
    return access_generation_ >= 0 && lan_access::allowed() &&
           static_cast<std::int64_t>(lan_access::revision()) == access_generation_;
}

std::uint16_t LanLink::port() const { return host_ && serving_ ? host_->port() : 0; }

// Starts from a closed state and returns to it on each failure, so no half-open host remains. The
// access revision is recorded before the identity is made, because allowed() compares against it
// later.
Status LanLink::open_host(std::uint16_t port, std::string_view secret, std::string_view bind_address) {
    close();
    if (!lan_access::allowed()) return Status::Unauthorized;
    access_generation_ = static_cast<std::int64_t>(lan_access::revision());
    identity_ = lan_identity::create(secret);
    if (identity_.empty()) {
        close();
        return Status::CantCreate;
    }
    host_ = net::SecureHost::server(bind_address, port, MAX_PEERS, CHANNELS, identity_.private_key, identity_.pem);
    if (!host_) {
        close();
        return Status::CantOpen;
    }
    serving_ = true;
    opened_at_ = now();
    return Status::Ok;
}

// The invitation must be unexpired and carry a certificate, which is given to the secure client
// before connecting. Success means only that the attempt has started; the link is created when
// poll() sees the Connect event.
Status LanLink::open_guest(const Record& invitation, const Record& resume, std::string_view local_address) {
    close();
    if (!lan_access::allowed()) return Status::Unauthorized;
    access_generation_ = static_cast<std::int64_t>(lan_access::revision());
    invitation_ = invitation;
    const std::string pem = invitation.is_object() ? records::get_text(invitation, "pem") : "";
    if (!invitation.is_object() || invitation.empty() ||
        records::get_int(invitation, "expires") <= clock::unix_seconds() || pem.empty()) {
        close();
        return Status::InvalidData;
    }
    host_ = net::SecureHost::client(lan_identity::HOST_NAME, pem, CHANNELS, nullptr, local_address);
    if (!host_) {
        close();
        return Status::InvalidData;  // the certificate text does not load
    }
    // A ticket is used only for the same room and the same certificate. Otherwise it is ignored
    // and pairing falls back to the invitation key, if there is one.
    if (resume.is_object() && records::get_text(resume, "room") == records::get_text(invitation, "room") &&
        records::get_text(resume, "pem") == pem && lan_identity::hex(records::get_text(resume, "ticket"), 64))
        resume_ticket_ = records::get_text(resume, "ticket");
    const std::string address = records::get_text(invitation, "address");
    const auto port = records::get_int(invitation, "port");
    if (!net::UdpSocket::valid_address(address) || port < 1 || port > 65535) {
        close();
        return Status::InvalidData;
    }
    const net::PeerId peer = host_->connect(address, static_cast<std::uint16_t>(port), CHANNELS);
    if (peer == 0) {
        close();
        return Status::CantOpen;
    }
    opened_at_ = now();
    return Status::Ok;
}

void LanLink::close() {
    // Tells loops and callers further up the stack that the state they were working on is gone.
    ++generation_;
    host_.reset();
    links_.clear();
    tickets_.clear();
    quotas_.clear();
    identity_ = {};
    invitation_ = Record::object();
    resume_ticket_.clear();
    resume_identity_ = Record::object();
    serving_ = false;
    access_generation_ = -1;
}

// Closes before emitting, so a handler may open a new session without having it torn down
// afterwards.
void LanLink::fail(const std::string& reason) {
    close();
    failed.emit(reason);
}

void LanLink::warn(const std::string& text) {
    // At most one line a second, so a hostile peer cannot flood the log; never a key or nonce.
    const double t = now();
    if (t - last_warning_ < 1.0) return;
    last_warning_ = t;
    log::warning("lan link: " + text);
}

LanLink::Link* LanLink::by_peer(std::uint32_t peer) {
    for (auto& [id, link] : links_)
        if (link->peer == peer) return link.get();
    return nullptr;
}

// Tighter limits for a peer that has not finished pairing; set_admitted_timeouts() later replaces
// the timeouts with longer ones.
void LanLink::set_pairing_timeouts(std::uint32_t peer) {
    host_->set_timeouts(peer, 8, 1500, 8000);
    host_->set_throttle(peer, 1000, 8, 2);
}

void LanLink::set_admitted_timeouts(std::uint32_t peer) { host_->set_timeouts(peer, 32, 25000, 30000); }

// Creates the link for a new peer or disconnects it. Refusal follows from a full link table, an
// expired room on the host, too many links from one address, an empty bucket, or a new address
// when the quota table is full.
bool LanLink::track(std::uint32_t peer) {
    const double t = now();
    const std::string address = host_->address(peer);
    if (links_.size() >= static_cast<std::size_t>(MAX_PEERS) ||
        (serving_ && identity_.expires <= clock::unix_seconds())) {
        host_->disconnect_now(peer);
        return false;
    }
    int from_address = 0;
    for (const auto& [id, link] : links_)
        if (link->address == address) ++from_address;
    const auto known = quotas_.find(address);
    Quota quota = known != quotas_.end() ? known->second : Quota{t, SOURCE_TOKENS};
    // A bucket at 0.2 tokens last touched 2 seconds ago gains 1.0 and reaches 1.2, so the attempt
    // passes and leaves 0.2. The max() guards against negative elapsed time and the min() caps the
    // bucket at 4.
    quota.tokens = std::min(SOURCE_TOKENS, quota.tokens + std::max(0.0, t - quota.at) * SOURCE_REFILL);
    quota.at = t;
    if (known != quotas_.end()) known->second = quota;  // the refill stays stored even when refused
    if ((known == quotas_.end() && quotas_.size() >= static_cast<std::size_t>(MAX_SOURCES)) || quota.tokens < 1.0 ||
        from_address >= LINKS_PER_ADDRESS) {
        host_->disconnect_now(peer);
        return false;
    }
    // Paid only once the attempt is accepted, so refused attempts do not push the bucket lower.
    quota.tokens -= 1.0;
    quotas_[address] = quota;
    ++serial_;
    auto link = std::make_unique<Link>();
    // The host numbers its guests; a guest has a single link, to the host, under the fixed id "1".
    link->id = serving_ ? std::to_string(serial_) : std::string("1");
    link->peer = peer;
    link->address = address;
    link->deadline = t + CONNECT_SECONDS;
    set_pairing_timeouts(peer);
    links_[link->id] = std::move(link);
    return true;
}

// The host opens pairing with a fresh nonce, which makes each transcript specific to this
// connection. The guest only waits for that offer.
void LanLink::on_connect(std::uint32_t peer) {
    Link* link = by_peer(peer);
    if (!link) {
        if (!track(peer)) return;
        link = by_peer(peer);
    }
    if (!serving_) {
        link->stage = "pair";
        return;
    }
    link->stage = "offer";
    link->server_nonce = lan_identity::random_hex(32);
    send_control(*link, {{"stage", "offer"}, {"room", identity_.room}, {"nonce", link->server_nonce}});
}

void LanLink::send_control(Link& link, const Record& message) {
    if (!host_ || !allowed()) return;
    // The leading zero byte marks a control message. It is built with a count because a "\x00"
    // literal would convert to an empty string.
    const std::string packet = std::string(1, '\x00') + records::to_json(message);
    if (packet.size() > MAX_CONTROL) return;
    if (!host_->active(link.peer)) return;
    host_->send(link.peer, 0, packet, true);
    // Sent at once so that a handshake step does not wait for the next poll().
    host_->flush();
}

// Ends a link from this side. The link is erased before peer_left is emitted, so handlers no
// longer find it. For a guest, losing its link ends the whole session, unless a handler has
// already closed or reopened it.
void LanLink::drop(const std::string& id) {
    const auto it = links_.find(id);
    if (it == links_.end()) return;
    const std::uint32_t peer = it->second->peer;
    links_.erase(it);
    if (host_ && host_->active(peer)) host_->disconnect_now(peer);
    const std::uint64_t generation = generation_;
    peer_left.emit(id);
    if (!serving_ && generation == generation_ && host_) fail(REFUSED);
}

// Handles a disconnect reported by the transport. A guest fails even when no link was created yet,
// for example when the attempt to reach the host ends early; peer_left is emitted only if there
// was a link.
void LanLink::lost(std::uint32_t peer) {
    std::string id;
    if (Link* link = by_peer(peer)) {
        id = link->id;
        links_.erase(id);
    }
    const std::uint64_t generation = generation_;
    if (!id.empty()) peer_left.emit(id);
    if (!serving_ && generation == generation_ && host_) fail(HOST_LOST);
}

std::string LanLink::frame(std::string_view payload) {
    const std::string compressed = net::zlib_stream::compress(payload);
    // Compression is used only when it makes the payload smaller and stays within MAX_RATIO. A
    // payload that shrinks further than that is sent as it is.
    const bool use = !compressed.empty() && compressed.size() < payload.size() &&
                     payload.size() <= LanBudget::MAX_RATIO * std::max<std::size_t>(1, compressed.size());
    const std::string_view body = use ? std::string_view(compressed) : payload;
    std::string out;
    out.reserve(FRAME_HEADER + 1 + body.size());
    out += '\x01';
    const auto size = static_cast<std::uint32_t>(payload.size());
    // Low byte first: a payload of 300 bytes (0x012C) is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((size >> (8 * i)) & 0xFF);
    out += use ? '\x01' : '\x00';
    out.append(body);
    return out;
}

// Sends one payload to one authenticated link. The frame is built on the first call and reused
// from the cache, so a cache must serve a single payload, typically the same one sent to several
// links.
bool LanLink::send_payload(std::string_view id, std::string_view payload, bool reliable, int channel, EncodingCache& cache) {
    if (!authenticated(id) || payload.empty() || payload.size() > MAX_PAYLOAD) return false;
    if (channel < 0 || channel >= CHANNELS) return false;
    if (cache.lan_frame.empty()) cache.lan_frame = frame(payload);
    // The lookup cannot miss, because authenticated() has just found this id and also checked
    // host_.
    const Link& link = *links_.find(std::string(id))->second;
    return host_->active(link.peer) && host_->send(link.peer, channel, cache.lan_frame, reliable);
}

bool LanLink::authenticated(std::string_view id) const {
    if (!host_ || !allowed()) return false;
    const auto it = links_.find(std::string(id));
    return it != links_.end() && it->second->authenticated;
}

// Called on the host once it accepts a guest: binds the subject, stops the deadline and sends a
// ticket. Does nothing unless the handshake is complete.
void LanLink::admitted(std::string_view id, std::string_view subject) {
    if (!serving_ || !authenticated(id)) return;
    Link& link = *links_.find(std::string(id))->second;
    link.admitted = true;
    link.subject = std::string(subject);
    host_->mark_paired(link.peer);
    set_admitted_timeouts(link.peer);
    // A subject keeps one ticket: rejoining sends the existing key again rather than filling the
    // table.
    for (const auto& [ticket_id, ticket] : tickets_) {
        if (ticket.subject == subject) {
            send_control(link, {{"stage", "ticket"}, {"ticket", ticket.key}});
            return;
        }
    }
    // With a full table the guest is still admitted but gets no ticket to resume with.
    if (tickets_.size() >= MAX_TICKETS) return;
    const std::string key = lan_identity::random_hex(32);
    // Stored under the hash of the key, which is what a returning guest sends in its "pair"
    // message. The key itself is shown only through the proof.
    tickets_[hash::sha256_hex(key)] = {key, std::string(subject)};
    send_control(link, {{"stage", "ticket"}, {"ticket", key}});
}

std::string LanLink::authorized_subject(std::string_view id) const {
    const auto it = links_.find(std::string(id));
    return it == links_.end() ? std::string() : it->second->subject;
}

void LanLink::revoke(std::string_view subject) {
    // Links that have no subject yet hold an empty string, so an empty argument would match all of
    // them.
    if (!serving_ || subject.empty()) return;
    // Tickets go first, so they can no longer be used by the time the peer_left handlers run.
    std::erase_if(tickets_, [&](const auto& entry) { return entry.second.subject == subject; });
    std::vector<std::string> bound;
    for (const auto& [id, link] : links_)
        if (link->subject == subject) bound.push_back(id);
    const std::uint64_t generation = generation_;
    // The ids were collected beforehand because drop() erases from links_. A handler may also
    // close the session midway, which ends the loop.
    for (const auto& id : bound) {
        if (generation != generation_) return;
        drop(id);
    }
}

void LanLink::disconnect_peer(std::string_view id) { drop(std::string(id)); }

void LanLink::flush() {
    if (host_ && allowed()) host_->flush();
}

void LanLink::poll() {
    if (!host_) return;
    if (!allowed()) {
        fail(CLOSED_FOR_PROFILE);
        return;
    }
    const std::uint64_t generation = generation_;
    net::SecureEvent event;
    // Handles at most MAX_EVENTS per call, so a busy peer cannot hold the caller indefinitely. The
    // other conditions stop the loop when a handler has closed or replaced the session.
    for (int i = 0; i < MAX_EVENTS && generation == generation_ && host_ && host_->service(event); ++i) {
        switch (event.type) {
        case net::SecureEvent::Type::Error:
            fail(SECURE_FAILED);
            return;
        case net::SecureEvent::Type::Connect:
            on_connect(event.peer);
            break;
        case net::SecureEvent::Type::Disconnect:
            lost(event.peer);
            break;
        case net::SecureEvent::Type::Receive: {
            Link* link = by_peer(event.peer);
            if (!link) {
                host_->disconnect_now(event.peer);
                break;
            }
            if (event.channel >= CHANNELS) {
                drop(link->id);
                break;
            }
            on_receive(*link, event.data);
            break;
        }
        default:
            break;
        }
    }
    if (generation != generation_ || !host_) return;
    const double t = now();
    std::vector<std::string> expired;
    for (const auto& [id, link] : links_)
        if (!link->admitted && t > link->deadline) expired.push_back(id);
    for (const auto& id : expired) {
        if (generation != generation_ || !host_) return;
        drop(id);
    }
    if (generation != generation_ || !host_) return;
    // Covers a guest whose connection never came up: without a link there is no deadline to
    // expire, so the time since opening is used.
    if (!serving_ && links_.empty() && t - opened_at_ > CONNECT_SECONDS) {
        fail(NO_SECURE_LINK);
        return;
    }
    std::erase_if(quotas_, [&](const auto& q) { return t - q.second.at > SOURCE_FORGET; });
}

// Passes one packet through on_receive() on a temporary host link placed at a chosen pairing
// stage, with fixed nonces and transcript. The stage wraps, so 5 gives "ready", the one stage
// where payload frames get past the authentication check. The final erase does nothing if the
// packet already caused a drop.
void LanLink::feed_probe(std::uint8_t stage, std::string_view packet) {
    if (!serving_) return;
    static constexpr const char* STAGES[] = {"offer", "confirm", "ready"};
    auto link = std::make_unique<Link>();
    link->id = "probe";
    link->address = "127.0.0.1";
    link->deadline = now() + CONNECT_SECONDS;
    link->stage = STAGES[stage % 3];
    link->server_nonce = std::string(64, 'a');
    link->client_nonce = std::string(64, 'b');
    link->transcript = std::string(64, 'c');
    link->authenticated = link->stage == "ready";
    Link& raw = *link;
    links_["probe"] = std::move(link);
    on_receive(raw, packet);
    links_.erase("probe");
}

// Checks run from cheap to costly: the wire budget first, then the kind, then parsing or
// decompression. Control messages are accepted at any stage, payload frames only after
// authentication, and a malformed packet costs the peer its link.
void LanLink::on_receive(Link& link, std::string_view packet) {
    if (!allowed()) return;
    // Copied because drop() destroys the link that owns it.
    const std::string id = link.id;
    if (!link.budget.charge_wire(packet.size(), now(), link.authenticated)) {
        drop(id);
        return;
    }
    const auto kind = static_cast<unsigned char>(packet[0]);
    if (kind == 0x00) {
        if (packet.size() > MAX_CONTROL) {
            drop(id);
            return;
        }
        auto message = records::parse_json(packet.substr(1), MAX_CONTROL);
        if (!message || !message->is_object()) {
            drop(id);
            return;
        }
        handshake(link, *message);
        return;
    }
    // The smallest valid frame is 7 bytes, the header and one byte of body, which matches
    // send_payload() refusing empty payloads.
    if (!link.authenticated || kind != 0x01 || packet.size() < FRAME_HEADER + 1) {
        drop(id);
        return;
    }
    std::uint32_t size = 0;
    // The unsigned char cast stops bytes of 0x80 and above from being sign-extended into the
    // higher bits. The bytes 2C 01 00 00 give 44 + 256 = 300.
    for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(static_cast<unsigned char>(packet[1 + static_cast<std::size_t>(i)])) << (8 * i);
    const auto flag = static_cast<unsigned char>(packet[5]);
    const std::string_view body = packet.substr(FRAME_HEADER);
    if (size > MAX_PAYLOAD) warn("dropped link " + id + ": a frame declared " + std::to_string(size) + " bytes");
    // The declared size is charged before any decompression, so an excessive claim is refused
    // without doing the work.
    if (flag > 1 || !link.budget.charge_decoded(size, body.size(), now())) {
        drop(id);
        return;
    }
    std::string payload;
    if (flag == 1) {
        auto inflated = net::zlib_stream::decompress(body, size);
        if (!inflated) {
            drop(id);
            return;
        }
        payload = std::move(*inflated);
    } else {
        payload = std::string(body);
    }
    // The declared size must be exact for raw bodies as well: a raw frame declaring 300 bytes but
    // carrying 299 is dropped.
    if (payload.size() != size) {
        drop(id);
        return;
    }
    // The last argument is the size on the wire, header included, not the decoded size.
    received.emit(id, payload, packet.size());
}

// The guest's half comes first and returns in each branch; the host's half follows. Each step
// needs both the right message and the right link stage, so repeated or out-of-order messages end
// in refuse(), apart from "ticket", which the guest accepts whenever it is authenticated.
void LanLink::handshake(Link& link, const Record& m) {
    const std::string id = link.id;
    const std::string stage = text_of(m, "stage");
    const auto refuse = [&] { drop(id); };
    if (!serving_) {
        if (stage == "ticket" && link.authenticated) {
            if (!nonce_ok(m, "ticket")) return refuse();
            set_admitted_timeouts(link.peer);
            resume_ticket_ = text_of(m, "ticket");
            // Holds the fields open_guest() checks in its resume argument, so this record can be
            // passed back to rejoin the room.
            resume_identity_ = {{"room", records::get_text(invitation_, "room")},
                                {"pem", records::get_text(invitation_, "pem")},
                                {"ticket", resume_ticket_}};
            resume_ready.emit(resume_identity_);
            return;
        }
        if (stage == "offer" && link.stage == "pair") {
            if (text_of(m, "room") != records::get_text(invitation_, "room") || !nonce_ok(m, "nonce")) return refuse();
            link.server_nonce = text_of(m, "nonce");
            link.client_nonce = lan_identity::random_hex(32);
            // Room, expiry and certificate come from the invitation rather than from the message,
            // so both ends reach the same digest only if the guest holds this host's real details.
            link.transcript = lan_identity::transcript(records::get_text(invitation_, "room"),
                                                       records::get_int(invitation_, "expires"),
                                                       records::get_text(invitation_, "pem"), link.server_nonce,
                                                       link.client_nonce);
            // A ticket takes precedence over the invitation key. With neither, the proof stays
            // empty and the guest asks for the host's admission.
            link.auth_key = !resume_ticket_.empty() ? resume_ticket_ : records::get_text(invitation_, "key");
            const std::string ticket_id = resume_ticket_.empty() ? "" : hash::sha256_hex(resume_ticket_);
            const std::string proof = link.auth_key.empty() ? "" : lan_identity::proof(link.auth_key, "client", link.transcript);
            link.stage = "challenge";
            send_control(link, {{"stage", "pair"}, {"nonce", link.client_nonce}, {"ticket", ticket_id},
                                {"admission", "host"}, {"proof", proof}});
            return;
        }
        if (stage == "challenge" && link.stage == "challenge") {
            const Record& proof = m.contains("proof") ? m["proof"] : Record("");
            if (!link.auth_key.empty()) {
                // The host must prove that it knows the same key. The role is part of the proof,
                // so returning the guest's own "client" proof does not pass.
                if (!lan_identity::equal(lan_identity::proof(link.auth_key, "host", link.transcript), proof)) return refuse();
            } else if (proof != "" || text_of(m, "admission") != "host") {
                return refuse();
            }
            link.stage = "confirm";
            link.guest_confirmed = true;
            send_control(link, {{"stage", "confirm"}, {"transcript", link.transcript}});
            return;
        }
        if (stage == "ready" && link.stage == "confirm" && link.guest_confirmed) {
            // A missing transcript becomes a null record, which does not count as equal, so the
            // link is refused.
            if (!lan_identity::equal(link.transcript, m.contains("transcript") ? m["transcript"] : Record())) return refuse();
            link.authenticated = true;
            // Ends the deadline on the guest's side; whether the guest may stay is then up to the
            // host.
            link.admitted = true;
            link.stage = "ready";
            link.auth_key.clear();
            connected.emit();
            return;
        }
        return refuse();
    }
    if (stage == "pair" && link.stage == "offer") {
        if (!nonce_ok(m, "nonce") || !string_or_absent(m, "ticket") || !string_or_absent(m, "proof")) return refuse();
        // Checked again because the room may have expired between the connection and this message.
        if (identity_.expires <= clock::unix_seconds()) return refuse();
        const std::string ticket_id = text_of(m, "ticket");
        const std::string proof = text_of(m, "proof");
        link.client_nonce = text_of(m, "nonce");
        link.transcript = lan_identity::transcript(identity_.room, identity_.expires, identity_.pem, link.server_nonce,
                                                   link.client_nonce);
        std::string key, subject;
        if (!ticket_id.empty()) {
            const auto ticket = tickets_.find(ticket_id);
            // An unknown or revoked ticket is refused outright, without falling back to the
            // invitation key.
            if (ticket == tickets_.end()) return refuse();
            key = ticket->second.key;
            subject = ticket->second.subject;
        } else if (!proof.empty()) {
            key = identity_.key;
        }
        // A guest that named a ticket or sent a proof must prove the matching key. One that sent
        // neither has to ask for admission by the host.
        if (!key.empty()) {
            if (!lan_identity::equal(lan_identity::proof(key, "client", link.transcript), Record(proof))) return refuse();
        } else if (text_of(m, "admission") != "host") {
            return refuse();
        }
        link.auth_key = key;
        // Known already for a returning ticket holder; otherwise empty until admitted() sets it.
        link.subject = subject;
        link.stage = "confirm";
        link.deadline = now() + CONNECT_SECONDS;
        send_control(link, {{"stage", "challenge"}, {"admission", "host"},
                            {"proof", key.empty() ? "" : lan_identity::proof(key, "host", link.transcript)}});
        return;
    }
    if (stage == "confirm" && link.stage == "confirm") {
        if (!lan_identity::equal(link.transcript, m.contains("transcript") ? m["transcript"] : Record())) return refuse();
        link.guest_confirmed = true;
        // Payload frames are accepted from here on, but admitted is still false, so the link is
        // dropped if the host does not decide before the new deadline.
        link.authenticated = true;
        link.stage = "ready";
        // A guest that proved the invitation key or a ticket is paired; a keyless one is paired
        // once the host admits it, and its secure session waits for that decision meanwhile.
        if (!link.auth_key.empty()) host_->mark_paired(link.peer);
        else host_->extend_unpaired(link.peer, admission_seconds + 1.0);
        link.auth_key.clear();
        link.deadline = now() + admission_seconds;
        send_control(link, {{"stage", "ready"}, {"transcript", link.transcript}});
        return;
    }
    refuse();
}

}  // namespace velkstra::game
