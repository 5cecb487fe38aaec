// RealtimeMatchLink: how an online session talks to its match through the game server's realtime
// relay, on phones (clients) and on a match-server instance (the worker) alike. Clients talk only
// to the worker, which they call "server"; the worker talks to clients by their player ids.
//
// Wire (over net::WebSocketClient, route /ws?token=<session token>): the envelopes of the relay
// (tools/game_server/realtime.py). A join sends match_join {match_id, metadata}: a client's
// metadata is {ticket, qz_codec "deflate-json-v1", qz_delivery "latest-ack-v1", and qz_state
// "fixed-fields-v1" when "--qz-state-cache" is given}, the worker's {worker_token}. Frames are
// match data of op code 28 whose data is the Base64 of a JSON text: sent {payload, to,
// state_cache?} (at most 48000 bytes), received {from, payload, qz_delivery?} (at most 65536
// bytes, refused unparsed when longer, and when nested deeper than 32).
//
// Sending: unreliable realtime messages (input, snapshot, race_aux, ping, pong, heartbeat) wait
// in a pending map, one per recipient and type (the newest), until `flush_realtime`; a barrier
// (begin, result, closed) clears its recipient's pending messages; everything else leaves at
// once. On the worker with the relay's batching, one unreliable snapshot for many clients leaves
// as one frame listing them, compressed once by the wire codec for codec peers. Unreliable
// frames are dropped while more than 32768 bytes wait in the socket.
//
// Delivery: a client answers the snapshots and race_aux carrying qz_delivery {seq} (a whole
// number 1 to 2147483647) by sending its pending input first and then one snapshot_ack {seq} of
// the newest of them reliably, once the read that brought them is handled and at most once every
// ACK_SPACING_SECONDS: the relay's delivery counts the latest seq, so one acknowledgement says
// what those before it would, and a phone's upstream pays for a few a second, not one a frame.
//
// Failures: every failure closes the connection (keeping the assignment and session, so a
// client may `reconnect`) and emits `failed` with a French sentence. A change of the age gate is
// none: a phone's link then closes (`close`) without a word, and its session, which follows the
// gate too, decides what the player sees. A reliable frame over 48000
// bytes fails the link (its message would otherwise never arrive, and the peers would wait for
// it); an unreliable one is dropped and counted. A silence fails nothing here: the sessions
// judge what they hear and call `reconnect`, which drops a connection still open before it
// rejoins with the same ticket.
//
// As a MatchTransport's link (session/match_transport.hpp), `report_to` hands a transport its
// reports: `connected` as `on_joined`, each frame through `deliver`, `peer_left` and `failed`.
//
// Invariants: nothing is sent before the join completes or after a close; every awaited step
// compares the generation when it resumes, so a late answer or socket event of an earlier
// connection changes nothing; tokens, tickets, worker tokens and device ids never reach a log.
// Everything runs on the caller's thread, from `process`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/record_members.hpp"
#include "engine/core/signal.hpp"
#include "engine/net/game_server_client.hpp"
#include "engine/net/websocket_client.hpp"
#include "game/online/relay_frame.hpp"
#include "game/room/state_cache.hpp"
#include "game/room/traffic_metrics.hpp"

namespace velkstra::game {

class AccessGate;
class AccountService;
class MatchTransport;
class MatchmakingQueue;

class RealtimeMatchLink : public Node {
public:
    static constexpr int OP_CODE = 28;
    static constexpr std::size_t MAX_SENT_BYTES = 48000;
    static constexpr std::size_t MAX_RECEIVED_BYTES = 65536;
    static constexpr std::size_t BACKPRESSURE_BYTES = 32768;
    static constexpr std::size_t MAX_PEERS = 64;
    static constexpr double CONNECT_TIMEOUT_SECONDS = 8.0;
    static constexpr double PING_SECONDS = 1.0;
    static constexpr double ACK_REFRESH_SECONDS = 1.0;
    static constexpr double ACK_SPACING_SECONDS = 0.1;
    static constexpr double RENEW_BEFORE_SECONDS = 10.0;
    static constexpr std::int64_t MAX_SEQ = 2147483647;
    static constexpr std::string_view SERVER = "server";
    static constexpr std::string_view STATE_CACHE_ARGUMENT = "--qz-state-cache";

