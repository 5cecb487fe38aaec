// The account service: the node that holds the player's session on the game server. Whatever
// needs the server owns or borrows one and asks it to `authenticate()` before each request;
// requests go through its gateway `call_rpc`. Many nodes live at once and share one session
// through the account session registry: one authenticates at a time, and whatever session one
// obtains, loses or signs out reaches all the others.
//
// Operations that wait on the server take a completion; it runs later, from the node's frame
// update (never from inside the call), and not at all once the node is gone. Every continuation
// checks that its account context is still current (the registry's operation and revision, or
// `generation` and the user id) and drops a stale answer without a message.
//
// Invariants: no session is kept while account use is not allowed; `message` is always one of
// the service's sentences; tokens, device ids and the server key never reach a log or a
// message; pilots on the device are never removed by a sign-in failure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/net/game_server_client.hpp"
#include "game/account/account_session.hpp"
#include "game/diagnostics/admin_access.hpp"

namespace velkstra::game {

// Implemented by a parent that may forbid identity changes (a match or a room is open).
class IdentityGuard {
public:
    virtual ~IdentityGuard() = default;
    virtual bool identity_change_blocked() const = 0;
};

class AccountService : public Node, public SessionWatcher, public AccountSource {
public:
    using Done = std::function<void(bool)>;
    using RpcDone = std::function<void(Record)>;

    AccountService();
    ~AccountService() override;

    // --- members read by screens and services ---
    std::shared_ptr<net::GameServerClient> client;
    MaybeSession session;
    std::string email;
    bool google_linked = false;
    std::string message = "Choisis Google ou joue en invité.";
    std::string auth_notice;
    bool busy = false;
    std::string identity_override;
    std::int64_t generation = 0;
    bool registered = false;
    bool capabilities_known = false;
    std::string google_state = "unknown";
    bool google_ready = false;
    std::string google_client_id;
    bool google_conflict = false;
    bool google_cancelled = false;
    std::string pilot_sync_stage;
    std::string pilot_sync_notice;
    std::string pilot_roster_ready;
    bool syncing_pilots = false;
    // Whether entering the tree resumes the saved session. A node that only carries the shared
    // session for another one (the weekly outbox's) sets it false before it enters.
    bool resume_at_start = true;

    Signal<> session_changed;
    Signal<> changed;

    // --- operations ---
    void authenticate(Done done);
    bool choose_guest();
    void sign_out(std::function<void()> done = {});
    void resume_saved_session();
    // Answers an RpcReply: {ok true, value}, {ok false, value {}} or {ok false, reason}.
    void call_rpc(std::string_view name, const Record& payload, RpcDone done);

    void check_capabilities(std::function<void()> done = {});
    void retry_capabilities(std::function<void()> done = {});
    void connect_google(std::string_view intent, Done done);
    bool google_available() const;
    bool google_checking() const { return google_state == "checking"; }
    std::string google_status_text() const;

    void sync_pilots();
    void list_pilots(RpcDone done);
    // Brings a cloud copy of the account back as a new local pilot ("<name> · copie"), bound to
    // it, then restores its statistics: {ok true, profile, statistics_backup} or {ok false,
    // reason?, message?, profile?}. A restore whose statistics step failed stays pending and the
    // next call for the same cloud pilot resumes it without creating a second pilot.
    void restore_copy(std::string_view pilot, RpcDone done);
    // The local pilot whose restore of `pilot` for `account` waits for its statistics, else "".
    static std::string pending_restore(std::string_view account, std::string_view pilot);
    // A local pilot can still be created, or `pilot` has an unfinished restore for the session.
    static bool can_restore_copy(const AccountService& service, std::string_view pilot);
    // After a successful cloud sync of a pilot: backs up its statistics, result ignored.
    void sync_player_statistics(std::string profile, std::string pilot);

    // The cloud sync of one pilot (answers a CloudSyncResult); the roster sync runs it for every
    // pilot once the roster is complete. None installed: `pilot_cloud_sync::sync` (tests install
    // another).
    using PilotSync = std::function<void(AccountService& service, const std::string& profile, RpcDone done)>;
    static void set_pilot_sync(PilotSync sync);
    // Runs the installed cloud sync of one pilot.
    void sync_pilot(const std::string& profile, RpcDone done);
    // The statistics backup of a pilot (`restore` brings the server's backup into the local
    // statistics): {ok, state, reason, no_backup, already_resolved}. None installed:
    // `statistics_backup::sync_backup` (tests install another).
    using StatisticsBackup = std::function<void(AccountService& service, const std::string& profile,
                                                const std::string& pilot, bool restore, RpcDone done)>;
    static void set_statistics_backup(StatisticsBackup backup);
    // Applies the player's choice ("local" or "remote") for a restored copy's statistics
    // conflict, both copies archived first: the statistics module's result record.
    void resolve_restore_conflict(const std::string& profile, const std::string& pilot, const std::string& choice,
                                  RpcDone done);
    using StatisticsResolution = std::function<void(AccountService& service, const std::string& profile,
                                                    const std::string& pilot, const std::string& choice, RpcDone done)>;
    static void set_statistics_resolution(StatisticsResolution resolution);

