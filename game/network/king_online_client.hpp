// KingOnlineClient: the phone's side of a King online match. The room protocol runs unchanged on
// the wire, with the match server (id `server`) as the only host; this object speaks it over the
// realtime link once the search has been assigned a match: it says hello with the negotiated
// build and its resume token, keeps the seats the server sends, follows the rounds, takes the XP
// receipts the game server attached to a result, and keeps its seat through a lost link for 15 s.
//
// The link below it is a `ClientMatchLink` (the realtime relay on a phone, an in-memory pair in
// the tests). Everything the server sends is outside input: rooms and begins pass the room
// protocol's cleaning, results the room's result check, receipts `XpReceipt::clean`, reasons the
// schema's text cleaning; a message that fails is dropped.
//
// The round itself (building it from a `begin`, drawing snapshots, the results screen) belongs to
// the scene; the client hands each accepted message to its hooks and keeps the phases.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/online/xp_receipt.hpp"
#include "game/room/protocol.hpp"
#include "game/room/progress_model.hpp"
#include "game/session/host_phase.hpp"
#include "game/session/seat_timers.hpp"

namespace velkstra::game {

class TrafficMetrics;

// The client's end of the realtime match: join the assigned match, rejoin it with the same
// ticket, send to the server, close. `joined` once per (re)join, `received` per server frame,
// `failed` once per lost or refused link with a French sentence.
class ClientMatchLink {
public:
    virtual ~ClientMatchLink() = default;
    virtual void join(const Record& assignment) = 0;
    virtual void reconnect() = 0;
    virtual void send(const Record& message, bool reliable = true) = 0;
    virtual void close() = 0;
    // The traffic metrics the link counts into, if any (the snapshots' age joins them).
    virtual TrafficMetrics* traffic() { return nullptr; }

    Signal<> joined;
    Signal<std::string, Record> received;
    Signal<std::string> failed;
};

// Makes the realtime link a client joins its assigned match through; unset on a build that has
// none, and the search then stops at the match found.
using ClientLinkFactory = std::function<std::unique_ptr<ClientMatchLink>()>;
void set_client_link_factory(ClientLinkFactory factory);
const ClientLinkFactory& client_link_factory();

class KingOnlineClient {
public:
    static constexpr const char* SERVER = "server";
    static constexpr double WELCOME_SECONDS = 35.0;
    /// Host silence that ends the seat's connection once seated: 20 s while loading, else 5 s.
    static constexpr double LOADING_SECONDS = seat_timers::LOADING_SECONDS;
    static constexpr double HOST_SILENT_SECONDS = 5.0;
    static constexpr const char* HOST_SILENT = "L’hôte ne répond plus.";
    static constexpr double RESUME_SECONDS = protocol::RECONNECT_SECONDS;
    static constexpr double FIRST_RETRY_SECONDS = 1.0;
    static constexpr double RETRY_SECONDS = 2.0;
    /// A hello without its welcome goes again this often: the relay drops what reaches a match
    /// whose server has not joined yet, and phones often arrive before it.
    static constexpr double HELLO_SECONDS = 2.0;

    KingOnlineClient();
    ~KingOnlineClient();
    KingOnlineClient(const KingOnlineClient&) = delete;
    KingOnlineClient& operator=(const KingOnlineClient&) = delete;

    // --- set before `join` ---
    ClientMatchLink* link = nullptr;
    /// The search's preparation (plan "global") and its token; the client completes the steps
    /// from "connection" on and fails it with a leave reason.
    ProgressModel* preparation = nullptr;
    std::int64_t preparation_token = 0;
    /// The build negotiated with the game server, and the cloud pilot that searched.
    std::string build;
    std::string pilot_id;
    /// The local pilot that searched (the active pilot when empty): on the older King-only queue
    /// ("qz-global-v1") its confirmed XP totals go to the legacy progression bridge.
    std::string profile_id;
    /// Monotonic seconds; tests install their own.
    std::function<double()> clock;
    /// A weekly attempt's match: an absent human's seat says so instead of naming its bot.
    bool weekly = false;

    // --- hooks to the scene ---
    std::function<void(const Record& begin)> on_begin;
    std::function<void(const Record& go)> on_go;
    std::function<void(const Record& message)> on_realtime;  // snapshot, race_aux
    std::function<void(const Record& result)> on_result;
    /// Syncs the pilot with its cloud copy for this receipt and answers `done` (true when it
    /// succeeded), then or later; the answer is dropped once the client is gone.
    std::function<void(const XpReceipt&, std::function<void(bool)> done)> sync_receipt;
    /// A synced receipt of the current round, for the results screen.
    std::function<void(const XpReceipt&)> show_receipt;
    /// The session ended (empty reason: the player left).
    std::function<void(const std::string& reason)> on_left;

    // --- state ---
    using Phase = HostPhase;
    Phase phase = Phase::Closed;
    std::string phase_text() const { return host_phase_name(phase); }
    bool active = false;
    std::string local_pid, resume_token, session_id, status;
    std::int64_t epoch = -1;
    Record members = Record::array();
    Record options = Record::object();
    Record last_result = Record::object();
    bool needs_resume = false;
    double retry_until = 0.0, retry_at = 0.0, last_host_packet = 0.0;

    // --- operations ---
    /// Joins the assigned realtime match (the search's `join_match`).
    void join(const Record& assignment);
    /// The results screen's next button: asks for the next round of an unfinished match.
    /// False after a complete match (the caller starts a new search) or outside a result.
    bool request_next();
    /// Leaves the session; `leave` is sent when the player gives the seat up.
    void leave(const std::string& reason = "");
    /// Timers: the welcome wait and the reconnection retries. Call every frame.
    void update();
    /// One label per seat, " · BOT" after a human seat that is not connected during the match
    /// (" · DÉCONNECTÉ" in a weekly attempt's).
    std::vector<std::string> names() const;
    /// The last result closes the match (it names the champions).
    bool match_complete() const;

private:
    double now() const;
    void connected();
    void received(const std::string& sender, const Record& message);
    void failed(const std::string& reason);
    void welcome(const Record& message);
    void room(const Record& message);
    void begin(const Record& message);
    void result(const Record& message);
    void take_receipt(const Record& message);
    void detach();

    ReceiptSyncs syncs_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool in_match_ = false;
    bool welcomed_ = false;
    double hello_at_ = 0.0;
    int generation_ = 0;
    void hello();
};

}  // namespace velkstra::game