    // The sentences `failed` carries.
    static constexpr std::string_view NO_IDENTITY = "Identité du serveur manquante.";
    static constexpr std::string_view NO_AUTHENTICATION = "Authentification du serveur impossible.";
    static constexpr std::string_view NO_CONNECTION = "Impossible d’ouvrir la connexion à la course.";
    static constexpr std::string_view SEAT_GONE = "Cette place n’est plus disponible.";
    static constexpr std::string_view INTERRUPTED = "Connexion au serveur de course interrompue.";
    static constexpr std::string_view SATURATED = "Connexion saturée. Reconnexion nécessaire.";
    static constexpr std::string_view ACCOUNT_CHANGED = "Le compte a changé. Relance la recherche avec ce compte.";

    static bool realtime_type(std::string_view type);
    static bool barrier_type(std::string_view type);

    RealtimeMatchLink();
    ~RealtimeMatchLink() override;

    // --- members the sessions read ---
    const std::string kind = "global";
    const std::string host_id = std::string(SERVER);
    std::string local_id;
    bool worker = false;
    bool active = false;
    bool opening = false;
    bool joining = false;
    std::string match_id;
    bool modern = true;
    std::string game_mode;
    std::string negotiated_build;
    std::string negotiated_rules;
    /// A client's queue assignment ({match_id, ticket, ...}); the worker's job as a record.
    Record assignment = Record::object();
    std::string pilot_id;
    Record requested_options = Record::object();
    Record confirmed_options = Record::object();
    std::shared_ptr<TrafficMetrics> traffic;
    /// Whether the state cache is used ("--qz-state-cache"), read when the link is made.
    bool state_cache_enabled = false;

    // --- set before opening (tests and the program's wiring) ---
    /// The game server's endpoint; by default the online configuration's.
    std::string scheme;  ///< "wss", or "ws" on the debug loopback route
    std::string host;
    int port = 0;
    std::string ca_file;
    /// The game-server client the worker authenticates with; made from the endpoint when unset.
    std::shared_ptr<net::HttpTransport> http_transport;
    /// On phones network use must be allowed by the age gate ("network"): this one when a test
    /// sets it, else the installed gate. The worker has none.
    AccessGate* gate = nullptr;
    /// Monotonic seconds; the engine's clock unless a test sets one.
    std::function<double()> clock;
    /// Renews a client's session before a reconnect (the account service's); none: refresh.
    using RenewSession = std::function<void(std::function<void(std::optional<net::GameServerSession>)>)>;
    RenewSession renew_session;
    /// The renewal of a client of the current matchmaking, for `renew_session`: `account` must
    /// hold a session of the link's user; it authenticates again, and the link takes the
    /// account's session when that succeeds and the session is still that user's.
    static RenewSession account_renewal(RealtimeMatchLink& link, AccountService& account);

    /// On a client: the account service the search runs under (its session joins the match).
    AccountService* account = nullptr;

    // --- signals ---
    Signal<std::string, std::string, std::string> connected;  // local id, "server", ""
    // Handed by reference: a worker's host reads each phone's message where it lies.
    Signal<const std::string&, const Record&> received;        // sender, message
    Signal<std::string> peer_left;
    /// Worker: a client's payload offered as the members of its plain text, before any value is
    /// built for it (its type a text, not one of the link's own, no state acknowledgement on
    /// it). True when the listener took it: then it is not parsed, nor emitted by `received`.
    using PlainReceiver = std::function<bool(const std::string& sender, std::string_view type, const records::PlainMembers& payload)>;
    PlainReceiver take_plain;
    Signal<std::string> failed;
    Signal<Record> queue_status;    // the search's "waiting" replies
    Signal<Record> local_fallback;  // a public search to play locally

    // --- operations ---
    /// Worker entry: authenticates with QZ_WORKER_DEVICE_ID, joins the job's match. `job` is
    /// the job's wire record ({id, mode, build, rules, match_id, worker_token, ...}).
    void open_worker(const Record& job);
    /// Client entry: joins the assigned match ({match_id, ticket, mode?, build?, rules?}) with the
    /// game-server session the search ran under.
    void join_assigned(const Record& queue_assignment, const net::GameServerSession& session);
    /// Client entry through the matchmaking queue (a child node made on first use): searches,
    /// then joins the assignment with the account's session.
    void search(const Record& profile, std::string_view mode = "king", const Record& options = Record::object(),
                const Record& weekly = Record::object());
    void cancel_search();
    MatchmakingQueue* queue() const { return queue_; }
    void send_to(const std::string& recipient, const Record& message, bool reliable = true);
    void send_many(const std::vector<std::string>& recipients, const Record& message, bool reliable = true);
    void flush_realtime();
    double snapshot_interval(const std::vector<std::string>& recipients) const;
    /// Reports this link's events to `transport`, connected under `receiver` (they end with it,
    /// or at the signals' disconnect_all(receiver)).
    void report_to(MatchTransport& transport, const Object* receiver);
    void reconnect();
    void disconnect_peer(const std::string&) {}
    void close_connection();
    void close();