    bool auth_available() const;
    bool auth_busy() const;
    bool has_google_account() const;
    bool google_needs_login() const;
    std::string account_display_id() const;
    std::string account_display_address() const;
    std::string session_notice() const;
    // The full address the server's account record gave for the current Google-linked session,
    // trimmed and lower-cased; "" for a guest or without a session. Held in memory only: `email`
    // is the masked form that is shown and saved.
    std::string verified_address() const { return session && google_linked ? verified_address_ : std::string(); }
    // The admin check's view of the current session, with the address above.
    std::shared_ptr<const AccountSession> verified_session() const override;
    void join_shared_session();
    void shared_session_changed(const MaybeSession& auth, const std::string& address) override;
    void age_access_changed();
    void ensure_client();
    std::string origin() const;

    // Runs `fn` from the next frame update (waits that poll, such as a pilot's sync lock).
    void next_frame(std::function<void()> fn) { frame_waiters_.push_back(std::move(fn)); }
    // Runs `then` once no node is logging in, or at `until_ms` (monotonic) at the latest.
    void await_shared_login(std::int64_t until_ms, std::function<void()> then);

    // The HTTP transport every new client uses (tests: a loopback one); null: libcurl.
    static void set_transport(std::shared_ptr<net::HttpTransport> transport);
    // Extra trust anchor handed to every new client (tests).
    static void set_ca_file(std::string path);

    // The initial cloud pilot id of an account: "p_" + 32 hex of SHA-256("initial-pilot-v1:" + uid).
    static std::string initial_pilot_id(std::string_view user_id);
    // The masked address of a Google ID token ("ab***@domain"), "" when it names none.
    static std::string google_display(std::string_view token);

protected:
    void ready() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    // call_rpc once any other node's login has landed: the login (if still needed) and the request.
    void send_rpc(const std::string& name, const Record& payload, bool recovery, const RpcDone& done);
    struct LoginOptions {
        bool guest = false;
        std::string activity;
        std::string expected_uid;
        std::string display_address;
    };

    bool identity_blocked();
    void later(std::function<void()> fn);
    bool auth_begin();
    bool auth_current() const;
    bool auth_finish(const std::string& text, const Done& done);
    void authenticate_guest(bool fresh, Done done);
    void accept(const net::SessionReply& reply, LoginOptions options, Done done);
    bool save_login(const net::GameServerSession& auth, const std::string& address);
    void publish_login(const net::GameServerSession& auth, const std::string& address);
    void expire_login(const Done& done);
    void refresh_session(const net::GameServerSession& from, std::string expected_uid, bool vault, Done done);
    void run_google(bool link, std::string intent, Done done);
    void wait_google(bool link, net::GameServerSession source, std::uint64_t started_ms, Done done);
    void list_page(std::string cursor, Record acc, int pages, std::shared_ptr<Record> seen, RpcDone done);
    struct AgeBackup {
        net::GameServerSession session;
        std::string profile;
        std::string pilot;
    };
    // Reserves the session and `profile`'s cloud pilot for an age backup (when it is bound to
    // the session's account).
    void reserve_age_backup(const std::string& profile);
    void capture_age_backup();
    void save_age_declaration();
    std::optional<AgeBackup> age_backup_;
    struct RosterRun;
    void restore_missing(std::shared_ptr<RosterRun> run);
    void finish_roster(std::shared_ptr<RosterRun> run);
    void sync_each(std::shared_ptr<RosterRun> run, std::size_t index);
    bool roster_current(const RosterRun& run) const;
    void end_roster(std::string notice);
    void restore_statistics(std::string profile, std::string pilot, std::string uid, std::int64_t stamp, RpcDone done);
    void statistics_backup(const std::string& profile, const std::string& pilot, bool restore, RpcDone done);

    bool vault_checked_ = false;
    bool session_saved_ = false;
    std::int64_t operation_ = 0;
    std::uint64_t operation_revision_ = 0;
    MaybeSession bootstrap_;
    MaybeSession held_;
    std::string held_pilot_;
    std::int64_t google_ticket_ = 0;
    bool resume_pending_ = false;
    double resume_countdown_ = 0;
    int age_watch_ = -1;
    std::int64_t capability_serial_ = 0;
    bool capability_attempted_ = false;
    std::function<void()> google_wait_;
    std::vector<std::function<void()>> frame_waiters_;
    std::string verified_address_;
    std::string detached_verified_;  // a node with its own identity keeps its address itself  // the per-frame look at the Google result, when waiting
};

}  // namespace velkstra::game
