#include "game/online/realtime_match_link.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/core/clock.hpp"
#include "engine/core/json_depth.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/online_config.hpp"
#include "game/account/account_service.hpp"
#include "game/online/client_presentation.hpp"
#include "game/online/matchmaking_queue.hpp"
#include "game/online/modes.hpp"
#include "game/online/relay_frame.hpp"
#include "game/online/server_route.hpp"
#include "game/online/wire_codec.hpp"
#include "game/session/match_transport.hpp"

namespace velkstra::game {

namespace {

constexpr std::array<std::string_view, 6> REALTIME = {"input", "snapshot", "race_aux", "ping", "pong", "heartbeat"};
constexpr std::array<std::string_view, 3> BARRIER = {"begin", "result", "closed"};
// An envelope carries at most one frame of MAX_RECEIVED_BYTES as Base64 and a few fields.
constexpr std::size_t MAX_ENVELOPE_BYTES = 96 * 1024;
// What the socket reads of one message before it gives up on the connection. A message over the
// envelope's size but under this is read and dropped alone (receive_text): one peer's oversized
// frame must not close the match for everyone.
constexpr std::size_t MAX_SOCKET_MESSAGE_BYTES = 1024 * 1024;

bool one_of(std::string_view value, const auto& list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool codec_type(std::string_view type) { return one_of(type, wire_codec::TYPES); }

bool cache_type(std::string_view type) { return one_of(type, StateCache::TYPES); }

std::string type_of(const Record& message) { return records::get_text(message, "type"); }

using records::field;

// A whole number in [lo, hi] (not a bool, not a text), else nothing.
std::optional<std::int64_t> whole_in(const Record& value, std::int64_t lo, std::int64_t hi) {
    if (!value.is_number()) return std::nullopt;
    const double v = value.get<double>();
    if (!std::isfinite(v) || std::floor(v) != v || v < static_cast<double>(lo) || v > static_cast<double>(hi))
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

}  // namespace

bool RealtimeMatchLink::realtime_type(std::string_view type) { return one_of(type, REALTIME); }
bool RealtimeMatchLink::barrier_type(std::string_view type) { return one_of(type, BARRIER); }

RealtimeMatchLink::RealtimeMatchLink()
    : Node("transport"),
      traffic(std::make_shared<TrafficMetrics>()),
      state_cache_enabled(os::has_user_arg(STATE_CACHE_ARGUMENT)) {
    const auto route = online_config::endpoint();
    scheme = route.ws;
    host = route.host;
    port = route.port;
    // A match goes on while the game is paused: its socket is read every frame.
    set_process(true);
    set_process_mode(ProcessMode::Always);
}

RealtimeMatchLink::~RealtimeMatchLink() { unwatch_gate(); }

double RealtimeMatchLink::now() const { return clock ? clock() : clock::monotonic_seconds(); }

// The game server's HTTP calls (the worker's login, a session's renewal) on the link's own route.
std::unique_ptr<net::GameServerClient> RealtimeMatchLink::make_client() const {
    return server_route::http_client({scheme, host, port, ca_file, CONNECT_TIMEOUT_SECONDS}, http_transport);
}

AccessGate& RealtimeMatchLink::current_gate() const { return gate ? *gate : access_gate(); }

bool RealtimeMatchLink::network_allowed() const { return worker || current_gate().allows("network"); }

void RealtimeMatchLink::watch_gate() {
    AccessGate& wanted = current_gate();
    if (watched_gate_ == &wanted && gate_token_ >= 0) return;
    unwatch_gate();
    if (!gate) watched_handle_ = access_gate_handle();
    watched_gate_ = &wanted;
    gate_token_ = wanted.watch([id = instance_id()] {
        if (auto* self = Handle<RealtimeMatchLink>(id).get()) self->gate_changed();
    });
}

void RealtimeMatchLink::unwatch_gate() {
    if (watched_gate_ && gate_token_ >= 0) watched_gate_->unwatch(gate_token_);
    watched_gate_ = nullptr;
    gate_token_ = -1;
    watched_handle_.reset();
}

void RealtimeMatchLink::gate_changed() {
    if (worker) return;
    if (active || socket_ || session_.valid()) log::info("link: the age gate changed; closing the link");
    close();
}

std::int64_t RealtimeMatchLink::drop_count(std::string_view reason) const {
    const auto it = drops_.find(std::string(reason));
    return it == drops_.end() ? 0 : it->second;
}

std::size_t RealtimeMatchLink::buffered_bytes() const { return socket_ ? socket_->buffered_bytes() : 0; }

void RealtimeMatchLink::count_drop(std::string_view reason) {
    ++drops_[std::string(reason)];
    if (traffic) traffic->drop(reason);
}

void RealtimeMatchLink::enter_tree() { watch_gate(); }

void RealtimeMatchLink::exit_tree() {
    unwatch_gate();
    close();
}

// --- opening -------------------------------------------------------------------------------

void RealtimeMatchLink::open_worker(const Record& job) {
    close();
    worker = true;
    active = true;
    opening = true;
    assignment = job.is_object() ? job : Record::object();
    negotiated_build = records::get_text(assignment, "build");
    negotiated_rules = records::get_text(assignment, "rules");
    game_mode = records::get_text(assignment, "mode", "king");
    if (game_mode.empty()) game_mode = "king";
    modern = negotiated_build == modes::BUILD;
    const std::string identity = os::env("QZ_WORKER_DEVICE_ID").value_or("");
    if (identity.empty()) return fail(NO_IDENTITY, "no worker identity in the environment");
    client_ = make_client();
    const std::int64_t generation = generation_;
    const std::string match = records::get_text(assignment, "match_id");
    const std::string token = records::get_text(assignment, "worker_token");
    client_->authenticate_device(identity, true, [this, generation, match, token](net::SessionReply reply) {
        if (generation != generation_ || !active) return;
        if (!reply.ok || !reply.value.valid())
            return fail(NO_AUTHENTICATION, "device authentication failed (" + reply.error.reason + ")");
        session_ = reply.value;
        local_id = std::string(SERVER);
        assignment["match_id"] = match;
        join(Record{{"worker_token", token}});
    });
}

void RealtimeMatchLink::join_assigned(const Record& queue_assignment, const net::GameServerSession& session) {
    if (!network_allowed()) return;
    if (joining) return;
    close_connection();
    worker = false;
    assignment = queue_assignment;
    session_ = session;
    local_id = session.user_id;
    if (assignment.contains("mode")) game_mode = records::get_text(assignment, "mode", "king");
    if (assignment.contains("build")) negotiated_build = records::get_text(assignment, "build");
    if (assignment.contains("rules")) negotiated_rules = records::get_text(assignment, "rules");
    active = true;
    opening = true;
    join(Record{{"ticket", records::get_text(assignment, "ticket")}});
}

void RealtimeMatchLink::search(const Record& profile, std::string_view mode, const Record& options,
                               const Record& weekly) {
    close_connection();
    worker = false;
    if (!queue_) {
        queue_ = static_cast<MatchmakingQueue*>(add_child(std::make_unique<MatchmakingQueue>()));
        queue_->queue_status.connect(this, [this](const Record& r) { queue_status.emit(r); });
        queue_->local_fallback.connect(this, [this](const Record& r) {
            active = false;
            opening = false;
            local_fallback.emit(r);
        });
        queue_->failed.connect(this, [this](const std::string& reason) { fail(reason, "the search ended"); });
        queue_->assigned.connect(this, [this](const Record& assigned) {
            pilot_id = queue_->pilot_id;
            requested_options = queue_->requested_options;
            negotiated_build = queue_->negotiated_build;
            negotiated_rules = queue_->negotiated_rules;
            // The match is joined under the session the search ran under: the account's, or on
            // the older queue the queue's own device login.
            const AccountService* service = queue_->account;
            if (!modern && queue_->session()) return join_assigned(assigned, *queue_->session());
            if (!service || !service->session) return fail(INTERRUPTED, "the search's session is gone");
            join_assigned(assigned, *service->session);
        });
    }
    if (clock) queue_->clock = clock;
    if (account) queue_->account = account;
    // The older queue logs in on the link's own route.
    if (http_transport) queue_->http_transport = http_transport;
    queue_->ca_file = ca_file;
    if (account && watched_ != account) {
        watched_ = account;
        account->session_changed.connect(this, [this] { account_changed(); });
    }
    queue_->modern = modern;
    game_mode = std::string(mode);
    active = true;
    opening = true;
    queue_->search(profile, mode, options, weekly);
}

void RealtimeMatchLink::account_changed() {
    // The older queue's session is its own device login, not the account's.
    if (worker || !modern || !watched_ || !session_.valid()) return;
    const auto& now_session = watched_->session;
    if (!now_session || now_session->user_id != session_.user_id) {
        cancel_search();
        close();
        log::info("link: the account changed under the match; leaving it");
        failed.emit(std::string(ACCOUNT_CHANGED));
        return;
    }
    session_ = *now_session;
}

void RealtimeMatchLink::cancel_search() {
    if (queue_) queue_->cancel_search();
}

void RealtimeMatchLink::join(Record metadata) {
    if (!network_allowed() || joining) return;
    joining = true;
    if (!worker) {
        metadata["qz_codec"] = std::string(wire_codec::NAME);
        metadata["qz_delivery"] = "latest-ack-v1";
        if (state_cache_enabled) metadata["qz_state"] = std::string(StateCache::NAME);
    }
    socket_ = std::make_unique<net::WebSocketClient>();
    net::WebSocketRoute route =
        server_route::realtime_socket({scheme, host, port, ca_file, CONNECT_TIMEOUT_SECONDS}, session_.token, MAX_SOCKET_MESSAGE_BYTES);
    // A match server polls its link once a frame at a steady rate: reading there what came in
    // meanwhile costs one wake per frame, where a socket thread would wake for every phone's input.
    route.io_on_caller = worker;
    join_cid_ = std::to_string(++cid_serial_);
    // The join goes out as soon as the socket opens (process() sees `opened`).
    join_request_ = Record{{"match_id", records::get_text(assignment, "match_id")}, {"metadata", metadata}};
    socket_->connect(std::move(route));
}

void RealtimeMatchLink::on_joined(const Record& answer) {
    const Record match = records::get_record(answer, "match");
    match_id = records::get_text(match, "match_id");
    if (match_id.empty()) return fail(SEAT_GONE, "the join answer names no match");
    joining = false;
    opening = false;
    ping_at_ = now();
    log::info(std::string("link: joined the match as ") + (worker ? "its worker" : "a client"));
    const std::int64_t generation = generation_;
    connected.emit(local_id, std::string(SERVER), std::string());
    if (worker && generation == generation_ && active)
        send_to(std::string(SERVER),
                Record{{"type", "worker_ready"},
                       {"wire_version", 2},
                       {"state_cache", state_cache_enabled ? std::string(StateCache::NAME) : std::string()}},
                true);
}

void RealtimeMatchLink::reconnect() {
    if (!network_allowed() || opening || joining || worker) return;
    if (!assignment.is_object() || records::get_text(assignment, "match_id").empty() || !session_.valid()) return;
    // A session that gave up on a silent connection rejoins without closing it first: the old
    // socket goes, with everything that belonged to it, before the new join.
    if (socket_ || active) close_connection();
    active = true;
    opening = true;
    const std::string ticket = records::get_text(assignment, "ticket");
    const bool expiring = session_.expires_within(clock::unix_seconds(), RENEW_BEFORE_SECONDS);
    if (!expiring) return join(Record{{"ticket", ticket}});
    const std::int64_t generation = generation_;
    auto renewed = [this, generation, ticket](std::optional<net::GameServerSession> fresh) {
        renewing_ = false;
        if (generation != generation_ || !active) return;
        if (!fresh || !fresh->valid() || fresh->user_id != session_.user_id)
            return fail(INTERRUPTED, "the session could not be renewed before rejoining");
        session_ = *fresh;
        join(Record{{"ticket", ticket}});
    };
    renewing_ = true;
    if (renew_session) return renew_session(renewed);
    if (!client_) client_ = make_client();
    client_->refresh(session_, [renewed](net::SessionReply reply) {
        renewed(reply.ok ? std::optional<net::GameServerSession>(reply.value) : std::nullopt);
    });
}

RealtimeMatchLink::RenewSession RealtimeMatchLink::account_renewal(RealtimeMatchLink& link, AccountService& account) {
    return [link = Handle<RealtimeMatchLink>(&link), account = Handle<AccountService>(&account)](
               std::function<void(std::optional<net::GameServerSession>)> done) {
        // The account must still be the same user's: a phone signed into another account does
        // not renew the match's seat behind it.
        const auto same_user = [link, account] {
            const RealtimeMatchLink* l = link.get();
            const AccountService* a = account.get();
            return l && a && a->session && a->session->user_id == l->session().user_id;
        };
        if (!same_user()) return done(std::nullopt);
        account->authenticate([account, done, same_user](bool signed_in) {
            if (!signed_in || !same_user()) return done(std::nullopt);
            done(*account->session);
        });
    };
}

// --- closing -------------------------------------------------------------------------------

void RealtimeMatchLink::close_connection() {
    active = false;
    opening = false;
    joining = false;
    ++generation_;
    pending_.clear();
    batching_ = false;
    codec_peers_.clear();
    source_ticks_ = 0;
    source_peers_.clear();
    state_peers_.clear();
    cache_.clear();
    acks_sent_ = Record::object();
    acks_sent_at_ = -1e9;
    ack_due_.reset();
    acked_at_ = -1e9;
    if (socket_) {
        if (socket_->is_open() && !match_id.empty())
            socket_->send(records::to_json(Record{{"match_leave", Record{{"match_id", match_id}}}}));
        socket_->close();
        socket_.reset();
    }
    join_request_ = Record::object();
    match_id.clear();
}

void RealtimeMatchLink::close() {
    close_connection();
    if (queue_) queue_->close();
    client_.reset();
    session_ = net::GameServerSession{};
    assignment = Record::object();
    requested_options = Record::object();
    confirmed_options = Record::object();
    local_id.clear();
    pilot_id.clear();
}

void RealtimeMatchLink::fail(std::string_view reason, const std::string& why) {
    // The reason is the player's sentence; `why` is for the log and names no secret.
    log::info("link: " + why);
    close_connection();
    failed.emit(std::string(reason));
}

// --- the loop ------------------------------------------------------------------------------

void RealtimeMatchLink::process(double) {
    // With the metrics on, the frame and physics times go into the same report, printed when the
    // link leaves.
    if (traffic && traffic->enabled() && !find_child("PerformanceTrace", false))
        emplace_child<PerformanceTrace>()->traffic = traffic.get();
    if (client_) client_->poll();
    // A gate set or installed after the link entered the tree is the one to follow from now.
    if (tree() && !worker && watched_gate_ != &current_gate()) watch_gate();
    if (!socket_) return;
    // A gate that closed without telling its observers closes the link the same way, at once
    // rather than at the next join or send.
    if (!network_allowed()) {
        gate_changed();
        return;
    }
    net::WebSocketClient* socket = socket_.get();
    const std::int64_t generation = generation_;
    for (auto& event : socket->poll()) {
        // A handler may close or replace the connection: what is left of this batch is stale.
        if (generation != generation_ || socket_.get() != socket || !active) return;
        switch (event.kind) {
            case net::WebSocketEvent::Kind::opened: {
                send_envelope(Record{{"cid", join_cid_}, {"match_join", join_request_}});
                join_request_ = Record::object();
                break;
            }
            case net::WebSocketEvent::Kind::failed:
                fail(NO_CONNECTION, "the realtime socket could not connect (" + event.reason + ")");
                return;
            case net::WebSocketEvent::Kind::closed:
                fail(INTERRUPTED, "the realtime socket closed (" + event.reason + ")");
                return;
            case net::WebSocketEvent::Kind::message:
                receive_text(event.text);
                break;
        }
    }
    if (generation != generation_ || !active || opening || match_id.empty()) return;
    send_acknowledgement();
    if (generation != generation_ || !active) return;
    // The relay answers a ping at once: the socket carries something each second even while the
    // match is quiet. A silence is the session's to judge (it knows what it waits for and opens
    // its reconnection window, with its panel); the link itself fails only when its socket does.
    if (now() - ping_at_ >= PING_SECONDS) {
        ping_at_ = now();
        send_envelope(Record{{"ping", Record::object()}});
    }
}

void RealtimeMatchLink::send_envelope(const Record& envelope) {
    if (!socket_) return;
    const std::string text = records::to_json(envelope);
    if (socket_->send(text) && traffic) traffic->websocket("sent", text);
}

// --- receiving -----------------------------------------------------------------------------

void RealtimeMatchLink::receive_text(const std::string& text) {
    if (traffic) traffic->websocket("received", text);
    if (text.size() > MAX_ENVELOPE_BYTES) {
        count_drop("invalid");
        return;
    }
    // The relay's own envelopes are read in place: no value is built for an envelope whose
    // Base64 frame is most of it. What the narrow reading declines the parser reads below.
    relay_frame::MatchData data;
    if (!joining && relay_frame::read_plain(text, wire_codec::MAX_DEPTH, OP_CODE, data)) {
        if (data.present) receive_frame(data);
        return;
    }
    if (records::nested_deeper_than(text, wire_codec::MAX_DEPTH)) {
        count_drop("invalid");
        return;
    }
    const auto envelope = records::parse_json(text, MAX_ENVELOPE_BYTES);
    if (!envelope || !envelope->is_object()) {
        count_drop("invalid");
        return;
    }
    if (joining) {
        if (records::get_text(*envelope, "cid") != join_cid_) return;
        if (envelope->contains("error")) return fail(SEAT_GONE, "the game server refused the join");
        return on_joined(*envelope);
    }
    if (envelope->contains("match_data")) receive_frame(relay_frame::read(*envelope, OP_CODE));
}

void RealtimeMatchLink::receive_frame(const relay_frame::MatchData& data) {
    if (!active || match_id.empty() || data.match_id != match_id) return count_drop("invalid");
    if (!data.op_code || data.presence) return count_drop("invalid");
    // A Base64 text this long decodes to more than a frame may hold: refused unread.
    if (data.data.size() > (MAX_RECEIVED_BYTES + 2) / 3 * 4) return count_drop("invalid");
    const auto raw = crypto::base64_decode(data.data);
    if (!raw || raw->size() > MAX_RECEIVED_BYTES) return count_drop("invalid");
    if (worker && take_plain && offer_plain(*raw)) return;
    auto frame = relay_frame::read_frame(*raw);
    if (!frame) return count_drop("invalid");
    const std::string& sender = frame->sender;
    if (!worker && sender != SERVER) return count_drop("invalid");
    Record& payload = frame->payload;
    std::string type = type_of(payload);
    if (traffic) traffic->record("received", "payload", type, static_cast<std::int64_t>(raw->size()));

    if (worker && type == "wire_capabilities") {
        if (sender == SERVER) take_capabilities(payload);
        return;
    }
    if (type == wire_codec::FRAME_TYPE) {
        if (worker) return count_drop("invalid");
        const double started = clock::monotonic_seconds();
        payload = wire_codec::decode(payload);
        if (traffic) traffic->sample("decode_us", (clock::monotonic_seconds() - started) * 1e6);
        if (payload.empty()) return count_drop("invalid");
        type = type_of(payload);
    }
    if (worker) {
        if (state_peers_.count(sender)) cache_.acknowledge(sender, records::get_record(payload, "_qz_ack"));
        payload.erase("_qz_ack");
    } else if (payload.contains("_qz_ref")) {
        if (!state_cache_enabled) return count_drop("invalid");
        payload = cache_.decode(sender, payload);
        if (payload.empty()) return count_drop("invalid");
        type = type_of(payload);
    }
    if (type == "peer_left") {
        if (sender == SERVER) peer_left.emit(records::get_text(payload, "peer"));
        return;
    }
    if (!worker && (type == "room" || type == "begin")) {
        if (field(payload, "options").is_object()) confirmed_options = field(payload, "options");
        if (field(payload, "players").is_array())
            payload["players"] = client_presentation::cosmetic_roster(field(payload, "players"), match_id);
    }
    const std::int64_t generation = generation_;
    const std::string joined = match_id;
    received.emit(sender, payload);
    if (!worker && frame->delivery && (type == "snapshot" || type == "race_aux") && generation == generation_ &&
        active && match_id == joined)
        acknowledge(*frame->delivery);
}

// A phone's frequent payloads (its inputs, its acknowledgements) read by the worker's host where
// they lie: what the host declines goes the general way, parsed and emitted.
bool RealtimeMatchLink::offer_plain(const std::string& text) {
    relay_frame::PlainFrame frame;
    if (!relay_frame::read_plain_frame(text, frame) || frame.payload.empty() || frame.payload.front() != '{') return false;
    records::PlainMembers payload;
    if (!records::plain_members(frame.payload, wire_codec::MAX_DEPTH, payload) || !payload.find("_qz_ack").empty())
        return false;
    const std::string_view type = records::plain_string(payload.find("type"));
    if (type.empty() || type == "wire_capabilities" || type == wire_codec::FRAME_TYPE || type == "peer_left") return false;
    plain_sender_.assign(frame.sender);
    if (!take_plain(plain_sender_, type, payload)) return false;
    if (traffic) traffic->record("received", "payload", type, static_cast<std::int64_t>(text.size()));
    return true;
}

void RealtimeMatchLink::acknowledge(const Record& delivery) {
    const auto seq = whole_in(field(delivery, "seq"), 1, MAX_SEQ);
    if (seq) ack_due_ = *seq;
}

// The frames of one read, and of the reads within ACK_SPACING_SECONDS of the last
// acknowledgement, are acknowledged together by the newest seq among them: the relay's delivery
// counts "latest", so one acknowledgement says what several would.
void RealtimeMatchLink::send_acknowledgement() {
    if (!ack_due_ || now() - acked_at_ < ACK_SPACING_SECONDS) return;
    acked_at_ = now();
    const std::int64_t seq = *ack_due_;
    ack_due_.reset();
    const std::string key = std::string(SERVER) + ":input";
    const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.key == key; });
    if (it != pending_.end()) {
        Pending input = std::move(*it);
        pending_.erase(it);
        send_frame(Record(input.to), *input.message, false, input.shared);
    }
    if (!active || !socket_) return;
    send_to(std::string(SERVER), Record{{"type", "snapshot_ack"}, {"seq", seq}}, true);
}

void RealtimeMatchLink::take_capabilities(const Record& payload) {
    batching_ = field(payload, "version") == 2 && field(payload, "batch") == true;
    codec_peers_.clear();
    const Record& codec = field(payload, "codec_peers");
    if (batching_ && codec.is_array() && codec.size() <= MAX_PEERS)
        for (const auto& peer : codec)
            if (peer.is_string()) codec_peers_.insert(peer.get<std::string>());
    const Record& state = field(payload, "state_peers");
    if (state_cache_enabled && state.is_object() && state.size() <= MAX_PEERS) {
        std::map<std::string, std::string> fresh;
        for (auto it = state.begin(); it != state.end(); ++it)
            fresh[it.key()] = it.value().is_string() ? it.value().get<std::string>() : std::string();
        for (const auto& [peer, session] : state_peers_) {
            const auto found = fresh.find(peer);
            if (found == fresh.end() || found->second != session) cache_.forget(peer);
        }
        state_peers_ = std::move(fresh);
    } else {
        state_peers_.clear();
        cache_.clear();
    }
    take_snapshot_source(field(payload, "snapshot_source"));
}

void RealtimeMatchLink::take_snapshot_source(const Record& value) {
    source_ticks_ = 0;
    source_peers_.clear();
    if (!batching_ || !value.is_object() || field(value, "version") != 1) return;
    const auto ticks = whole_in(field(value, "ticks"), 2, 60);
    const Record& peers = field(value, "peers");
    if (!ticks || !peers.is_array() || peers.size() > MAX_PEERS) return;
    std::set<std::string> chosen;
    for (const auto& peer : peers) {
        if (!peer.is_string()) return;
        const std::string id = peer.get<std::string>();
        if (!codec_peers_.count(id) || state_peers_.count(id)) return;
        chosen.insert(id);
    }
    source_ticks_ = static_cast<int>(*ticks);
    source_peers_ = std::move(chosen);
}

void RealtimeMatchLink::report_to(MatchTransport& transport, const Object* receiver) {
    MatchTransport* to = &transport;
    connected.connect(receiver, [to](const std::string&, const std::string&, const std::string&) { to->report_joined(); });
    received.connect(receiver, [to](const std::string& sender, const Record& message) { to->deliver(sender, message); });
    peer_left.connect(receiver, [to](const std::string& peer) { to->report_peer_left(peer); });
    failed.connect(receiver, [to](const std::string& reason) { to->report_failed(reason); });
}

double RealtimeMatchLink::snapshot_interval(const std::vector<std::string>& recipients) const {
    constexpr double BASE = 1.0 / 30.0;
    if (!worker || !active || !batching_ || source_ticks_ == 0 || recipients.empty()) return BASE;
    for (const auto& id : recipients)
        if (!source_peers_.count(id) || state_peers_.count(id)) return BASE;
    return std::max(BASE, source_ticks_ / 60.0);
}

// --- sending -------------------------------------------------------------------------------

void RealtimeMatchLink::send_to(const std::string& recipient, const Record& message, bool reliable) {
    // A phone's inputs leave rounded, as the worker's snapshots: a steering of seventeen digits is
    // a fifth of the frame, thirty times a second, and a thousandth of a turn is finer than any hand.
    const bool round = worker ? cache_type(type_of(message)) : type_of(message) == "input";
    queue(recipient, std::make_shared<const Record>(round ? wire_codec::rounded(message) : message), reliable, std::make_shared<Shared>());
}

void RealtimeMatchLink::send_many(const std::vector<std::string>& recipients, const Record& message, bool reliable) {
    auto shared = std::make_shared<Shared>();
    shared->batch = ++batch_;
    // The worker's snapshots leave rounded, once for all their recipients.
    const Message sent =
        std::make_shared<const Record>(worker && cache_type(type_of(message)) ? wire_codec::rounded(message) : message);
    for (const auto& recipient : recipients) queue(recipient, sent, reliable, shared);
}

void RealtimeMatchLink::queue(const std::string& recipient, Message message, bool reliable,
                              const std::shared_ptr<Shared>& given) {
    if (!active || match_id.empty() || !socket_) return count_drop("early");
    if (!worker && recipient != SERVER) return;
    std::shared_ptr<Shared> shared = given;
    const std::string type = type_of(*message);
    if (worker && state_peers_.count(recipient) && cache_type(type)) {
        message = std::make_shared<const Record>(cache_.encode(recipient, *message, shared->cache));
        if (message->contains("_qz_ref")) {
            const std::string key = "state:" + records::to_json(field(*message, "_qz_ref")) + ":" +
                                    (message->contains("_qz_basis") ? "true" : "false");
            auto& form = shared->forms[key];
            if (!form) {
                form = std::make_shared<Shared>();
                form->batch = shared->batch;
            }
            shared = form;
        }
    }
    if (!reliable && realtime_type(type)) {
        const std::string key = recipient + ":" + type;
        const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.key == key; });
        if (it != pending_.end()) {
            count_drop("coalesced");
            it->message = std::move(message);
            it->shared = shared;
        } else {
            pending_.push_back(Pending{key, recipient, std::move(message), shared});
        }
        return;
    }
    if (barrier_type(type)) {
        const auto before = pending_.size();
        std::erase_if(pending_, [&](const Pending& p) { return p.to == recipient; });
        for (auto i = pending_.size(); i < before; ++i) count_drop("barrier");
    }
    send_frame(Record(recipient), *message, reliable, shared);
}