    // --- what tests and diagnostics read ---
    /// Drops by reason, always counted: "coalesced", "barrier", "backpressure", "oversize",
    /// "invalid", "early".
    const std::map<std::string, std::int64_t>& drops() const { return drops_; }
    std::int64_t drop_count(std::string_view reason) const;
    const std::set<std::string>& codec_peers() const { return codec_peers_; }
    bool gateway_batching() const { return batching_; }
    std::size_t pending_count() const { return pending_.size(); }
    std::size_t buffered_bytes() const;
    const net::GameServerSession& session() const { return session_; }
    std::int64_t generation() const { return generation_; }
    std::int64_t frames_sent() const { return frames_sent_; }

    void process(double delta) override;
    void enter_tree() override;
    void exit_tree() override;

    /// One message through its sending steps; recipients that share it share its texts.
    struct Shared {
        std::int64_t batch = 0;
        std::optional<std::string> text;
        std::optional<std::string> compressed;
        Record cache = Record::object();
        std::map<std::string, std::shared_ptr<Shared>> forms;
    };

private:
    std::unique_ptr<net::GameServerClient> make_client() const;
    // A message waits once for all its recipients: its record is shared, never changed.
    using Message = std::shared_ptr<const Record>;
    struct Pending {
        std::string key;
        std::string to;
        Message message;
        std::shared_ptr<Shared> shared;
    };

    double now() const;
    bool network_allowed() const;
    void fail(std::string_view reason, const std::string& why);
    void join(Record metadata);
    void on_joined(const Record& answer);
    void queue(const std::string& recipient, Message message, bool reliable, const std::shared_ptr<Shared>& shared);
    void send_frame(const Record& to, const Record& payload, bool reliable, const std::shared_ptr<Shared>& shared);
    void send_envelope(const Record& envelope);
    void receive_text(const std::string& text);
    void receive_frame(const relay_frame::MatchData& data);
    bool offer_plain(const std::string& frame);
    void take_capabilities(const Record& payload);
    void take_snapshot_source(const Record& value);
    void acknowledge(const Record& delivery);
    void send_acknowledgement();
    void count_drop(std::string_view reason);

    std::int64_t generation_ = 0;
    net::GameServerSession session_;
    std::unique_ptr<net::GameServerClient> client_;
    std::unique_ptr<net::WebSocketClient> socket_;
    std::string join_cid_;
    Record join_request_ = Record::object();  // sent once the socket opens
    std::int64_t cid_serial_ = 0;
    std::vector<Pending> pending_;
    std::int64_t batch_ = 0;
    double ping_at_ = 0.0;
    // client, state cache on: the acknowledgements last sent, and when
    Record acks_sent_ = Record::object();
    double acks_sent_at_ = -1e9;
    // client: the newest delivery seq not yet acknowledged, and when the last acknowledgement left
    std::optional<std::int64_t> ack_due_;
    double acked_at_ = -1e9;
    // worker: what the relay said it can do
    bool batching_ = false;
    std::set<std::string> codec_peers_;
    std::map<std::string, std::string> state_peers_;
    int source_ticks_ = 0;
    std::set<std::string> source_peers_;
    StateCache cache_;
    std::map<std::string, std::int64_t> drops_;
    std::int64_t frames_sent_ = 0;
    std::string plain_sender_;  // the sender of the frame offered to take_plain, its buffer kept
    // The start of every frame's envelope up to its data, for the match it was made for.
    std::string envelope_match_;
    std::string envelope_head_;
    bool renewing_ = false;
    MatchmakingQueue* queue_ = nullptr;
    AccountService* watched_ = nullptr;  // the account whose session changes the link follows
    void account_changed();
    // The age gate: a phone's link closes, without a word, at every change of it.
    AccessGate& current_gate() const;
    void watch_gate();
    void unwatch_gate();
    void gate_changed();
    std::shared_ptr<AccessGate> watched_handle_;  // keeps the installed gate alive while watched
    AccessGate* watched_gate_ = nullptr;
    int gate_token_ = -1;
};

}  // namespace velkstra::game
