/*
 * Runs one room connection at a time, over either a LanLink or an OnlineRoomLink, behind the same
 * send calls and signals. Outgoing messages enter through send_to or send_many, then either wait
 * in the realtime queue for flush_realtime or go straight to send_now or send_online; incoming LAN
 * payloads come out of the poll in update and pass through decode. Three pieces of state tie the
 * methods together: generation_ silences handlers of a closed link, access_revision_ ties the
 * connection to the access state it was opened under, and link_calls_ delays the freeing of closed
 * LAN links. An open method closes the previous connection, records the revision, attaches
 * handlers and then opens the link, in that order.
 */
#include "game/lan/room_transport.hpp"

#include <algorithm>
#include <array>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_link.hpp"
#include "game/room/online_endpoint.hpp"
#include "game/room/online_room_link.hpp"
#include "game/room/room_schema.hpp"
#include "game/services/age_access.hpp"

namespace velkstra::game {

namespace {

constexpr const char* OPEN_TIMED_OUT = "Connexion impossible. Vérifie le réseau et l’invitation.";
// The order matters as well as the content: flush_realtime walks this array on the LAN path, so
// moving an entry changes which type leaves first.
constexpr std::array<std::string_view, 6> REALTIME = {"input", "snapshot", "race_aux", "ping", "pong", "heartbeat"};
constexpr std::array<std::string_view, 5> BARRIERS = {"begin", "result", "pause", "lobby", "closed"};
constexpr int UPDATE_PRIORITY = -100;

template <std::size_t N>
bool in(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string type_of(const Record& message) { return records::get_text(message, "type"); }

}  // namespace

// Marks a call into a link for its length: retired links are not freed under it.
struct RoomTransport::LinkCall {
    // Guards nest, since each adds to the same counter. If a signal raised by poll leads back into
    // update, the count is already 1 there, so free_retired leaves the list alone and the outer
    // poll still has its link to return into.
    explicit LinkCall(RoomTransport& transport) : calls(transport.link_calls_) { ++calls; }
    ~LinkCall() { --calls; }
    LinkCall(const LinkCall&) = delete;
    LinkCall& operator=(const LinkCall&) = delete;
    int& calls;
};

RoomTransport::RoomTransport() : Node("RoomTransport") {
    set_process(true);
    set_physics_process(true);
    set_process_priority(UPDATE_PRIORITY);
    set_physics_process_priority(UPDATE_PRIORITY);
}

// The observer's callback captures this object, so it must not outlive it. exit_tree resets
// observer_ to -1, which keeps a removed observer from being removed a second time here.
RoomTransport::~RoomTransport() {
    if (observer_ >= 0) age_access::remove_observer(observer_);
}

// The guard keeps a single observer however often the node enters the tree. The callback also
// closes when no link is left but a resume context is, because that context must not survive an
// access change.
void RoomTransport::enter_tree() {
    if (observer_ < 0) {
        observer_ = age_access::add_observer([this] {
            if (link_ || online_ || !lan_resume_context_.empty()) close();
        });
    }
}

// The observer goes even when preserve_on_reparent keeps the connection open; enter_tree registers
// a new one. An access change falling between the two is still caught by update, which compares
// revisions itself.
void RoomTransport::exit_tree() {
    if (observer_ >= 0) age_access::remove_observer(observer_);
    observer_ = -1;
    if (!preserve_on_reparent) close();
}

void RoomTransport::process(double) { update(); }
void RoomTransport::physics_process(double) { update(); }

// The revision must be equal, not just the permission granted: with 5 recorded at open, a change
// to 6 ends the connection even if access is still allowed. The value -1 means nothing has been
// opened since the last full close, so the answer is false.
bool RoomTransport::access_current() const {
    if (access_revision_ < 0) return false;
    if (kind_ == "lan") return static_cast<std::int64_t>(lan_access::revision()) == access_revision_ && lan_access::allowed();
    return static_cast<std::int64_t>(age_access::revision()) == access_revision_ && age_access::allows("network");
}

// Raising the generation first means that signals fired while the link shuts down already find
// their handlers out of date. With preserve_lan_resume the access revision stays too, since
// join_local needs access_current to hold before it reuses the context; a context stored earlier
// is kept when the link has none to give. kind_ is left unchanged in both cases, because
// join_local reads it after a failure.
void RoomTransport::close(bool preserve_lan_resume) {
    ++generation_;
    pending_realtime.clear();
    pending_order.clear();
    if (!preserve_lan_resume) {
        lan_resume_context_ = Record::object();
        access_revision_ = -1;
    } else if (link_ && !link_->resume_identity().empty()) {
        lan_resume_context_ = link_->resume_identity();
    }
    if (link_) {
        link_->close();
        retired_.push_back(std::move(link_));
    }
    if (online_) {
        // The close may come from inside the link's own signal: it goes at the end of the frame.
        OnlineRoomLink* closing = online_;
        // Cleared before the link is closed, so code reached from that close sees no online link
        // and cannot close or queue the same one again.
        online_ = nullptr;
        closing->close();
        closing->queue_free();
    }
    invitation_endpoint_.clear();
    local_id_.clear();
    host_id_.clear();
    opening_ = false;
}

// The argument is worked out before close runs, while access_revision_ is still the recorded one.
// A LAN failure under valid access therefore keeps the resume context for another join_local; any
// other failure wipes it. The signal comes last, so a listener may open a new connection from
// inside it.
void RoomTransport::fail(const std::string& reason) {
    close(kind_ == "lan" && access_current());
    failed.emit(reason);
}

// Call this after link_ is created and before it is opened. Each handler keeps a copy of the
// current generation, and one close is enough to make the copy differ from generation_.
void RoomTransport::attach_link() {
    const std::uint64_t generation = generation_;
    LanLink& link = *link_;
    link.connected.connect(this, [this, generation] {
        if (generation != generation_ || !access_current()) return;
        opening_ = false;
        // Until this is set, send_now refuses LAN messages, so a guest sends nothing before its
        // link has connected.
        local_id_ = "guest";
        connected.emit(local_id_, host_id_, "");
    });
    link.received.connect(this, [this, generation](std::string sender, std::string payload, std::size_t wire) {
        if (generation != generation_) return;
        decode(sender, payload, wire);
    });
    link.resume_ready.connect(this, [this, generation](Record context) {
        if (generation != generation_ || !access_current() || !link_ || !link_->allowed()) return;
        lan_resume_context_ = context;
    });
    link.peer_left.connect(this, [this, generation](std::string peer) {
        if (generation != generation_ || !access_current()) return;
        peer_left.emit(peer);
    });
    // There is no access check here, unlike in the neighbouring handlers: a failure has to be
    // reported even after access is lost, and fail then drops the resume context.
    link.failed.connect(this, [this, generation](std::string reason) {
        if (generation != generation_) return;
        fail(reason);
    });
}

// The revision is recorded after close, which would otherwise reset it to -1. A host has no
// opening phase: connected is emitted before this returns, so its listeners run inside the call.
// Any refusal leaves the transport closed.
Status RoomTransport::host_local(std::uint16_t port, std::string_view secret, std::string_view bind_address) {
    close();
    if (!lan_access::allowed()) return Status::Unauthorized;
    access_revision_ = static_cast<std::int64_t>(lan_access::revision());
    kind_ = "lan";
    link_ = std::make_unique<LanLink>();
    attach_link();
    const Status status = link_->open_host(port, secret, bind_address);
    if (status != Status::Ok) {
        close();
        return status;
    }
    local_id_ = "1";
    host_id_ = "1";
    connected.emit("1", "1", "");
    return Status::Ok;
}

// The order of the first lines matters: keep is read before close can change the state, and the
// context is copied after it, because close(true) first refreshes it from the old link. The
// address and port must equal those in the invitation; a missing port reads as -1, which no 16-bit
// port matches. If open_guest fails, the plain close also discards the resume context.
Status RoomTransport::join_local(std::string_view address, std::uint16_t port, const Record& invitation) {
    const bool keep = kind_ == "lan" && access_current();
    close(keep);
    const Record resume = keep ? lan_resume_context_ : Record::object();
    if (!lan_access::allowed()) return Status::Unauthorized;
    if (!invitation.is_object() || records::get_text(invitation, "address") != address ||
        records::get_int(invitation, "port", -1) != port)
        return Status::InvalidParameter;
    access_revision_ = static_cast<std::int64_t>(lan_access::revision());
    kind_ = "lan";
    link_ = std::make_unique<LanLink>();
    attach_link();
    const Status status = link_->open_guest(invitation, resume, guest_address);
    if (status != Status::Ok) {
        close();
        return status;
    }
    opening_ = true;
    opened_at_ = clock::monotonic_seconds();
    host_id_ = "1";
    return Status::Ok;
}

// The first two refusals come before close and leave a running connection untouched, while a bad
// endpoint is found after it. Creating a room requires exactly the configured endpoint; joining
// accepts any that parses. The metrics pointer handed to the factory is an aliasing shared_ptr
// with no owner: it points at traffic but never deletes it, so it is valid only as long as this
// transport.
Status RoomTransport::open_online(std::string_view endpoint, bool create, std::string_view key) {
    if (!age_access::allows("network")) return Status::Unauthorized;
    if (!online_endpoint::enabled()) return Status::Unavailable;
    close();
    if (create ? endpoint != online_endpoint::endpoint() : online_endpoint::parse_endpoint(endpoint).empty())
        return Status::InvalidParameter;
    kind_ = "online";
    access_revision_ = static_cast<std::int64_t>(age_access::revision());
    // The link counts into this transport's own metrics; it lives as this node's child.
    std::unique_ptr<OnlineRoomLink> made =
        OnlineRoomLink::factory ? OnlineRoomLink::factory(std::shared_ptr<TrafficMetrics>(std::shared_ptr<void>(), &traffic)) : nullptr;
    if (!made) {
        close();
        return Status::CantCreate;
    }
    online_ = add(std::move(made));
    attach_online();
    // Set before the open call, because a link that fails inside it runs close, which clears
    // opening_. Setting it afterwards would leave a closed transport waiting for a time-out. Such
    // a failure is reported through the failed signal, as the return value is still Ok.
    opening_ = true;
    opened_at_ = clock::monotonic_seconds();
    // A link that fails at once closes this transport from its `failed` before this returns.
    online_->open(endpoint, create, key);
    return Status::Ok;
}

void RoomTransport::attach_online() {
    const std::uint64_t generation = generation_;
    OnlineRoomLink& link = *online_;
    link.connected.connect(this, [this, generation](std::string own, std::string host, std::string key) {
        if (generation != generation_ || !access_current() || !online_) return;
        local_id_ = own;
        host_id_ = host;
        invitation_endpoint_ = online_->invitation_endpoint();
        opening_ = false;
        connected.emit(own, host, key);
    });
    link.received.connect(this, [this, generation](std::string sender, Record message) {
        if (generation != generation_ || !access_current()) return;
        // The same schema gate as a LAN payload.
        const Record checked = message.is_object() ? room_schema::message(message) : Record();
        // Both a message that is not an object and one the schema rejects end up as an empty
        // record, so one test covers them.
        if (checked.empty()) {
            traffic.drop("invalid");
            return;
        }
        received.emit(sender, checked);
    });
    link.peer_left.connect(this, [this, generation](std::string peer) {
        if (generation != generation_ || !access_current()) return;
        peer_left.emit(peer);
    });
    link.failed.connect(this, [this, generation](std::string reason) {
        if (generation != generation_) return;
        fail(reason);
    });
}

// Messages are silently dropped until the link has reported its own id. The encoded JSON travels
// beside the message as private_payload, and is left out when there is none.
void RoomTransport::send_online(const std::vector<std::string>& recipients, const Record& message, bool reliable,
                                const std::string& bytes) {
    if (!online_ || local_id_.empty() || recipients.empty()) return;
    Record encoded = Record::object();
    if (!bytes.empty()) encoded["private_payload"] = bytes;
    if (recipients.size() == 1) online_->send_to(recipients.front(), message, reliable, encoded);
    else online_->send_many(recipients, message, reliable, encoded);
}

// Rebuilds pending_order while erasing from the map, so the two stay in step. Other recipients
// keep their relative order.
void RoomTransport::discard_queue_for(const std::string& recipient) {
    std::vector<std::string> kept;
    for (const auto& key : pending_order) {
        const auto it = pending_realtime.find(key);
        if (it == pending_realtime.end()) continue;
        if (it->second.recipient == recipient) {
            traffic.drop("barrier");
            pending_realtime.erase(it);
        } else {
            kept.push_back(key);
        }
    }
    pending_order = std::move(kept);
}

// The cache is taken by value so that each queued entry owns its encoding until the flush. A newer
// message takes over the older one's place: a second "2:input" replaces the first, counts one
// "coalesced" drop and leaves pending_order as it was. A realtime type sent reliably skips the
// queue.
void RoomTransport::queue_or_send(const std::string& recipient, const Record& message, bool reliable, EncodingCache cache) {
    if (!access_current()) return;
    const std::string type = type_of(message);
    if (!reliable && in(REALTIME, type)) {
        const std::string key = recipient + ":" + type;
        const auto it = pending_realtime.find(key);
        if (it != pending_realtime.end()) {
            traffic.drop("coalesced");
            it->second = {recipient, message, std::move(cache)};
        } else {
            pending_realtime[key] = {recipient, message, std::move(cache)};
            pending_order.push_back(key);
        }
        return;
    }
    if (reliable && in(BARRIERS, type)) discard_queue_for(recipient);
    send_now(recipient, message, reliable, cache);
}

// The size limit applies to the JSON text, not to the compressed frame. The log limit of one line
// a second shares its clock with decode, so a refusal in one can silence the other.
void RoomTransport::send_now(const std::string& recipient, const Record& message, bool reliable, EncodingCache& cache) {
    if (!access_current()) return;
    if (cache.bytes.empty()) cache.bytes = records::to_json(message);
    if (cache.bytes.size() > MAX_PACKET) {
        const double now = clock::monotonic_seconds();
        if (now - last_refusal_log_ >= 1.0) {
            last_refusal_log_ = now;
            log::warning("room transport: did not send a \"" + type_of(message) + "\" message of " +
                         std::to_string(cache.bytes.size()) + " bytes");
        }
        return;
    }
    if (online_) {
        send_online({recipient}, message, reliable, cache.bytes);
        return;
    }
    if (!link_ || local_id_.empty()) return;
    const std::string type = type_of(message);
    // Reliable messages share channel 0, which also carries the link's control packets. Unreliable
    // input and snapshot get channels of their own, and the rest use 3, the last of the link's
    // four.
    const int channel = reliable ? 0 : type == "input" ? 1 : type == "snapshot" ? 2 : 3;
    if (!link_->send_payload(recipient, cache.bytes, reliable, channel, cache)) return;
    const auto json = static_cast<std::int64_t>(cache.bytes.size());
    // Read after the send, from the cache that was passed to it by reference. "payload" counts the
    // JSON and the other two the frame: 900 bytes framed as 300 are recorded as 900, 300 and 300.
    const auto frame = static_cast<std::int64_t>(cache.lan_frame.size());
    traffic.record("sent", "payload", type, json);
    traffic.record("sent", "codec", type, frame);
    traffic.record("sent", "message", type, frame);
}

void RoomTransport::send_to(const std::string& recipient, const Record& message, bool reliable) {
    queue_or_send(recipient, message, reliable, EncodingCache{});
}

// The batch number lets flush_realtime recognise copies of the same message. Realtime messages for
// an online room therefore take the loop below and are regrouped later instead of being sent at
// once.
void RoomTransport::send_many(const std::vector<std::string>& recipients, const Record& message, bool reliable) {
    ++batch_serial_;
    // One cache for the batch: the JSON text and the frame are made once for every recipient.
    EncodingCache shared;
    shared.private_batch = batch_serial_;
    shared.bytes = records::to_json(message);
    const std::string type = type_of(message);
    if (online_ && !(!reliable && in(REALTIME, type))) {
        // One multi-recipient send over the game server, after the barriers' discards.
        if (!access_current() || shared.bytes.size() > MAX_PACKET) return;
        // The size check above comes first, so an oversized barrier discards nothing from the
        // queues.
        if (reliable && in(BARRIERS, type))
            for (const auto& r : recipients) discard_queue_for(r);
        send_online(recipients, message, reliable, shared.bytes);
        return;
    }
    for (const auto& r : recipients) {
        if (shared.lan_frame.empty() && link_ && shared.bytes.size() <= MAX_PACKET && !shared.bytes.empty())
            shared.lan_frame = LanLink::frame(shared.bytes);
        queue_or_send(r, message, reliable, shared);
    }
}

// The queues are moved into locals before anything is sent. A send that closes the transport can
// then clear the members without disturbing these loops, and messages queued meanwhile wait for
// the next flush. The explicit clears are needed because a moved-from container has no guaranteed
// content.
void RoomTransport::flush_realtime() {
    if (!access_current()) {
        pending_realtime.clear();
        pending_order.clear();
        return;
    }
    auto queue = std::move(pending_realtime);
    auto order = std::move(pending_order);
    pending_realtime.clear();
    pending_order.clear();
    const std::uint64_t generation = generation_;
    if (online_) {
        // One unreliable send per batch and type (or per recipient and type outside a batch).
        std::vector<std::string> groups;
        // Holds pointers into queue, which is not changed while they are in use. This map sorts by
        // key, so groups keeps the order in which the groups were first seen.
        std::map<std::string, std::pair<Queued*, std::vector<std::string>>> grouped;
        for (const auto& key : order) {
            auto it = queue.find(key);
            if (it == queue.end()) continue;
            Queued& entry = it->second;
            const std::string type = type_of(entry.message);
            // If batch 7 sent a "snapshot" to "2" and "3", both fall under "#7:snapshot" and leave
            // in one send. If batch 8 has since replaced the entry of "3", there are two groups
            // with one recipient each.
            const std::string group = entry.encoded.private_batch >= 0 ? "#" + std::to_string(entry.encoded.private_batch) + ":" + type
                                                                      : entry.recipient + ":" + type;
            auto [slot, fresh] = grouped.try_emplace(group, &entry, std::vector<std::string>{});
            if (fresh) groups.push_back(group);
            slot->second.second.push_back(entry.recipient);
        }
        for (const auto& group : groups) {
            if (generation != generation_ || !online_) return;
            auto& [first, recipients] = grouped.at(group);
            if (first->encoded.bytes.empty()) first->encoded.bytes = records::to_json(first->message);
            if (first->encoded.bytes.size() > MAX_PACKET) continue;
            send_online(recipients, first->message, false, first->encoded.bytes);
        }
        return;
    }
    // With "2:ping", "3:input" and "2:input" queued in that order, "3:input" goes first, then
    // "2:input", then "2:ping". The generation is checked before each entry because a send may
    // close the transport.
    for (const auto type : REALTIME) {
        for (const auto& key : order) {
            if (generation != generation_) return;
            auto it = queue.find(key);
            if (it == queue.end() || type_of(it->second.message) != type) continue;
            send_now(it->second.recipient, it->second.message, false, it->second.encoded);
        }
    }
    if (link_) link_->flush();
}

// Payloads from a peer that has not finished pairing are dropped without a count or a log line.
// Traffic is recorded after the schema check, so rejected messages appear only as "invalid" drops.
void RoomTransport::decode(const std::string& sender, const std::string& payload, std::size_t wire_size) {
    if (!access_current() || !link_ || !link_->authenticated(sender)) return;
    if (payload.size() > MAX_PACKET) {
        // Peers never send these; one line a second at most so a hostile peer cannot flood the log.
        const double now = clock::monotonic_seconds();
        if (now - last_refusal_log_ >= 1.0) {
            last_refusal_log_ = now;
            log::warning("room transport: refused a payload of " + std::to_string(payload.size()) + " bytes from peer " + sender);
        }
        return;
    }
    const Record parsed = room_schema::parse(payload);
    const Record message = parsed.empty() ? Record() : room_schema::message(parsed);
    if (message.empty()) {
        traffic.drop("invalid");
        return;
    }
    const std::string type = type_of(message);
    traffic.record("received", "payload", type, static_cast<std::int64_t>(payload.size()));
    traffic.record("received", "codec", type, static_cast<std::int64_t>(wire_size));
    traffic.record("received", "message", type, static_cast<std::int64_t>(wire_size));
    received.emit(sender, message);
}

// On the LAN only the host, whose id is "1", can remove a peer; a guest's call does nothing.
void RoomTransport::disconnect_peer(std::string_view peer) {
    if (online_) {
        online_->disconnect_peer(std::string(peer));
        return;
    }
    if (!link_ || local_id_ != "1") return;
    const LinkCall call(*this);
    link_->disconnect_peer(peer);
}

// Gives an empty string unless this is a LAN host that is serving, has an identity and still has
// access.
std::string RoomTransport::local_invitation(std::string_view endpoint, bool include_secret) const {
    if (!link_ || !access_current() || !link_->serving() || link_->identity().empty()) return "";
    return lan_identity::invitation(endpoint, link_->identity(), include_secret);
}

// Answers for the LAN link alone; with an online room it is false for every peer.
bool RoomTransport::is_authenticated(std::string_view peer) const { return link_ && link_->authenticated(peer); }

void RoomTransport::admit_peer(std::string_view peer, std::string_view pid) {
    if (link_) link_->admitted(peer, pid);
}

std::string RoomTransport::authorized_subject(std::string_view peer) const {
    return link_ ? link_->authorized_subject(peer) : std::string();
}

void RoomTransport::revoke_subject(std::string_view pid) {
    if (!link_) return;
    const LinkCall call(*this);
    link_->revoke(pid);
}

// Clearing the list destroys the links, so it must wait until no LinkCall guard is alive.
void RoomTransport::free_retired() {
    if (link_calls_ == 0) retired_.clear();
}

// Access is checked before polling, so no packet is handled under a revoked permission. The poll
// may close the transport and reset link_; close also clears opening_, which keeps a join that
// failed in the poll from being reported again as a time-out.
void RoomTransport::update() {
    free_retired();
    if ((link_ || online_ || !lan_resume_context_.empty()) && !access_current()) {
        close();
        return;
    }
    if (link_) {
        const LinkCall call(*this);
        link_->poll();
    }
    if (opening_ && clock::monotonic_seconds() - opened_at_ > (kind_ == "lan" ? LAN_OPEN_SECONDS : ONLINE_OPEN_SECONDS))
        fail(OPEN_TIMED_OUT);
}

}  // namespace velkstra::game