void RealtimeMatchLink::flush_realtime() {
    std::vector<Pending> taken;
    taken.swap(pending_);
    struct Group {
        std::string key;
        Message payload;
        std::shared_ptr<Shared> shared;
        std::vector<std::string> to;
    };
    std::vector<Group> groups;
    for (auto& item : taken) {
        if (!active || !socket_) return;
        const Record& message = *item.message;
        const std::string type = type_of(message);
        if (worker && batching_ && codec_type(type) && item.shared->batch > 0) {
            std::string form = "full";
            for (const auto& [key, sub] : item.shared->forms)
                if (sub == item.shared) form = key;
            if (message.contains("_qz_ref"))
                form = "state:" + records::to_json(field(message, "_qz_ref")) + ":" +
                       (message.contains("_qz_basis") ? "true" : "false");
            const std::string key = std::to_string(item.shared->batch) + ":" +
                                    (codec_peers_.count(item.to) ? "true" : "false") + ":" + form;
            auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.key == key; });
            if (it == groups.end()) {
                groups.push_back(Group{key, item.message, item.shared, {item.to}});
            } else {
                it->to.push_back(item.to);
            }
            continue;
        }
        send_frame(Record(item.to), message, false, item.shared);
    }
    for (auto& group : groups) {
        if (!active || !socket_) return;
        Record to = group.to.size() == 1 ? Record(group.to.front()) : Record(group.to);
        send_frame(to, *group.payload, false, group.shared);
    }
}

