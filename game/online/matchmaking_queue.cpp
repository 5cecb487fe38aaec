/*
 * Runs one online search at a time, from the player's request to an assignment, a local fallback
 * or a failure sentence. A solo search probes the server's capabilities, syncs the pilot, enqueues
 * and then polls from `process`; a group search skips to polling, as its group is queued already.
 * Replies from the enqueue and the polls meet in `handle_reply`. The steps are asynchronous and
 * share the members, so each search notes `generation` and a late callback gives up once that
 * number has moved on. `close` wipes the previous search and has to run before a new one stores
 * anything.
 */
#include "game/online/matchmaking_queue.hpp"

#include <regex>
#include <utility>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/translation.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_service.hpp"
#include "game/account/online_config.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/online/progression_bridge.hpp"
#include "game/services/gated_http.hpp"
#include "game/online/search_group.hpp"
#include "game/weekly/catalogue_data.hpp"
#include "game/weekly/contract.hpp"
#include "game/launch/public_match.hpp"
#include "game/online/client_presentation.hpp"
#include "game/online/match_options.hpp"
#include "game/online/modes.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/online_requirement.hpp"
#include "game/services/remote_config.hpp"

namespace velkstra::game {
namespace {

using modes::COLISEUM;
using modes::KING;

// Caps the enqueue and poll replies that are parsed here; those coming through the account's
// gateway arrive already parsed.
constexpr std::size_t MAX_REPLY_BYTES = 64 * 1024;

// Entries that are not text are skipped, so a malformed list reads as not offering the mode.
bool listed(const Record& capabilities, std::string_view key, std::string_view mode) {
    for (const auto& entry : records::get_list(capabilities, key))
        if (entry.is_string() && entry.get<std::string>() == mode) return true;
    return false;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test: "en"
// and "en_GB" both pass.
bool english_locale() {
    return translation::locale().rfind("en", 0) == 0;
}

// The state words that end a search, with their sentences; any other state ends it too.
struct EndRow {
    std::string_view state;
    std::string_view sentence;
};
constexpr EndRow END_ROWS[] = {
    {"cancelled", "Recherche annulée."},
    {"busy", "Ce compte participe déjà à une autre recherche ou partie."},
    {"unavailable", "Serveur de course occupé. Réessaie dans un instant."},
    {"weekly_expired", "Le défi a changé. Actualise l’accueil pour jouer le nouveau défi."},
};
constexpr std::string_view OTHER_END = "Recherche expirée. Relance une partie.";

}  // namespace

MatchmakingQueue::MatchmakingQueue() : clock(clock::monotonic_seconds), alive_(std::make_shared<bool>(true)) {
    set_name("MatchmakingQueue");
    // Replies and polls go on while the game is paused under a menu, as the account's do.
    set_process(true);
    set_process_mode(ProcessMode::Always);
}

// Callbacks hold a weak pointer to this flag. The flag goes away with the queue, so they find it
// expired and do not touch `this`.
MatchmakingQueue::~MatchmakingQueue() { *alive_ = false; }

// Accepts 1 to 128 ASCII letters, digits, dots, underscores and hyphens. The ranges are spelled
// out so that the locale has no say, and an accented letter is refused.
bool MatchmakingQueue::valid_id(const Record& value) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    if (text.empty() || text.size() > 128) return false;
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The per-second polls and the cancels go out beside the account's gateway, with its client and
// session: they carry neither the gateway's stamps (`app_version`) nor the group service's command
// fields (`features`, `flow`); the first group poll alone goes through the gateway, which stamps it.
Record MatchmakingQueue::group_query(std::string_view action, std::string_view request, const Record& group) {
    Record out = Record::object();
    out["action"] = std::string(action);
    out["request"] = std::string(request);
    // A solo search passes an empty group, so its query holds just the action and the request id.
    if (group.is_object() && !group.empty()) {
        out["party"] = records::get_text(group, "party");
        out["pilot"] = records::get_text(group, "pilot");
        out["social_version"] = 1;
        const std::string build = records::get_text(group, "build");
        out["build"] = build.empty() ? std::string(modes::BUILD) : build;
    }
    return out;
}

// Keeps a single subscription, on the account in use. Calling it again with the same account
// changes nothing; with another one, the old connection is dropped first so that its session
// changes cannot end this search.
void MatchmakingQueue::follow(AccountService& service) {
    if (watched_ == &service) return;
    if (watched_) watched_->session_changed.disconnect_all(this);
    service.session_changed.connect(this, [this] { account_changed(); });
    watched_ = &service;
}

// Starts a solo search, or hands over to the group's one. Refusals ahead of `close` leave a
// running search untouched and report through `failed`; from `close` on, the previous search is
// gone even if the new one is refused.
void MatchmakingQueue::search(const Record& profile, std::string_view mode_in, const Record& options,
                              const Record& weekly) {
    const std::string mode = modes::canonical(mode_in);
    if (online_requirement::pending()) {
        if (tree()) online_requirement::prompt(*tree());
        failed.emit(online_requirement::notice());
        return;
    }
    if (!access_gate().allows("network")) {
        failed.emit(access_gate().notice());
        return;
    }
    const bool weekly_given = weekly.is_object() && !weekly.empty();
    // A pilot in a friends group searches with the group: its launch record, not these options.
    if (modern && tree()) {
        // The group service is looked up by node name at each search, so a queue without a tree,
        // or a tree without that service, searches solo.
        auto* friends = dynamic_cast<SearchGroup*>(tree()->root()->find_child(SearchGroup::NODE_NAME, false));
        if (friends && friends->has_group()) {
            if (weekly_given) {
                failed.emit("Quitte ton groupe pour lancer un défi individuel.");
                return;
            }
            const Record launch = friends->launch();
            if (!launch.is_object() || launch.empty()) {
                failed.emit("Le groupe doit lancer une recherche collective.");
                return;
            }
            search_party(launch, *friends);
            return;
        }
    }
    // `close` empties `weekly_request`, so the weekly record is stored after it.
    close();
    if (weekly_given) weekly_request = weekly;
    if (!modes::can_search(mode) || (!modern && mode != KING)) {
        failed.emit("Ce mode est indisponible en ligne.");
        return;
    }
    game_mode = mode;
    requested_options = match_options::clean(mode, options);
    active = true;
    opening = true;
    // This id ties the enqueue, the polls and the cancel of one search together.
    request_id = random::secure_hex(16);
    search_start_ = clock();
    // Read after `close` has raised the number, so replies to the previous search no longer match
    // it.
    const std::int64_t search = generation;

    // The build set here reaches the server as it stands in the older queue alone; `synced`
    // replaces it with the negotiated one.
    Record request = Record::object();
    request["action"] = "enqueue";
    request["request"] = request_id;
    request["build"] = std::string(online_config::BUILD);
    request["region"] = "eu";
    request["mode"] = mode;
    request["profile"] = profile;
    // Noted before cleaning, because `clean` returns a full record even for empty options and the
    // difference would be lost.
    const bool options_given = options.is_object() && !options.empty();

    if (!modern) {
        search_legacy(search, std::move(request));
        return;
    }

    rpc_name = "qz_online";
    if (!account) {
        account = static_cast<AccountService*>(add_child(std::make_unique<AccountService>()));
    }
    follow(*account);
    Record probe = Record::object();
    probe["action"] = "capabilities";
    probe["build"] = std::string(modes::BUILD);
    // The request travels inside the callback until the probe has answered. Two guards apply: the
    // weak pointer covers a destroyed queue, and the search number tested in `probed` covers a
    // newer search.
    account->call_rpc("qz_online", probe,
                      [this, search, request, options_given, alive = std::weak_ptr<bool>(alive_)](Record reply) {
                          if (!alive.expired()) probed(search, reply, request, options_given);
                      });
}

// Direct entry for a launch the group service has already made. It takes no mode or options, since
// `search_party` reads both from the launch record.
void MatchmakingQueue::search_group(const Record& launch) {
    if (online_requirement::pending()) {
        if (tree()) online_requirement::prompt(*tree());
        failed.emit(online_requirement::notice());
        return;
    }
    auto* friends = tree() ? dynamic_cast<SearchGroup*>(tree()->root()->find_child(SearchGroup::NODE_NAME, false)) : nullptr;
    if (!friends) {
        failed.emit("Le groupe doit lancer une recherche collective.");
        return;
    }
    search_party(launch, *friends);
}

// Joins a search the group service has queued: it checks the launch record, copies its terms,
// takes the account's session and goes straight to polling. No capabilities probe or pilot sync
// happens on this path.
void MatchmakingQueue::search_party(const Record& launch, SearchGroup& friends) {
    if (!access_gate().allows("network")) {
        failed.emit(access_gate().notice());
        return;
    }
    close();
    // The reservation must be this table's (build, mode, rules) and this pilot's, and its ids
    // safe to send back.
    const std::string pilot = records::get_text(launch, "pilot");
    if (!launch.is_object() || !modes::accepts_assignment(launch) || pilot.empty() || pilot != friends.group_pilot() ||
        !valid_id(launch.value("request", Record())) || !valid_id(launch.value("party", Record()))) {
        fail("La réservation du groupe ne correspond pas à ce pilote.");
        return;
    }
    // From here on a non-empty `group_launch` marks the search as a group's: `query` adds the
    // party and pilot, rate limits are tolerated and a local fallback is refused.
    group_launch = launch;
    game_mode = records::get_text(launch, "mode");
    negotiated_build = records::get_text(launch, "build");
    negotiated_rules = records::get_text(launch, "rules");
    requested_options = match_options::clean(game_mode, launch.value("options", Record::object()));
    request_id = records::get_text(launch, "request");
    pilot_id = pilot;
    profile_id = friends.group_profile();
    rpc_name = "qz_party";
    active = true;
    opening = true;
    search_start_ = clock();
    const std::int64_t search = generation;
    // The group's own account comes first, then one already held, and a new child is made if there
    // is neither. `follow` then moves the session subscription to whichever was chosen.
    if (friends.group_account()) account = friends.group_account();
    if (!account) account = static_cast<AccountService*>(add_child(std::make_unique<AccountService>()));
    follow(*account);
    account->authenticate([this, search, alive = std::weak_ptr<bool>(alive_)](bool ok) {
        if (alive.expired() || !current(search)) return;
        if (!ok || !account->client || !account->session || !account->session->valid()) {
            fail("Connexion au groupe interrompue.");
            return;
        }
        // Client and session are taken together after login; once `session_` is set, `process` may
        // start polling.
        client_ = account->client;
        session_ = account->session;
        local_id = session_->user_id;
        // Nothing is enqueued: the group service queued the group. The first poll goes through
        // the gateway; the per-second polls start beside it now that a session is held.
        account->call_rpc("qz_party", query("poll"), [this, search, alive](Record result) {
            if (alive.expired() || !current(search)) return;
            if (!records::get_bool(result, "ok")) {
                fail("Connexion au groupe interrompue.");
                return;
            }
            // A missing value becomes a null record, which `handle_reply` reports as an invalid
            // answer.
            handle_reply(result.value("value", Record()));
        });
    });
}

Record MatchmakingQueue::query(std::string_view action) const { return group_query(action, request_id, group_launch); }

void MatchmakingQueue::search_legacy(std::int64_t search, Record request) {
    // The older King-only queue logs in by device id with a legacy identity of its own, on a
    // client of its own; its switch is off in this build.
    rpc_name = "qz_global";
    negotiated_build = std::string(online_config::BUILD);
    if (!online_config::enabled()) {
        fail("Ce mode est indisponible en ligne.");
        return;
    }
    profile_id = profiles::active();
    const std::string identity = progression_bridge::identity();
    if (identity.empty()) {
        fail("Impossible de conserver ton identité en ligne.");
        return;
    }
    net::GameServerRoute r = online_config::http_route(ca_file);
    const std::shared_ptr<AccessGate> gate = access_gate_handle();
    GatedHttp::Rule rule;
    // The rule holds the gate through a shared handle, not through the queue, so the transport can
    // still consult it after the queue is gone.
    rule.admits = [gate](const net::HttpRequest&) { return gate->allows("network"); };
    rule.revision = [gate] { return gate->revision(); };
    rule.watch = [gate](std::function<void()> observer) { return gate->watch(std::move(observer)); };
    rule.unwatch = [gate](int token) { gate->unwatch(token); };
    auto transport = http_transport ? http_transport : net::curl_transport();
    client_ = std::make_shared<net::GameServerClient>(std::move(r), std::make_unique<GatedHttp>(std::move(transport), std::move(rule)));
    if (!access_gate().allows("network")) {
        fail("Serveur indisponible. Vérifie ta connexion Internet.");
        return;
    }
    client_->authenticate_device(identity, true, [this, search, request = std::move(request),
                                                  alive = std::weak_ptr<bool>(alive_)](net::SessionReply reply) mutable {
        if (alive.expired() || !current(search)) return;
        if (!reply.ok || !reply.value.valid()) {
            fail("Serveur indisponible. Vérifie ta connexion Internet.");
            return;
        }
        session_ = reply.value;
        enqueue(search, std::move(request));
    });
}

// Second step of a solo search. It fixes the build and rules the server must honour later, then
// syncs the pilot, whose id the enqueue needs.
void MatchmakingQueue::probed(std::int64_t search, const Record& reply, Record request, bool options_given) {
    if (!current(search)) return;
    if (online_requirement::pending()) {
        fail(online_requirement::notice());
        return;
    }
    const Record value = records::get_record(reply, "value");
    // The mode must be supported and carry no notice. `mode_unavailable` reads the same record
    // again, to show the server's notice when there is one.
    if (!records::get_bool(reply, "ok") || !modes::supported(value, game_mode) ||
        !remote_config::notice(value, game_mode, english_locale()).empty()) {
        mode_unavailable(value);
        return;
    }
    negotiated_build = records::get_text(value, "build");  // `supported` held: the probe's build is BUILD
    // Kept for the whole search: an assignment with another build or other rules is turned down in
    // `handle_reply`.
    negotiated_rules = records::get_text(modes::rules(game_mode, negotiated_build), "rules_version");
    if (!weekly_request.empty() && !listed(value, "weekly_modes", game_mode)) {
        fail("Le serveur du défi est indisponible. Réessaie dans un instant.");
        return;
    }
    profile_id = profiles::active();
    pilot_cloud_sync::sync(*account, profile_id,
                           [this, search, value, request = std::move(request), options_given,
                            alive = std::weak_ptr<bool>(alive_)](Record result) mutable {
                               if (alive.expired()) return;
                               synced(search, result, value, std::move(request), options_given);
                           });
}

// Third step of a solo search: it takes the pilot id and the account's session, completes the
// request and enqueues it. Each capability is checked against the probe before the request relies
// on it, so an unsuitable server is reported without joining its queue.
void MatchmakingQueue::synced(std::int64_t search, const Record& result, const Record& probe, Record request,
                              bool options_given) {
    if (!current(search)) return;
    // A success without a pilot is the server's deletion of this pilot: nothing to search with.
    if (!records::get_bool(result, "ok") || records::get_text(result, "pilot").empty()) {
        const std::string message = records::get_text(result, "message");
        fail(message.empty() ? "Sauvegarde en ligne indisponible. Réessaie avant de jouer." : message);
        return;
    }
    pilot_id = records::get_text(result, "pilot");
    client_ = account->client;
    session_ = account->session;
    if (!client_ || !session_ || !session_->valid()) {
        fail("Connexion au service de recherche interrompue.");
        return;
    }

    request["build"] = negotiated_build;
    request["rules"] = negotiated_rules;
    request["pilot"] = pilot_id;
    Record features = Record::array();
    for (const auto feature : modes::FEATURES) features.push_back(std::string(feature));
    request["features"] = std::move(features);
    if (!weekly_request.empty()) {
        // A weekly match is the challenge's: no public format, settings or remote configuration.
        request["action"] = "weekly_enqueue";
        request["occurrence"] = weekly_request.value("occurrence", Record(""));
        request["catalogue_revision"] = catalogue_data::REVISION;
        request["worker_version"] = contract::VERSION;
        // Weekly searches leave here, so the public format and the settings below cannot override
        // the challenge.
        enqueue(search, std::move(request));
        return;
    }
    request["remote_config_version"] = 1;

    Record options = requested_options;
    // With public matches on, the format's preset replaces whatever the player chose. It is stored
    // in `requested_options` too, because `handle_reply` looks there for `public_version` before
    // accepting a local fallback.
    if (records::get_bool(probe, "public_match_enabled")) {
        if (!listed(probe, "public_modes", game_mode)) {
            fail("Le service de parties publiques doit être mis à jour.");
            return;
        }
        options = public_match::options(game_mode);
        requested_options = options;
        request["public_version"] = 1;
        request["return_token"] = tree() ? public_match::token(*tree(), game_mode) : std::string();
        // The preset has to pass the same settings and arena checks as chosen options, even when
        // the player gave none.
        options_given = true;
    }
    // Without options the request has no "options" key at all, and a server that lacks settings
    // support for the mode can still be used.
    if (options_given) {
        if (!listed(probe, "settings_modes", game_mode)) {
            fail("Le service ne peut pas lancer une partie avec ces réglages. Réessaie dans un instant.");
            return;
        }
        if (!modes::supports_arena(probe, game_mode, options.value("track", Record()))) {
            if (game_mode == COLISEUM)
                fail("Promontoire attend la mise à jour du serveur. Choisis une autre arène.");
            else
                fail(english_locale() ? "This track needs a server update. Choose another track."
                                      : "Ce circuit attend la mise à jour du serveur. Choisis un autre circuit.");
            return;
        }
        // Cleaning reduces the sent copy to the canonical keys, while `requested_options` keeps
        // the preset as it was given.
        request["options"] = match_options::clean(game_mode, options);
    }
    enqueue(search, std::move(request));
}

// Sends the prepared request; both solo paths end here, and `session_` and `client_` must be set.
// The version is added by hand because this call does not pass through the account's gateway.
void MatchmakingQueue::enqueue(std::int64_t search, Record request) {
    local_id = session_->user_id;
    request["app_version"] = access_gate().version_code();
    const std::string sent = request_id;
    // Copies, because `close` may reset the members before the reply comes, and the late cancel
    // must still use the id, client and session that enqueued.
    const auto sent_client = client_;
    const auto sent_session = *session_;
    const std::string name = rpc_name;
    log::info("matchmaking: enqueue " + game_mode);
    send(name, request, [this, search, sent, sent_client, sent_session, name](net::TextReply reply) {
        if (search != generation || !active) {
            // Superseded or closed while the enqueue was in flight: that request is ours to drop.
            if (access_gate().allows("network"))
                sent_client->rpc(sent_session, name, records::to_json(group_query("cancel", sent)),
                                 [](net::TextReply) {});
            return;
        }
        if (!reply.ok) {
            fail("Le mode global n’est pas disponible sur ce serveur.");
            return;
        }
        handle_reply(records::parse_json(reply.value, MAX_REPLY_BYTES));
    });
}

// Posts on the current client and session, which must exist. `done` is dropped if the queue has
// been destroyed, which is why the callbacks given here capture `this` without a guard of their
// own; they still have to test for a newer search.
void MatchmakingQueue::send(std::string_view name, const Record& payload, std::function<void(net::TextReply)> done) {
    std::weak_ptr<bool> alive = alive_;
    client_->rpc(*session_, name, records::to_json(payload), [alive, done = std::move(done)](net::TextReply reply) {
        if (!alive.expired()) done(std::move(reply));
    });
}

// Each frame this pumps a client of the queue's own, then sends a poll when one is due. Time comes
// from `clock`, not from the frame argument, and the first frame counts as zero.
void MatchmakingQueue::process(double) {
    const double now = clock();
    const double frame = last_tick_ < 0 ? 0.0 : now - last_tick_;
    last_tick_ = now;
    // Must stay ahead of the returns below: the older queue's login has no session yet, and its
    // reply would not be taken in if this waited for one. A client shared with the account is
    // skipped.
    if (client_ && (!account || client_ != account->client)) client_->poll();
    // Polling rests while a poll is in flight and stops for good once an assignment is held.
    if (!access_gate().allows("network") || !active || !session_ || !assignment.empty() || polling) return;
    poll_clock_ += frame;
    if (poll_clock_ < POLL_SECONDS) return;
    poll_clock_ = 0;
    if (now - search_start_ >= SEARCH_TIMEOUT_SECONDS) {
        // The cancel goes first, while the search still stands and before listeners of `failed`
        // can start another one over its client and id.
        cancel_search();
        fail("La recherche a expiré. Réessaie.");
        return;
    }
    // Stays set through a session renewal as well, so no second poll or renewal starts until this
    // one is settled.
    polling = true;
    const std::int64_t search = generation;
    if (session_->expires_within(clock::unix_seconds(), RENEW_BEFORE_SECONDS) && rpc_name == "qz_global") {
        // The older queue's session is its own: the client library refreshes it.
        const std::string user = session_->user_id;
        client_->refresh(*session_, [this, search, user, alive = std::weak_ptr<bool>(alive_)](net::SessionReply reply) {
            if (alive.expired() || search != generation) return;
            // The queue entry belongs to the user who enqueued, so a renewal that comes back as
            // someone else ends the search.
            if (!reply.ok || !reply.value.valid() || reply.value.user_id != user || !active) {
                polling = false;
                fail("Connexion au service de recherche interrompue.");
                return;
            }
            session_ = reply.value;
            send_poll(search);
        });
        return;
    }
    // Account searches renew through the account instead, so the queue and the account go on
    // sharing one session.
    if (session_->expires_within(clock::unix_seconds(), RENEW_BEFORE_SECONDS) && account) {
        const std::string user = session_->user_id;
        account->authenticate([this, search, user, alive = std::weak_ptr<bool>(alive_)](bool ok) {
            if (alive.expired() || search != generation) return;
            if (!ok || !account->session || account->session->user_id != user || !active) {
                polling = false;
                fail("Connexion au service de recherche interrompue.");
                return;
            }
            session_ = account->session;
            send_poll(search);
        });
        return;
    }
    send_poll(search);
}

void MatchmakingQueue::send_poll(std::int64_t search) {
    send(rpc_name, query("poll"), [this, search](net::TextReply reply) {
        // A stale reply leaves `polling` alone: `close_connection` cleared it already, and by now
        // it may belong to a newer search's poll.
        if (search != generation) return;
        polling = false;
        if (!active) return;
        if (!reply.ok) {
            fail("Connexion au service de recherche interrompue.");
            return;
        }
        handle_reply(records::parse_json(reply.value, MAX_REPLY_BYTES));
    });
}

// Turns one server answer into an outcome: wait, assignment, local fallback or failure. It serves
// the enqueue, the polls and the group's first poll, so an assignment may come with the very first
// answer. An unknown or missing state ends the search.
void MatchmakingQueue::handle_reply(const std::optional<Record>& parsed) {
    if (!parsed || !parsed->is_object()) {
        fail("Réponse du serveur invalide.");
        return;
    }
    Record reply = *parsed;
    if (access_gate().observe_refusal(reply, tree())) {
        fail(online_requirement::notice());
        return;
    }
    // The group service's rate limit only slows a group's polls down.
    if (!group_launch.empty() && reply.value("ok", Record()) == Record(false) &&
        records::get_text(reply, "reason") == "rate_limited")
        return;
    const std::string state = records::get_text(reply, "state");
    // The server may send the player to a local match, but solely for a public solo search that is
    // still open. A group, a weekly challenge or private settings make the same answer invalid.
    if (state == "local") {
        const bool acceptable = active && assignment.empty() && group_launch.empty() && weekly_request.empty() &&
                                records::get_int(requested_options, "public_version") == 1 &&
                                public_match::valid_fallback(reply, game_mode);
        if (!acceptable) {
            fail("Réponse de recherche invalide.");
            return;
        }
        reply["_pilot"] = profile_id;
        // With the id gone, a later `cancel_search` sends nothing. The search is closed before the
        // signal, so a listener finds the queue idle.
        request_id.clear();
        close_connection();
        log::info("matchmaking: local fallback " + game_mode);
        local_fallback.emit(reply);
        return;
    }
    if (state == "assigned") {
        const Record binding = records::get_record(reply, "weekly");
        // A weekly search needs an assignment bound to the same occurrence; one without any
        // binding is refused as well.
        if (!weekly_request.empty() && (!binding.contains("occurrence") ||
                                        binding["occurrence"] != weekly_request.value("occurrence", Record()))) {
            fail("Le défi a changé. Actualise l’accueil.");
            return;
        }
        if (!modes::accepts(reply, game_mode) ||
            (modern && (records::get_text(reply, "build") != negotiated_build ||
                        records::get_text(reply, "rules") != negotiated_rules))) {
            fail("Le serveur a proposé un autre mode de jeu.");
            return;
        }
        // Both ids are checked before the assignment is stored or announced, so listeners get
        // non-empty ids in the plain character set.
        if (!valid_id(reply.value("match_id", Record())) || !valid_id(reply.value("ticket", Record()))) {
            fail("Réponse de recherche invalide.");
            return;
        }
        if (!assignment.empty()) return;  // only the first assignment counts
        if (records::get_int(reply, "public_version") == 1 && tree())
            public_match::remember(*tree(), game_mode, records::get_text(reply, "return_token"));
        assignment = reply;
        Record status = Record::object();
        status["state"] = "assigned";
        status["message"] = client_presentation::assigned_text(game_mode, assignment, requested_options, english_locale());
        log::info("matchmaking: assigned " + game_mode);
        queue_status.emit(status);
        // Tested again because a listener of `queue_status` may have closed the queue, which
        // empties the assignment.
        if (active && !assignment.empty()) assigned.emit(assignment);
        return;
    }
    if (state == "waiting") {
        queue_status.emit(reply);
        return;
    }
    if (state == "mode_unavailable") {
        mode_unavailable(reply);
        return;
    }
    for (const auto& row : END_ROWS) {
        if (state == row.state) {
            fail(std::string(row.sentence));
            return;
        }
    }
    fail(std::string(OTHER_END));
}

// The server's own notice wins, and the general sentence stands in when it gives none.
void MatchmakingQueue::mode_unavailable(const Record& capabilities) {
    std::string text = remote_config::notice(capabilities, game_mode, english_locale());
    if (text.empty())
        text = english_locale() ? "No server available for this mode. Try again shortly."
                                : "Aucun serveur disponible pour ce mode. Réessaie dans un instant.";
    fail(text);
}

// Tells the server to drop the request without waiting for an answer. It needs the client, session
// and id, so it has to run before `close`; lacking one of them, it does nothing.
void MatchmakingQueue::cancel_search() {
    if (!client_ || !session_ || request_id.empty() || !access_gate().allows("network")) return;
    send(rpc_name, query("cancel"), [](net::TextReply) {});
}

// Runs on the account's session signal. The same user with a renewed session just swaps it in; a
// sign-out or another user ends the search, since its queue entry belongs to the old user.
void MatchmakingQueue::account_changed() {
    if (!account || !session_) return;  // the search has not taken a session yet
    if (rpc_name == "qz_global") return;  // the older queue's session is not the account's
    if (!account->session || account->session->user_id != session_->user_id) {
        // The cancel still uses the old session held here, which `close` drops on the next line.
        cancel_search();
        close();
        failed.emit("Le compte a changé. Relance la recherche avec ce compte.");
        return;
    }
    session_ = account->session;
}

// Ends the search and reports why. The signal comes last, so a listener may start a new search
// from it without having that one closed here. Client, session and ids remain until the next
// `close`.
void MatchmakingQueue::fail(const std::string& reason) {
    close_connection();
    log::info("matchmaking: search ended");
    failed.emit(reason);
}

void MatchmakingQueue::close_connection() {
    // Raising the number is what disowns the callbacks still in flight; clearing the flags alone
    // would let an old reply act on the next search.
    ++generation;
    active = false;
    opening = false;
    polling = false;
}

// Full reset between searches. It sends no cancel, so a caller leaving a live queue entry calls
// `cancel_search` first. The account and its subscription are kept for the next search.
void MatchmakingQueue::close() {
    close_connection();
    session_.reset();
    client_.reset();
    request_id.clear();
    local_id.clear();
    pilot_id.clear();
    negotiated_build.clear();
    negotiated_rules.clear();
    group_launch = Record::object();
    weekly_request = Record::object();
    assignment = Record::object();
    requested_options = Record::object();
}

}  // namespace velkstra::game
