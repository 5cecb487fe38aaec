// The matchmaking queue's client: how a phone is given an online match. `search` asks the game
// server, on the RPC "qz_online", to queue the pilot for a mode, then polls the same RPC once a
// second until a reply assigns a realtime match, hands back a public match to play locally
// against bots, or ends the search with one French sentence.
//
// Steps of the current matchmaking: the capabilities probe and the pilot's cloud sync go through
// the account service (its gateway `call_rpc` and `pilot_cloud_sync`); the enqueue, the polls and
// the cancels are sent with the account service's client and session. The older King-only queue
// ("qz_global", `modern` false) sits behind `online_config::enabled()`, which is off in this
// build: it logs in by device id with the legacy progression identity on a client of its own.
//
// A pilot in a friends group (the node "OnlineFriends" under the root) searches with the group:
// the queue follows the group's launch record (a PartyLaunch) on "qz_party" instead of
// enqueueing, under the group service's account; its first poll goes through the account's
// gateway, and a reply {ok false, reason "rate_limited"} leaves the polling as it was.
//
// A weekly request given to `search` ({occurrence, ...}) turns the enqueue into
// "weekly_enqueue" (occurrence, catalogue_revision, worker_version; no remote configuration,
// public match or settings), for a mode the probe lists in `weekly_modes`; its assignment must
// carry the same occurrence. No caller passes one in this build.
//
// Wire format (JSON texts of the RPC). Enqueue, keys in this order: action "enqueue", request
// (32 lower-case hex), build, region "eu", mode, profile, [rules, pilot, features,
// remote_config_version 1: current matchmaking, not weekly], [public_version 1, return_token:
// public search], [occurrence, catalogue_revision, worker_version: weekly], [options: settings
// given], app_version. Poll and cancel: {action, request}, with {party, pilot, social_version 1,
// build} in a group search. Replies
// are records read by `state`: "waiting" (passed on unchanged), "assigned" (a QueueAssignment
// whose match_id and ticket are 1-128 characters of [A-Za-z0-9._-]), "local" (the public
// fallback), "cancelled", "busy", "unavailable", "weekly_expired", "mode_unavailable".
//
// Timing: every cadence is a per-frame look at `clock` (monotonic seconds; tests install their
// own). A poll goes out when a second of frame time has gathered (the remainder is dropped), at
// most one at a time; the enqueue and the polls may overlap. A search fails once 180 s have
// passed since it began, at the next poll tick, and then asks the server to drop it.
//
// Invariants: every awaited step compares `generation` and `active` when it resumes, so a closed,
// superseded or failed search changes nothing afterwards; only the first valid assignment counts;
// tokens, tickets and request ids never reach a log line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/net/game_server_client.hpp"
#include "game/account/account_session.hpp"

namespace velkstra::game {

class AccountService;
class SearchGroup;

class MatchmakingQueue : public Node {
public:
    static constexpr double SEARCH_TIMEOUT_SECONDS = 180.0;
    static constexpr double POLL_SECONDS = 1.0;
    /// A session expiring sooner than this is renewed before a poll.
    static constexpr double RENEW_BEFORE_SECONDS = 10.0;

    MatchmakingQueue();
    ~MatchmakingQueue() override;

    /// Starts a search; the outcome arrives by signal: `queue_status`, then `assigned`,
    /// `local_fallback` or `failed`. In a friends group (with `modern`) the group's search runs
    /// instead, and `profile` and `options` are not used. `weekly` (a weekly request with its
    /// `occurrence`) makes it a weekly search.
    void search(const Record& profile, std::string_view mode = "king", const Record& options = Record::object(),
                const Record& weekly = Record::object());
    /// The group variant: follows a friends group's launch (a PartyLaunch: `party`, `pilot`,
    /// `request`, `mode`, `build`, `rules`, `options`) on "qz_party" instead of enqueueing, under
    /// the group service's account and pilot. The group service has already queued the group.
    /// Outcomes as for `search`.
    void search_party(const Record& launch, SearchGroup& friends);
    /// `search_party` with the group service under the scene root; without one the search fails.
    void search_group(const Record& launch);
    /// Asks the game server to drop the search; changes nothing locally.
    void cancel_search();
    /// Forgets the search, its session, request id and assignment.
    void close();
    /// {action, request}: a poll or cancel request; with a group launch also its `party` and
    /// `pilot` ("" when absent), `social_version` 1 and its `build` (BUILD when absent).
    static Record group_query(std::string_view action, std::string_view request, const Record& group = Record());
    /// The game-server session the search runs under (the account's, or the older queue's own).
    const MaybeSession& session() const { return session_; }
    /// 1 to 128 characters of [A-Za-z0-9._-].
    static bool valid_id(const Record& value);

    Signal<Record> queue_status;
    Signal<Record> local_fallback;
    Signal<std::string> failed;
    /// The first valid assignment; the realtime link joins its `match_id` with its `ticket`.
    Signal<Record> assigned;

    // --- set before `search`, or read by the sessions ---
    bool modern = true;
    std::function<double()> clock;  ///< monotonic seconds; the engine's clock unless a test sets one
    AccountService* account = nullptr;  ///< made as a child on the first search when none is given
    /// The older queue's own client: its HTTP transport (libcurl unless a test sets one) and an
    /// extra trust anchor.
    std::shared_ptr<net::HttpTransport> http_transport;
    std::string ca_file;
    bool active = false;
    bool opening = false;
    bool polling = false;
    std::int64_t generation = 0;
    std::string request_id;
    std::string rpc_name;
    std::string game_mode;
    std::string negotiated_build;
    std::string negotiated_rules;
    std::string profile_id;
    std::string pilot_id;
    std::string local_id;
    Record group_launch = Record::object();    ///< the group's launch record in a group search, else {}
    Record weekly_request = Record::object();  ///< the weekly request of a weekly search, else {}
    Record requested_options = Record::object();
    Record assignment = Record::object();

protected:
    void process(double delta) override;

private:
    bool current(std::int64_t search) const { return search == generation && active; }
    void fail(const std::string& reason);
    void close_connection();
    void mode_unavailable(const Record& capabilities);
    void probed(std::int64_t search, const Record& reply, Record request, bool options_given);
    void synced(std::int64_t search, const Record& result, const Record& probe, Record request, bool options_given);
    void search_legacy(std::int64_t search, Record request);
    void follow(AccountService& service);
    void enqueue(std::int64_t search, Record request);
    void send_poll(std::int64_t search);
    void handle_reply(const std::optional<Record>& reply);
    void account_changed();
    void send(std::string_view name, const Record& payload, std::function<void(net::TextReply)> done);
    // A poll or cancel of the current search (with the group's fields for a group search).
    Record query(std::string_view action) const;

    std::shared_ptr<net::GameServerClient> client_;
    MaybeSession session_;
    double poll_clock_ = 0;
    double search_start_ = 0;
    double last_tick_ = -1;
    AccountService* watched_ = nullptr;  // the account whose session_changed is followed
    std::shared_ptr<bool> alive_;  // completions that outlive the node see it expired
};

}  // namespace velkstra::game