void RealtimeMatchLink::send_frame(const Record& to, const Record& given, bool reliable,
                                   const std::shared_ptr<Shared>& shared) {
    if (!network_allowed() || !socket_) return;
    const std::string type = type_of(given);
    const std::size_t waiting = socket_->buffered_bytes();
    if (traffic) traffic->sample("buffer_bytes", static_cast<double>(waiting));
    if (!reliable && waiting > BACKPRESSURE_BYTES) return count_drop("backpressure");
    const Record* payload = &given;
    Record with_acks;
    Record carried;
    if (!worker && state_cache_enabled) {
        const Record acks = cache_.acks(std::string(SERVER));
        if (acks.is_object() && !acks.empty() && (acks != acks_sent_ || now() - acks_sent_at_ >= ACK_REFRESH_SECONDS)) {
            with_acks = given;
            with_acks["_qz_ack"] = acks;
            payload = &with_acks;
            carried = acks;
        }
    }
    // Acknowledgements change the text, so a payload carrying them is serialised on its own.
    std::string own_text;
    const std::string* text = nullptr;
    if (payload == &given) {
        if (!shared->text) shared->text = records::to_json(given);
        text = &*shared->text;
    } else {
        own_text = records::to_json(*payload);
        text = &own_text;
    }
    const std::string* body = text;
    bool compress = worker && batching_ && payload == &given;
    if (compress) {
        if (to.is_string()) {
            compress = codec_peers_.count(to.get<std::string>()) > 0;
        } else {
            compress = !to.empty();
            for (const auto& id : to)
                if (!id.is_string() || !codec_peers_.count(id.get<std::string>())) compress = false;
        }
    }
    if (compress) {
        if (!shared->compressed) {
            const double started = clock::monotonic_seconds();
            shared->compressed = wire_codec::encode(given, *text);
            if (traffic) traffic->sample("encode_us", (clock::monotonic_seconds() - started) * 1e6);
        }
        body = &*shared->compressed;
    }
    std::string frame;
    frame.reserve(body->size() + 64);
    frame += "{\"payload\":";
    frame += *body;
    frame += ",\"to\":";
    frame += records::to_json(to);
    if (payload->contains("_qz_ref")) frame += ",\"state_cache\":true";
    frame += "}";
    if (frame.size() > MAX_SENT_BYTES) {
        count_drop("oversize");
        // The relay refuses such a frame. An unreliable one is only a lost update, but the
        // senders of a reliable one (begin, result, closed) rely on it arriving: dropped without
        // a word, the peer would wait for it for ever. Failing the link instead ends the match
        // with the interruption text, which the sessions know how to show and recover from.
        if (reliable)
            fail(INTERRUPTED, "a reliable '" + type + "' frame of " + std::to_string(frame.size()) +
                                  " bytes is over the relay's 48000; it cannot be delivered");
        return;
    }
    const std::int64_t recipients = to.is_array() ? static_cast<std::int64_t>(to.size()) : 1;
    if (traffic) {
        traffic->record("sent", "payload", type, static_cast<std::int64_t>(text->size()), recipients);
        if (body != text) traffic->record("sent", "codec", type, static_cast<std::int64_t>(body->size()), recipients);
    }
    // The envelope's text written as its record would serialise, without a record: the Base64
    // data is most of it and needs no escaping, so it is appended once rather than built into a
    // record, copied and scanned again.
    // The head names the match: written once for it rather than for every frame.
    if (envelope_match_ != match_id || envelope_head_.empty()) {
        envelope_match_ = match_id;
        envelope_head_ = "{\"match_data_send\":{\"match_id\":" + records::to_json(Record(match_id)) +
                         ",\"op_code\":\"" + std::to_string(OP_CODE) + "\",\"data\":\"";
    }
    const std::string data = crypto::base64_encode(frame);
    std::string sent;
    sent.reserve(envelope_head_.size() + data.size() + 24);
    sent += envelope_head_;
    sent += data;
    sent += reliable ? "\",\"reliable\":true}}" : "\",\"reliable\":false}}";
    // The text goes to the socket without a copy unless the metrics read it afterwards.
    const bool metered = traffic && traffic->enabled();
    const bool written = metered ? socket_->send(sent) : socket_->send(std::move(sent));
    if (!written) {
        if (reliable) fail(SATURATED, "a reliable frame could not be written to the realtime socket");
        return;
    }
    if (metered) traffic->websocket("sent", sent);
    ++frames_sent_;
    if (!carried.is_null()) {
        acks_sent_ = carried;
        acks_sent_at_ = now();
    }
}

}  // namespace velkstra::game
