/*
 * Carries a private room's packets over a game server match, reached through a WebSocket. open()
 * signs in, through the shared account or its own client, then process() polls the socket, creates
 * or joins the match and hands envelopes to on_message(). The answer to that request fills the
 * presence table, which decides who may be heard and who can be sent to. Peers announce whether
 * they read the compact codec, and send_many() picks the form for them accordingly. close() raises
 * generation, which is how callbacks and loops notice that their connection is over.
 */
#include "game/online/private_room_transport.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_service.hpp"
#include "game/account/device_identity.hpp"
#include "game/account/online_config.hpp"
#include "game/online/server_route.hpp"
#include "game/online/wire_codec.hpp"
#include "game/room/online_endpoint.hpp"

namespace velkstra::game {

namespace {

constexpr std::string_view CODEC_TEXT = R"({"codec":"deflate-json-v1"})";
// An envelope carries at most one packet as Base64 and a few fields.
constexpr std::size_t MAX_ENVELOPE_BYTES = 64 * 1024;

// The op code may arrive as text or as an integer; both become text, and anything else becomes an
// empty string that matches no known op.
std::string op_text(const Record& data) {
    const Record op = data.contains("op_code") ? data["op_code"] : Record();
    if (op.is_string()) return op.get<std::string>();
    if (op.is_number_integer()) return std::to_string(op.get<std::int64_t>());
    return {};
}

}  // namespace

PrivateRoomTransport::PrivateRoomTransport() : Node("PrivateRoomTransport"), traffic(std::make_shared<TrafficMetrics>()) {
    const auto route = online_endpoint::route();
    scheme = route.ws;
    host = route.host;
    port = route.port;
    // A match goes on while the game is paused: its socket is read every frame.
    set_process(true);
    set_process_mode(ProcessMode::Always);
}

PrivateRoomTransport::~PrivateRoomTransport() = default;

std::string PrivateRoomTransport::device_id() { return device_identity::get_room_id(); }

// Ends the connection silently; fail() is the variant that tells listeners. Blocked peers are
// forgotten too, as they belong to the room being left.
void PrivateRoomTransport::close() {
    active = false;
    // Pending sign-in callbacks compare this number with the one they captured, so a reply for an
    // earlier open() is dropped.
    ++generation;
    if (socket_) {
        socket_->close();
        socket_.reset();
    }
    client_.reset();
    session_ = net::GameServerSession{};
    local_id.clear();
    host_id.clear();
    match_id.clear();
    presences_.clear();
    blocked_.clear();
    codec_peers_.clear();
    capabilities_seen_.clear();
    joined_ = false;
}

// The reason is copied only after close(), so it must not view a member that close() clears.
// Emitting last lets a listener call open() again from the signal.
void PrivateRoomTransport::fail(std::string_view reason) {
    close();
    failed.emit(std::string(reason));
}

void PrivateRoomTransport::open(std::string_view endpoint, bool create, std::string_view key) {
    // A refusal also goes through fail(), so a room already open is closed by it.
    if (gate && !gate->allows("network")) {
        const std::string notice = gate->notice();
        return fail(notice.empty() ? std::string(SERVER_DOWN) : notice);
    }
    close();
    active = true;
    // Read after close(), which has just raised it; taken earlier, it would make the callbacks
    // below discard their own replies.
    const std::int64_t started = generation;
    create_ = create;
    if (create) {
        // Creating accepts only the plain endpoint and draws a fresh key; joining reads the match
        // and host from the invitation and takes the key it is given.
        if (endpoint != online_endpoint::endpoint()) return fail(BAD_INVITATION);
        target_match_.clear();
        invited_host_.clear();
        key_ = random::secure_hex(16);
    } else {
        const Record parsed = online_endpoint::parse_endpoint(endpoint);
        if (parsed.empty()) return fail(BAD_INVITATION);
        target_match_ = records::get_text(parsed, "match_id");
        invited_host_ = records::get_text(parsed, "host_session");
        key_ = std::string(key);
    }
    const std::string device = device_id();
    if (device.empty()) return fail(NO_DEVICE);
    // When the room lives on the account's own server, the account's session is used; any other
    // route signs the device in with a separate client.
    const bool shared_route =
        account && scheme == online_config::endpoint().ws && host == online_config::endpoint().host && port == online_config::endpoint().port;
    if (shared_route) {
        // The signal is connected once per account, since watched_ outlives close() and a second
        // open() would otherwise add a duplicate handler.
        if (watched_ != account) {
            watched_ = account;
            account->session_changed.connect(this, [this] { account_changed(); });
        }
        account->authenticate([this, started](bool ok) {
            if (!active || generation != started) return;
            if (!ok || !account->session) return fail(account->message);
            signed_in(*account->session);
        });
        return;
    }
    client_ = server_route::http_client({scheme, host, port, ca_file, CONNECT_TIMEOUT_SECONDS}, http_transport);
    client_->authenticate_device(device, true, [this, started](net::SessionReply reply) {
        if (!active || generation != started) return;
        if (!reply.ok || !reply.value.valid()) return fail(SERVER_DOWN);
        signed_in(reply.value);
    });
}

// A renewed session of the same user replaces the stored one and leaves the socket alone; signing
// out or another user ends the room. Before sign-in completes, session_ is not valid and the
// change is ignored.
void PrivateRoomTransport::account_changed() {
    if (!active || !session_.valid() || !watched_) return;
    if (!watched_->session || watched_->session->user_id != session_.user_id) return fail(ACCOUNT_CHANGED);
    session_ = *watched_->session;
}

void PrivateRoomTransport::signed_in(const net::GameServerSession& session) {
    session_ = session;
    socket_ = std::make_unique<net::WebSocketClient>();
    socket_->connect(
        server_route::realtime_socket({scheme, host, port, ca_file, CONNECT_TIMEOUT_SECONDS}, session_.token, MAX_ENVELOPE_BYTES));
}

void PrivateRoomTransport::process(double) {
    // With the metrics on, the frame and physics times go into the same report, printed when the
    // transport leaves.
    if (traffic && traffic->enabled() && !find_child("PerformanceTrace", false))
        emplace_child<PerformanceTrace>()->traffic = traffic.get();
    if (client_) client_->poll();
    if (!socket_) return;
    net::WebSocketClient* socket = socket_.get();
    const std::int64_t started = generation;
    for (auto& event : socket->poll()) {
        // Handling an event can close the transport or even open it again, so the remaining events
        // of the old socket are abandoned.
        if (!active || generation != started || socket_.get() != socket) return;
        switch (event.kind) {
            case net::WebSocketEvent::Kind::opened:
                // A new cid marks this request, and on_message() recognises the answer by it.
                cid_ = random::secure_hex(4);
                socket_->send(records::to_json(
                    create_ ? Record{{"cid", cid_}, {"match_create", Record::object()}}
                            : Record{{"cid", cid_}, {"match_join", Record{{"match_id", target_match_}, {"metadata", Record::object()}}}}));
                break;
            case net::WebSocketEvent::Kind::failed:
            // close() drops the socket before it could be polled again, so an ending seen here was
            // not asked for by this side.
            case net::WebSocketEvent::Kind::closed:
                return fail(INTERRUPTED);
            case net::WebSocketEvent::Kind::message:
                on_message(event.text);
                break;
        }
    }
}

void PrivateRoomTransport::on_message(const std::string& text) {
    if (traffic) traffic->websocket("received", text);
    const auto envelope = wire_codec::parse(text);
    if (!envelope) return;
    // Until the join is answered, envelopes other than that answer are ignored, including match
    // data and presence events.
    if (!joined_) {
        if (records::get_text(*envelope, "cid") == cid_) on_answer(*envelope);
        return;
    }
    if (envelope->contains("match_data")) return on_data(records::get_record(*envelope, "match_data"));
    if (envelope->contains("match_presence_event")) return on_presence(records::get_record(*envelope, "match_presence_event"));
}

void PrivateRoomTransport::add_presence(const Record& presence) {
    const std::string sid = records::get_text(presence, "session_id");
    const std::string uid = records::get_text(presence, "user_id");
    // A blocked session stays out even if the server lists it again.
    if (sid.empty() || blocked_.count(sid)) return;
    presences_[sid] = Presence{sid, uid};
}

void PrivateRoomTransport::on_answer(const Record& answer) {
    const Record match = records::get_record(answer, "match");
    if (answer.contains("error") || records::get_text(match, "match_id").empty()) return fail(NO_ROOM);
    joined_ = true;
    match_id = records::get_text(match, "match_id");
    const Record self = records::get_record(match, "self");
    local_id = records::get_text(self, "session_id");
    // The creator is its own host; a guest relies on the invitation, and the presence check below
    // fails the join if that host is no longer in the match.
    host_id = create_ ? local_id : invited_host_;
    add_presence(self);
    for (const auto& presence : records::get_list(match, "presences"))
        if (presence.is_object()) add_presence(presence);
    if (!presences_.count(host_id)) return fail(HOST_LEFT);
    invitation_endpoint = online_endpoint::invitation_endpoint(match_id, host_id);
    std::vector<std::string> others;
    for (const auto& [sid, presence] : presences_)
        if (sid != local_id) others.push_back(sid);
    announce_capabilities(others);
    log::info(std::string("private room: ") + (create_ ? "created" : "joined") + " a room");
    // Emitted last, so a listener can send at once: match_id, host_id and the presences are
    // already in place.
    connected.emit(local_id, host_id, key_);
}

void PrivateRoomTransport::on_data(const Record& data) {
    if (!active || records::get_text(data, "match_id") != match_id) return;
    const std::string op = op_text(data);
    if (op != std::to_string(ROOM_OP) && op != std::to_string(CAPABILITIES_OP)) return;
    const Record presence = records::get_record(data, "presence");
    const std::string sid = records::get_text(presence, "session_id");
    const std::string encoded = records::get_text(data, "data");
    // This is the padded Base64 length of a full packet, checked before decoding: a limit of 4
    // bytes would allow 8 characters. Those could decode to 6 bytes, hence the second size test on
    // the result.
    if (sid.empty() || encoded.size() > (MAX_PACKET + 2) / 3 * 4) return;
    const auto known = presences_.find(sid);
    // The host hears any known peer, while a guest hears the host alone; packets from other guests
    // are dropped.
    if (known == presences_.end() || blocked_.count(sid) || (!hosting() && sid != host_id)) return;
    // The user id must match the one recorded when the session joined.
    if (known->second.user_id != records::get_text(presence, "user_id")) return;
    const auto raw = crypto::base64_decode(encoded);
    if (!raw || raw->size() > MAX_PACKET) return;
    if (op == std::to_string(CAPABILITIES_OP)) {
        if (raw->size() > MAX_CAPABILITIES) return;
        const auto announced = wire_codec::parse(*raw);
        if (announced && records::get_text(*announced, "codec") == wire_codec::NAME) {
            // Membership follows the latest announcement, so a peer naming another codec goes back
            // to plain JSON.
            codec_peers_.insert(sid);
        } else {
            codec_peers_.erase(sid);
        }
        // Only the first announcement from a peer is answered. A announces, B answers, A answers
        // once more, and B, having seen A already, stays quiet; without the set they would reply
        // forever.
        if (capabilities_seen_.insert(sid).second) announce_capabilities({sid});
        return;
    }
    auto message = wire_codec::parse(*raw);
    if (!message) return;
    bytes_received += static_cast<std::int64_t>(raw->size());
    if (records::get_text(*message, "type") == wire_codec::FRAME_TYPE) {
        const auto size = records::as_integer((*message).contains("size") ? (*message)["size"] : Record());
        // A compressed frame needs a peer that announced the codec and a declared size within the
        // packet limit, both tested before any decoding work.
        if (!codec_peers_.count(sid) || !size || *size > static_cast<std::int64_t>(MAX_PACKET)) return;
        const double begun = clock::monotonic_seconds();
        *message = wire_codec::decode(*message);
        if (traffic) traffic->sample("decode_us", (clock::monotonic_seconds() - begun) * 1e6);
        if (message->empty()) {
            if (traffic) traffic->drop("invalid");
            return;
        }
    }
    const std::string type = records::get_text(*message, "type");
    if (traffic) {
        // Payload is the size of the message as plain JSON and codec the size that travelled, so
        // the two show what compression saves.
        traffic->record("received", "payload", type, static_cast<std::int64_t>(records::to_json(*message).size()));
        traffic->record("received", "codec", type, static_cast<std::int64_t>(raw->size()));
    }
    received.emit(sid, *message);
}

void PrivateRoomTransport::on_presence(const Record& event) {
    if (records::get_text(event, "match_id") != match_id) return;
    std::vector<std::string> joining;
    for (const auto& presence : records::get_list(event, "joins")) {
        if (!presence.is_object()) continue;
        const std::string sid = records::get_text(presence, "session_id");
        if (sid.empty() || blocked_.count(sid)) continue;
        add_presence(presence);
        joining.push_back(sid);
    }
    if (!joining.empty()) announce_capabilities(joining);
    // Listeners of peer_left may close or reopen the transport, so the loop compares generation
    // after each signal and stops if it moved.
    const std::int64_t started = generation;
    for (const auto& presence : records::get_list(event, "leaves")) {
        const std::string sid = records::get_text(presence, "session_id");
        // A leave for an unknown or already removed session emits nothing. A leaving host is
        // reported like any other peer, and the transport stays open.
        if (!presences_.erase(sid)) continue;
        codec_peers_.erase(sid);
        capabilities_seen_.erase(sid);
        peer_left.emit(sid);
        if (!active || generation != started) return;
    }
}

// Sends one envelope addressed to the listed presences. bytes_sent grows by the whole JSON frame,
// once the socket has accepted it, whereas bytes_received counts decoded packets.
bool PrivateRoomTransport::send_group(const std::vector<Presence>& group, int op, const std::string& text, bool reliable) {
    Record presences = Record::array();
    for (const auto& p : group) presences.push_back(Record{{"user_id", p.user_id}, {"session_id", p.session_id}, {"username", ""}});
    const std::string frame = records::to_json(Record{{"match_data_send",
                                                       Record{{"match_id", match_id},
                                                              {"op_code", std::to_string(op)},
                                                              {"data", crypto::base64_encode(text)},
                                                              {"presences", presences},
                                                              {"reliable", reliable}}}});
    if (!socket_ || !socket_->send(frame)) return false;
    bytes_sent += static_cast<std::int64_t>(frame.size());
    if (traffic) traffic->websocket("sent", frame);
    return true;
}

bool PrivateRoomTransport::send_to(const std::string& recipient, const Record& message, bool reliable) {
    Record encoded = Record::object();
    return send_many({recipient}, message, reliable, encoded);
}

bool PrivateRoomTransport::send_to(const std::string& recipient, const Record& message, bool reliable, Record& encoded) {
    return send_many({recipient}, message, reliable, encoded);
}

// Sends one message in up to two envelopes, plain and codec. encoded caches both texts so that
// several calls can share them; it is not compared with message, so a caller must use a fresh
// record for a different message. The result is true when at least one envelope was accepted, and
// false when no recipient qualifies.
bool PrivateRoomTransport::send_many(const std::vector<std::string>& recipients, const Record& message, bool reliable,
                                     Record& encoded) {
    if (!active || match_id.empty() || !socket_) return false;
    const double begun = clock::monotonic_seconds();
    std::vector<Presence> plain, codec;
    std::set<std::string> placed;
    for (const auto& id : recipients) {
        // A guest can address the host only, and nobody sends to itself or to a blocked peer.
        if (id == local_id || blocked_.count(id) || (!hosting() && id != host_id)) continue;
        const auto it = presences_.find(id);
        // Repeated ids are placed once, so a peer named twice gets one copy.
        if (it == presences_.end() || !placed.insert(id).second) continue;
        (codec_peers_.count(id) ? codec : plain).push_back(it->second);
    }
    if (!encoded.is_object()) encoded = Record::object();
    if (!encoded.contains("private_payload")) encoded["private_payload"] = records::to_json(message);
    const std::string text = encoded["private_payload"].get<std::string>();
    // The limit applies to the plain text even when the codec form would be smaller, and exceeding
    // it refuses the message without closing the room.
    if (text.size() > MAX_PACKET) return false;
    const std::size_t waiting = socket_->buffered_bytes();
    if (traffic) traffic->sample("buffer_bytes", static_cast<double>(waiting));
    // With more than a full packet still queued, an unreliable message is dropped rather than
    // delayed further; a reliable one is still handed to the socket.
    if (!reliable && waiting > MAX_PACKET) {
        if (traffic) traffic->drop("backpressure");
        return false;
    }
    const std::string type = records::get_text(message, "type");
    bool any = false;
    for (const auto* group : {&plain, &codec}) {
        if (group->empty()) continue;
        std::string sent = text;
        if (group == &codec) {
            // Encoding waits until a codec peer is really among the recipients, and its result is
            // kept for later calls.
            if (!encoded.contains("private_codec")) encoded["private_codec"] = wire_codec::encode(message, text);
            sent = encoded["private_codec"].get<std::string>();
        }
        if (send_group(*group, ROOM_OP, sent, reliable)) {
            any = true;
            if (traffic) {
                const auto count = static_cast<std::int64_t>(group->size());
                traffic->record("sent", "payload", type, static_cast<std::int64_t>(text.size()), count);
                traffic->record("sent", "codec", type, static_cast<std::int64_t>(sent.size()), count);
            }
        } else if (reliable) {
            // A reliable message cannot be lost quietly, so a refused send ends the room. The
            // return must follow at once because fail() has released the socket; an unreliable
            // refusal merely moves on to the next group.
            fail(SATURATED);
            return false;
        }
    }
    if (traffic) traffic->sample("encode_us", (clock::monotonic_seconds() - begun) * 1e6);
    return any;
}

// Tells the given peers which codec this side reads, skipping itself, unknown and blocked ones. It
// needs match_id, so on_answer() calls it after the match is known.
void PrivateRoomTransport::announce_capabilities(const std::vector<std::string>& peers) {
    if (!active || match_id.empty() || !socket_) return;
    std::vector<Presence> targets;
    for (const auto& id : peers) {
        const auto it = presences_.find(id);
        if (it == presences_.end() || id == local_id || blocked_.count(id)) continue;
        targets.push_back(it->second);
    }
    if (!targets.empty()) send_group(targets, CAPABILITIES_OP, std::string(CODEC_TEXT), true);
}

// Removal is local: nothing is sent to the peer, but its packets are ignored and it is no longer a
// recipient. No peer_left follows, because the server's later leave finds no presence to erase.
void PrivateRoomTransport::disconnect_peer(const std::string& peer) {
    if (!hosting()) return;
    blocked_.insert(peer);
    presences_.erase(peer);
    codec_peers_.erase(peer);
    capabilities_seen_.erase(peer);
}

}  // namespace velkstra::game
