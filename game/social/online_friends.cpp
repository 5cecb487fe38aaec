/*
 * Keeps the player's group, friends and invitations in step with the group service. A command
 * passes through command(), run(), after_auth() and send(), and apply() stores the cleaned answer
 * before the caller's callback runs. Only one request counts as in flight, and process() repeats a
 * view, heartbeat or pending leave while `active` is set. A request is stamped with the profile,
 * account, `operation_` and `generation` it runs under, so an answer that returns after one of
 * them changed is dropped by stale(). Callbacks hold a Handle because the node may be gone when
 * they run.
 */
#include "game/social/online_friends.hpp"

#include <algorithm>
#include <set>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/core/translation.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_service.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/online/group_results.hpp"
#include "game/online/match_options.hpp"
#include "game/online/modes.hpp"
#include "game/progression/profiles.hpp"
#include "game/room/pilot_identity.hpp"
#include "game/room/room_schema.hpp"
#include "game/services/online_requirement.hpp"
#include "game/social/pilot_social_service.hpp"
#include "game/social/root_service.hpp"

namespace velkstra::game {

namespace {

constexpr const char* PENDING_META = "qz_online_friends_pending";
// send() attaches the race profile for these actions and erases it from the payload for all
// others.
const std::set<std::string> PROFILE_ACTIONS{"view", "heartbeat", "create", "join", "accept", "search", "launch_ack"};
// These synchronise the pilot again before sending, even when its id is already known.
const std::set<std::string> SYNC_ACTIONS{"create", "join", "accept", "search", "launch_ack"};
// Refused while an update is pending. Leaving, cancelling, viewing and heartbeats are not listed,
// so they still go through.
const std::set<std::string> UPDATE_GATED{"create", "join", "accept", "search", "launch_ack", "approve"};
const std::set<std::string> PHASES{"idle", "preparing", "queued", "racing"};
// A mode outside this set is read as "king", and its options are cleaned as King options.
const std::set<std::string> MODES{"king", "coliseum", "fugitif"};

Record failure(const std::string& reason) { return Record{{"ok", false}, {"reason", reason}}; }

std::string txt(std::string_view fr, std::string_view en) { return std::string(translation::english() ? en : fr); }

// The limit counts bytes, not characters: "é" in UTF-8 uses two of them. An empty string is
// refused.
bool bounded_text(const Record& value, std::size_t limit) {
    return value.is_string() && !value.get_ref<const std::string&>().empty() && value.get_ref<const std::string&>().size() <= limit;
}

// An unusable id becomes "" rather than being shortened, since a cut id could name something else.
// Callers treat "" as no id.
std::string id_text(const Record& value) { return bounded_text(value, 128) ? value.get<std::string>() : std::string(); }

// A profile as the screens may show it: a cleaned name and the public identity.
Record clean_profile(const Record& value) {
    Record out = pilot_identity::clean(value.is_object() ? value : Record::object());
    out["name"] = room_schema::clean_text(records::get_text(value, "name"), 18);
    return out;
}

// Keeps the first row of each pilot and skips invalid ones before counting, so bad or repeated
// rows do not use up MEMBER_LIMIT places.
Record clean_members(const Record& list) {
    Record out = Record::array();
    std::set<std::string> seen;
    for (const Record& m : list.is_array() ? list : Record::array()) {
        if (out.size() >= OnlineFriends::MEMBER_LIMIT) break;
        if (!m.is_object()) continue;
        const std::string pilot = records::get_text(m, "pilot");
        if (!PilotSocialService::valid_pilot(pilot) || !seen.insert(pilot).second) continue;
        out.push_back(Record{{"uid", id_text(m.value("uid", Record()))},
                             {"pilot", pilot},
                             {"profile", clean_profile(m.value("profile", Record()))},
                             {"online", m.value("online", Record()) == Record(true)}});
    }
    return out;
}

// Gives equal text for equal values whatever order their keys were added in: {"b":1,"a":[2]}
// becomes {"a":[2],"b":1}. Array order is kept, so reordered friends do count as a change.
std::string json_of(const Record& value) {
    if (value.is_object()) {
        std::vector<std::string> keys;
        for (const auto& [k, v] : value.items()) keys.push_back(k);
        std::sort(keys.begin(), keys.end());
        std::string out = "{";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i) out += ",";
            out += Record(keys[i]).dump() + ":" + json_of(value[keys[i]]);
        }
        return out + "}";
    }
    if (value.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) out += ",";
            out += json_of(value[i]);
        }
        return out + "]";
    }
    return value.dump(-1, ' ', false, Record::error_handler_t::replace);
}

}  // namespace

// One request from command() to its answer. The asynchronous steps share it through a shared_ptr,
// so stamps written in one step can be checked in later ones.
struct OnlineFriends::Op {
    std::string action;
    Record extra;
    Record profile;
    // Background requests leave `busy` off and are refused rather than queued when the slot is
    // taken.
    bool background = false;
    std::string target;
    // Account id before authentication; empty when nobody was signed in, and then whichever
    // account signs in is accepted.
    std::string previous_owner;
    std::string owner;
    std::string pilot;
    std::string signature;
    // Value of `operation_` for this request; a higher current value means it was superseded.
    std::int64_t number = 0;
    // Value of `generation` once signed in; clear_binding() raises the counter.
    std::int64_t serial = 0;
};

OnlineFriends::OnlineFriends() : Node(NODE_NAME) {
    set_process(true);
    set_process_mode(ProcessMode::Always);
}

OnlineFriends::~OnlineFriends() { unwatch_age_access(age_watch_); }

OnlineFriends* OnlineFriends::shared(SceneTree& tree) { return shared_root_service<OnlineFriends>(tree, PENDING_META); }

// Creates the account service unless one was supplied, then records the current account before
// accepting work. Commands given before this point sit in `waiting_start_` and run last, when the
// signals they rely on are connected.
void OnlineFriends::ready() {
    root_service_entered(*this, PENDING_META);
    age_watch_ = watch_age_access(*this);
    if (!account) account = add(std::make_unique<AccountService>());
    account->session_changed.connect(this, [this] { account_changed(); });
    bound_account_ = own_id();
    // Sent to the background while in a group: the group is left.
    if (Input* input = tree()->find_service<Input>())
        input->pause_changed.connect(this, [this](bool paused) {
            if (paused) application_leaving();
        });
    // Set before the queue is drained: a command issued by one of its callbacks then goes straight
    // to run() instead of joining the queue.
    started_ = true;
    run_waiting_start(waiting_start_);
}

void OnlineFriends::exit_tree() { unwatch_age_access(age_watch_); }

void OnlineFriends::configure(const Record& caps, std::function<Record()> source) {
    capabilities = caps.is_object() ? caps : Record::object();
    source_ = std::move(source);
    // Switching off stops the polling but keeps the group data; the next request accepted by run()
    // sets `active` again.
    if (!enabled()) {
        active = false;
        fresh = false;
    }
    changed.emit();
}

// All conditions must match exactly. A missing capability reads as null, which equals none of the
// expected values, so an empty `capabilities` means disabled.
bool OnlineFriends::enabled() const {
    if (!access_gate().allows("social")) return false;
    const Record social = capabilities.value("social", Record());
    const Record s = social.is_object() ? social : Record::object();
    return capabilities.value("parties", Record()) == Record(true) && capabilities.value("party_version", Record()) == Record(1) &&
           capabilities.value("party_flow", Record()) == Record(2) &&
           capabilities.value("build", Record()) == Record(std::string(modes::BUILD)) && s.value("enabled", Record()) == Record(true) &&
           s.value("version", Record()) == Record(1) && s.value("graph", Record()) == Record("pilot-v1");
}

std::string OnlineFriends::own_id() const { return account && account->session ? account->session->user_id : std::string(); }

bool OnlineFriends::pilot_is_current() const { return profile_id.empty() || profile_id == profiles::active(); }

// `departing` hides the group at once, before the service has confirmed the leave.
bool OnlineFriends::has_group() const { return !departing && party.is_object() && !party.empty() && pilot_is_current(); }

// The last test stops a party without a leader from matching a player without an account, both
// being "".
bool OnlineFriends::is_leader() const { return has_group() && records::get_text(party, "leader") == own_id() && !own_id().empty(); }

bool OnlineFriends::simple_group() const { return has_group() && records::get_int(party, "flow") == 2; }

bool OnlineFriends::runs_group(const std::string& party_id) const {
    return !party_id.empty() && simple_group() && records::get_text(party, "id") == party_id;
}

group_results::Group OnlineFriends::results_group() const {
    return group_results::Group{is_leader(), busy, records::get_text(party, "phase")};
}

// Empty unless the launch names the bound pilot, so a launch meant for another pilot does not
// start here.
Record OnlineFriends::launch() const {
    if (!pilot_is_current() || !party.is_object()) return Record::object();
    const Record l = party.value("launch", Record());
    if (!l.is_object() || l.value("pilot", Record()) != Record(pilot_id) || pilot_id.empty()) return Record::object();
    return l;
}

std::string OnlineFriends::stable_key(const Record& value) { return json_of(value); }

std::string OnlineFriends::view_signature() const {
    return stable_key(Record::array({party, friends, invitations, fresh, error, notice}));
}

// Order of choice: a profile given by the caller, then the Fugitif capture, then the configured
// source. Without a mode in `extra` the group's own is used, and an empty object is returned when
// the source gives no profile.
Record OnlineFriends::race_profile(const Record& extra) const {
    const Record given = extra.value("profile", Record());
    if (given.is_object()) return given;
    std::string mode = records::get_text(extra, "mode");
    if (mode.empty()) mode = records::get_text(party, "mode");
    if (mode == "fugitif") return profile_reader::capture();
    if (source_) {
        Record r = source_();
        if (r.is_object()) return r;
    }
    return Record::object();
}

// The hook is moved out and cleared before it runs, so it fires at most once even if it leads back
// here.
void OnlineFriends::release_race() {
    auto hook = std::move(race_release);
    race_release = nullptr;
    if (hook) hook();
}

// Forgets what is tied to one account and profile. Raising `operation_` makes a request still
// under way stale, and the slot is freed at once. With `initial` the running request survives,
// because it is the one that caused the sign-in.
void OnlineFriends::clear_binding(bool initial) {
    ++generation;
    if (!initial) {
        ++operation_;
        initial_operation_ = 0;
        busy = false;
        release_race();
    }
    party = Record::object();
    friends = Record::array();
    invitations = Record::array();
    notice.clear();
    error.clear();
    launch_failure_.clear();
    acknowledgement_age_ = -1;
    cursor.clear();
    pilot_id.clear();
    profile_id.clear();
    launched.clear();
    fresh = false;
    launch_snapshots_.clear();
    acknowledged_.clear();
    departing = false;
    if (!initial) {
        in_flight_ = false;
        request_finished.emit();
    }
    changed.emit();
}

// A first sign-in made by a foreground request keeps that request alive. It is recognised by an
// empty bound account, `busy` and a matching `initial_operation_`. Other account changes stop the
// polling and cancel what is running.
void OnlineFriends::account_changed() {
    const std::string now = own_id();
    if (now == bound_account_) return;
    const bool initial = bound_account_.empty() && !now.empty() && busy && operation_ == initial_operation_;
    if (!initial) active = false;
    bound_account_ = now;
    clear_binding(initial);
}

// Capabilities are dropped as well, so enabled() stays false until they are supplied again, as
// configure() does.
void OnlineFriends::age_access_changed() {
    active = false;
    capabilities = Record::object();
    clear_binding(false);
}

void OnlineFriends::application_leaving() {
    if (has_group()) leave_group();
}

void OnlineFriends::window_closing(SceneTree& tree) {
    Node* root = tree.root();
    if (auto* friends = root ? root->find_child_as<OnlineFriends>(NODE_NAME, false) : nullptr) friends->application_leaving();
}

// Frees the slot and starts one waiting action, whose run() takes the slot again; the rest wait
// for later calls. The entry is removed before it runs because running it may change the queue.
void OnlineFriends::finish() {
    busy = false;
    in_flight_ = false;
    request_finished.emit();
    if (!waiting_flight_.empty()) {
        Done next = std::move(waiting_flight_.front());
        waiting_flight_.erase(waiting_flight_.begin());
        next(Record::object());
    }
}

// Clears the binding only if this request is still the current one. If a newer one has taken over,
// the state belongs to it and only the old caller is told.
void OnlineFriends::stale(const Op& op, const Done& done) {
    if (op.number == operation_) clear_binding(false);
    if (done) done(failure("account_changed"));
}

// True while the request is current and neither binding, profile nor account has changed since
// after_auth() stamped it.
bool OnlineFriends::still(const Op& op) const {
    return op.number == operation_ && op.serial == generation && profiles::active() == op.target && own_id() == op.owner;
}

void OnlineFriends::command(const std::string& action, Record extra, Done done) {
    // While a leave is pending only "leave" passes, so nothing else acts on a group the player has
    // quit.
    if (departing && action != "leave") {
        if (done) done(failure("member_left"));
        return;
    }
    if (!extra.is_object()) extra = Record::object();
    auto op = std::make_shared<Op>();
    op->action = action;
    op->extra = extra;
    // Captured now, so waiting for start-up, the slot or the sign-in does not change the profile
    // sent.
    op->profile = race_profile(extra);
    op->background = action == "view" || action == "heartbeat" || action == "launch_ack";
    if (UPDATE_GATED.contains(action) && online_requirement::pending()) {
        if (tree()) online_requirement::prompt(*tree());
        if (done) done(failure("build_update_required"));
        return;
    }
    if (!access_gate().allows("social")) {
        if (done) done(failure("age_restricted"));
        return;
    }
    // Before ready() the request is queued, or refused as "unavailable" when the node has no tree.
    if (!started_) {
        if (!tree()) {
            if (done) done(failure("unavailable"));
            return;
        }
        waiting_start_.push_back([this, op, done] { run(op, done); });
        return;
    }
    run(op, done);
}

// With the slot taken, a background request is refused, and so is any request behind a foreground
// one. A foreground action behind a background request waits instead, so a heartbeat under way
// does not swallow what the player asked for.
void OnlineFriends::run(std::shared_ptr<Op> op, Done done) {
    if (in_flight_) {
        if (op->background || busy) {
            if (done) done(failure("busy"));
            return;
        }
        // A foreground action waits behind a background request, then checks who it acts for.
        const std::string pilot = profiles::active(), owner = own_id();
        waiting_flight_.push_back([this, alive = Handle<OnlineFriends>(this), op, done, pilot, owner](Record) {
            if (!alive.get()) return;
            if (profiles::active() != pilot || own_id() != owner) {
                if (done) done(failure("account_changed"));
                return;
            }
            run(op, done);
        });
        return;
    }
    if (!enabled()) {
        error = message("unavailable");
        fresh = false;
        changed.emit();
        if (done) done(failure("unavailable"));
        return;
    }
    if (op->action == "search" && !pilot_is_current()) {
        error = message("member_changed");
        fresh = false;
        // Reaches the 5-second limit used without a group, so the next process() that may poll
        // asks for a fresh view at once.
        poll_clock = 5;
        changed.emit();
        if (done) done(failure("member_changed"));
        return;
    }
    op->target = profiles::active();
    op->previous_owner = own_id();
    op->number = ++operation_;
    // Non-zero only when no account is known, which lets account_changed() recognise the sign-in
    // this request causes.
    initial_operation_ = op->previous_owner.empty() && bound_account_.empty() ? op->number : 0;
    in_flight_ = true;
    busy = !op->background;
    active = true;
    op->signature = view_signature();
    if (!op->background) {
        error.clear();
        launch_failure_.clear();
    }
    if (op->action != "view" && op->action != "heartbeat") notice.clear();
    if (!op->background) changed.emit();
    account->authenticate([this, alive = Handle<OnlineFriends>(this), op, done](bool ok) {
        if (alive.get()) after_auth(op, ok, done);
    });
}

// Continues once the sign-in has answered. Staleness is tested before success, so a failure that
// belongs to an old request does not overwrite the newer one's error.
void OnlineFriends::after_auth(std::shared_ptr<Op> op, bool authenticated, Done done) {
    if (op->number != operation_) return stale(*op, done);
    initial_operation_ = 0;
    if (profiles::active() != op->target || (!op->previous_owner.empty() && own_id() != op->previous_owner))
        return stale(*op, done);
    if (!authenticated || own_id().empty()) {
        finish();
        fresh = false;
        error = message("service");
        changed.emit();
        if (done) done(failure("auth"));
        return;
    }
    // Stamped here and not in run(), because a first sign-in raises `generation` through
    // clear_binding(true): a request begun at 4 continues at 5 and must not be taken for stale.
    op->serial = generation;
    op->owner = own_id();
    if (pilot_id.empty() || profile_id != op->target || SYNC_ACTIONS.contains(op->action)) {
        pilot_cloud_sync::sync(*account, op->target, [this, alive = Handle<OnlineFriends>(this), op, done](Record result) {
            if (!alive.get()) return;
            if (!still(*op)) return stale(*op, done);
            const std::string pilot = records::get_text(result, "pilot");
            // A deleted pilot's answer carries no pilot: the sync failed as far as a group goes.
            if (!records::get_bool(result, "ok") || !PilotSocialService::valid_pilot(pilot)) {
                finish();
                fresh = false;
                const std::string said = records::get_text(result, "message");
                error = said.empty() ? message("service") : said;
                changed.emit();
                // The sync's own message and reason are passed on; `ok` is forced to false because
                // the sync may have succeeded without giving a pilot.
                Record answer = result.is_object() ? result : Record::object();
                answer["ok"] = false;
                if (!answer.contains("reason")) answer["reason"] = "sync";
                if (done) done(answer);
                return;
            }
            profile_id = op->target;
            pilot_id = pilot;
            send(op, done);
        });
        return;
    }
    send(op, done);
}

// The fixed keys are written after `extra` is copied, so a caller cannot override the action,
// build or pilot.
void OnlineFriends::send(std::shared_ptr<Op> op, Done done) {
    Record payload = op->extra;
    payload["action"] = op->action;
    payload["features"] = Record::array();
    for (const auto f : modes::FEATURES) payload["features"].push_back(std::string(f));
    payload["build"] = std::string(modes::BUILD);
    payload["social_version"] = 1;
    payload["flow"] = 2;
    payload["pilot"] = pilot_id;
    if (PROFILE_ACTIONS.contains(op->action)) payload["profile"] = op->profile;
    else payload.erase("profile");
    op->pilot = pilot_id;
    account->call_rpc("qz_party", payload, [this, alive = Handle<OnlineFriends>(this), op, done](Record reply) {
        if (!alive.get()) return;
        if (!still(*op) || pilot_id != op->pilot) return stale(*op, done);
        // Cleared before apply() emits, while `in_flight_` stays set until finish(). A foreground
        // command from a `changed` listener is therefore queued and does not run in the middle of
        // this answer.
        busy = false;
        if (!records::get_bool(reply, "ok")) {
            finish();
            fresh = false;
            error = message("service");
            changed.emit();
            if (done) done(reply);
            return;
        }
        const Record value = records::get_record(reply, "value");
        // A leave the server answers with no group to leave is done all the same: without a party
        // in the answer it would otherwise stay pending and be sent again for ever.
        const bool left = op->action == "leave" && records::get_text(value, "reason") == "group_unavailable";
        // A refusal without a party keeps the known group and only reports the reason. One that
        // carries a party goes on to apply(), which takes the new state and shows the reason too.
        if (value.value("ok", Record()) != Record(true) && !value.value("party", Record()).is_object() && !left) {
            fresh = false;
            const std::string reason = records::get_text(value, "reason", "service");
            error = message(reason);
            changed.emit();
            finish();
            if (done) done(failure(reason));
            return;
        }
        // Stored before `done` is called, so a callback such as the one in cancel_group_launch()
        // reads the new phase.
        apply(*op, value);
        finish();
        if (done) done(value);
    });
}

// Rebuilds the group from known fields instead of keeping the answer as it came. Without a usable
// id the result is an empty object, which has_group() reads as no group.
Record OnlineFriends::clean_party(const Record& value) {
    if (!value.is_object()) return Record::object();
    const std::string id = id_text(value.value("id", Record()));
    if (id.empty()) return Record::object();
    std::string phase = records::get_text(value, "phase", "idle");
    if (!PHASES.contains(phase)) phase = "idle";
    std::string mode = records::get_text(value, "mode", "king");
    if (!MODES.contains(mode)) mode = "king";
    Record out{{"id", id},
               {"leader", id_text(value.value("leader", Record()))},
               {"members", clean_members(value.value("members", Record()))},
               {"phase", phase},
               {"mode", mode},
               {"options", match_options::clean(mode, value.value("options", Record::object()))},
               {"flow", records::get_int_clamped(value, "flow", 0, 0, 1000)},
               {"launch_id", id_text(value.value("launch_id", Record()))},
               {"requests", Record::array()}};
    for (const Record& r : records::get_list(value, "requests")) {
        if (out["requests"].size() >= MEMBER_LIMIT) break;
        if (!r.is_object() || !PilotSocialService::valid_pilot(records::get_text(r, "pilot"))) continue;
        const std::string request = id_text(r.value("request", Record()));
        if (request.empty()) continue;
        out["requests"].push_back(Record{{"pilot", r["pilot"]}, {"request", request}, {"profile", clean_profile(r.value("profile", Record()))}});
    }
    // Kept only with a party id and a valid pilot. The listed keys are copied as they came, others
    // are dropped.
    const Record l = value.value("launch", Record());
    if (l.is_object() && !id_text(l.value("party", Record())).empty() && PilotSocialService::valid_pilot(records::get_text(l, "pilot"))) {
        Record launch = Record::object();
        for (const char* key : {"party", "generation", "pilot", "mode", "build", "rules", "options", "request", "profile", "vehicle_replaced"})
            if (l.contains(key)) launch[key] = l[key];
        out["launch"] = launch;
    }
    const std::string reason = records::get_text(value, "reason");
    if (!reason.empty() && reason.size() <= 64) out["reason"] = reason;
    return out;
}

// Without a valid pilot the row comes back empty, and apply() skips it.
Record OnlineFriends::clean_friend(const Record& row) {
    if (!row.is_object() || !PilotSocialService::valid_pilot(records::get_text(row, "pilot"))) return Record::object();
    Record out{{"pilot", row["pilot"]},
               {"uid", id_text(row.value("uid", Record()))},
               {"name", room_schema::clean_text(records::get_text(row, "name"), 18)},
               {"online", row.value("online", Record()) == Record(true)}};
    if (row.value("profile", Record()).is_object()) out["profile"] = clean_profile(row["profile"]);
    const Record group = row.value("group", Record());
    if (group.is_object()) {
        std::string phase = records::get_text(group, "phase", "idle");
        if (!PHASES.contains(phase)) phase = "idle";
        out["group"] = Record{{"members", clean_members(group.value("members", Record()))}, {"phase", phase}};
    }
    return out;
}

Record OnlineFriends::clean_invitation(const Record& row) {
    if (!row.is_object()) return Record::object();
    const std::string id = id_text(row.value("party", Record()));
    if (id.empty()) return Record::object();
    const Record group = row.value("group", Record());
    return Record{{"party", id}, {"group", Record{{"members", clean_members(group.is_object() ? group.value("members", Record()) : Record())}}}};
}

// Takes the new state first, then works out what to tell the player from the difference. The old
// leader, phase and membership must be read before `party` is replaced.
void OnlineFriends::apply(const Op& op, const Record& reply) {
    fresh = true;
    error.clear();
    const std::string old_leader = records::get_text(party, "leader");
    const std::string old_phase = records::get_text(party, "phase");
    const bool had_group = has_group();
    party = clean_party(reply.value("party", Record()));
    const bool ok = reply.value("ok", Record()) == Record(true);
    // A leave refused for another reason keeps `departing` set, so process() sends it again.
    if (op.action == "leave" && (ok || records::get_text(reply, "reason") == "group_unavailable")) {
        departing = false;
        party = Record::object();
    }
    if (op.action == "view") {
        // Without a cursor this is the first page and replaces the list; with one the page is
        // appended. Pilots already listed are skipped, so overlapping pages add no duplicates.
        if (!op.extra.contains("cursor")) friends = Record::array();
        for (const Record& row : records::get_list(reply, "friends")) {
            if (friends.size() >= FRIEND_LIMIT) break;
            Record kept = clean_friend(row);
            if (kept.empty()) continue;
            const bool known = std::any_of(friends.begin(), friends.end(), [&](const Record& f) { return f["pilot"] == kept["pilot"]; });
            if (!known) friends.push_back(std::move(kept));
        }
        const Record c = reply.value("cursor", Record(""));
        cursor = c.is_string() && c.get<std::string>().size() <= 256 ? c.get<std::string>() : std::string();
    }
    invitations = Record::array();
    for (const Record& row : records::get_list(reply, "invitations")) {
        if (invitations.size() >= INVITATION_LIMIT) break;
        Record kept = clean_invitation(row);
        if (!kept.empty()) invitations.push_back(std::move(kept));
    }
    // The first cause found wins: the refusal, then the reason stored in the group, then the last
    // launch failure, which thus survives later polls.
    if (!ok) error = message(records::get_text(reply, "reason", "service"));
    else if (const std::string r = records::get_text(party, "reason"); !r.empty()) error = message(r);
    if (error.empty()) error = launch_failure_;
    if (ok && op.action == "invite") notice = txt("Invitation envoyée.", "Invitation sent.");
    if (records::get_bool(reply, "join_requested")) notice = txt("Demande envoyée au chef du groupe.", "Request sent to the group leader.");
    if ((ok && op.action == "invite") || records::get_bool(reply, "join_requested")) acknowledgement_age_ = 0;
    if (had_group && !has_group()) {
        launch_failure_.clear();
        launch_snapshots_.clear();
        release_race();
        if (op.action != "leave" && op.action != "dissolve")
            notice = txt("Tu ne fais plus partie du groupe.", "You are no longer in the group.");
    } else if (!old_leader.empty() && has_group() && old_leader != records::get_text(party, "leader")) {
        notice = txt("Le chef du groupe a changé.", "Group leader changed.");
    }
    // A group back from "queued" to "idle" has no search left, so the held race is released.
    // Requiring the hook keeps group_return() from running here when nothing was held.
    if (has_group() && old_phase == "queued" && records::get_text(party, "phase") == "idle" && race_release) {
        release_race();
        if (group_return) group_return();
    }
    // Foreground answers emit regardless, since `busy` has changed; background ones only when
    // visible data differs.
    if (!op.background || view_signature() != op.signature) changed.emit();
    // Deferred because `in_flight_` is still set here and acknowledge() would give up. The flag
    // folds several schedulings into one call, and the answer to a launch_ack does not trigger
    // another.
    if (op.action != "launch_ack" && tree() && !ack_scheduled_) {
        ack_scheduled_ = true;
        tree()->call_deferred(this, [this] {
            ack_scheduled_ = false;
            acknowledge();
        });
    }
    const Record l = launch();
    if (!l.empty()) {
        // Polls repeat the same launch, so party and generation form a key: "p:3" is announced
        // once, and "p:4" counts as a new launch.
        const std::string key = records::get_text(l, "party") + ":" + l.value("generation", Record(0)).dump();
        if (key != launched) {
            launched = key;
            if (error == launch_failure_) error.clear();
            launch_failure_.clear();
            release_race();
            launch_ready.emit(l);
        }
    }
}

// Sends this player's profile for a group launch being prepared, until one is accepted for that
// launch id. The guards simply return, since a later answer schedules another try.
void OnlineFriends::acknowledge() {
    if (!simple_group() || records::get_text(party, "phase") != "preparing" || in_flight_) return;
    const std::string id = records::get_text(party, "launch_id");
    if (id.empty() || id == acknowledged_) return;
    // The profile is frozen per launch id, so a retry sends the same one even if the selection
    // changed. Older ids are dropped first, which keeps a single entry.
    if (!launch_snapshots_.contains(id)) {
        launch_snapshots_.clear();
        launch_snapshots_[id] = race_profile(Record{{"mode", records::get_text(party, "mode")}});
    }
    command("launch_ack", Record{{"launch_id", id}, {"profile", launch_snapshots_[id]}},
            [this, alive = Handle<OnlineFriends>(this), id](Record r) {
                // Marked only on success; a failed acknowledgement is sent again after a later
                // answer.
                if (alive.get() && records::get_bool(r, "ok")) acknowledged_ = id;
            });
}

void OnlineFriends::replay() {
    if (is_leader() && !busy) command("search");
}

// has_group() turns false as soon as `departing` is set, so listeners see the group gone before
// the service answers. If the request fails, process() repeats it at the 5-second pace used
// without a group.
void OnlineFriends::leave_group() {
    if (!has_group()) return;
    departing = true;
    changed.emit();
    release_race();
    command("leave");
}

void OnlineFriends::cancel_group_launch(Done done) {
    if (!is_leader()) return;
    command("cancel", Record::object(), [this, alive = Handle<OnlineFriends>(this), done](Record r) {
        if (!alive.get()) return;
        if (records::get_bool(r, "ok") && records::get_text(party, "phase") == "idle") {
            release_race();
            if (group_return) group_return();
        }
        if (done) done(r);
    });
}

// Shows `reason` after refreshing the group. It is set in the callback because apply() clears
// `error` first, and group_return() is called even when the view failed.
void OnlineFriends::recover_group_launch(const std::string& reason) {
    release_race();
    command("view", Record::object(), [this, alive = Handle<OnlineFriends>(this), reason](Record) {
        if (!alive.get() || !tree()) return;
        // A newer launch failure replaces the one still shown; another error stays.
        if (error.empty() || error == launch_failure_) error = launch_failure_ = reason;
        changed.emit();
        if (group_return) group_return();
    });
}

void OnlineFriends::process(double delta) {
    if (!profile_id.empty() && profile_id != profiles::active()) clear_binding(false);
    // The acknowledgement of the player's own action has been read: it goes, while what others
    // did to the group (a new leader, a removal) stays until the next action.
    if (acknowledgement_age_ >= 0 && (acknowledgement_age_ += delta) >= ACKNOWLEDGEMENT_SECONDS) {
        // -1 stops the count. Comparing the text spares a notice that replaced the acknowledgement
        // meanwhile.
        acknowledgement_age_ = -1;
        if (notice == txt("Invitation envoyée.", "Invitation sent.") ||
            notice == txt("Demande envoyée au chef du groupe.", "Request sent to the group leader.")) {
            notice.clear();
            changed.emit();
        }
    }
    // The clock stands still during a request, so the interval runs from its end, not its start.
    if (!active || in_flight_ || !enabled()) return;
    poll_clock += delta;
    if (poll_clock < (has_group() ? 2.0 : 5.0)) return;
    poll_clock = 0;
    // A pending leave goes before polling. A full view is asked for while `showing` is set or no
    // current pilot is bound; otherwise a heartbeat is enough.
    if (departing) command("leave");
    else if (showing || profile_id.empty() || !pilot_is_current()) command("view");
    else command("heartbeat");
}

std::string OnlineFriends::message(const std::string& reason) {
    if (reason == "build_update_required" || reason == "arena_update_required") return online_requirement::notice();
    static const std::map<std::string, std::pair<const char*, const char*>> TABLE{
        {"rate_limited", {"Patiente un instant avant de réessayer.", "Wait a moment before trying again."}},
        {"blocked", {"Ce groupe contient un joueur bloqué.", "This group contains a blocked player."}},
        {"rules_required", {"Consulte et accepte les règles dans Mon compte.", "Review and accept the rules in My account."}},
        {"deletion_pending", {"Une demande de suppression est en cours.", "An account deletion request is pending."}},
        {"unavailable", {"Le service de groupes est indisponible. Réessaie.", "The group service is unavailable. Try again."}},
        {"service", {"Connexion au groupe interrompue. Réessaie.", "Group connection interrupted. Try again."}},
        {"friend_required", {"Cette invitation exige une amitié acceptée.", "An accepted friendship is required."}},
        {"group_unavailable", {"Ce groupe n’est plus disponible.", "This group is no longer available."}},
        {"group_full", {"Ce groupe compte déjà six pilotes.", "This group already has six pilots."}},
        {"already_grouped", {"Ce pilote est déjà dans un groupe.", "This pilot is already in a group."}},
        {"not_ready", {"Un pilote ne répond pas. Réessaie dans un instant.", "A driver is not responding. Try again shortly."}},
        {"group_update_required",
         {"Ce groupe utilise l’ancien fonctionnement. Quitte-le puis recrée-le avec des pilotes à jour.",
          "This group uses the previous flow. Leave it and create a new group with updated drivers."}},
        {"stale_request", {"Cette demande a expiré. Actualise le groupe.", "This request expired. Refresh the group."}},
        {"mode_capacity", {"Ce mode ne peut pas accueillir tout le groupe.", "This mode cannot fit the whole group."}},
        {"organizer_required",
         {"L’organisateur choisit les réglages et lance le groupe.", "The organizer selects settings and starts the group."}},
        {"search_in_progress",
         {"Une recherche est en cours. Annule-la pour modifier le groupe.", "A search is running. Cancel it to change the group."}},
        {"member_unavailable",
         {"Un pilote est indisponible. La recherche du groupe a été annulée.", "A pilot is unavailable. The group search was cancelled."}},
        {"member_left", {"Un pilote a quitté le groupe. Recherche annulée.", "A pilot left the group. Search cancelled."}},
        {"member_changed", {"Le groupe a changé pendant le lancement. Réessaie.", "The group changed during launch. Try again."}},
        {"account_busy", {"Un compte est déjà engagé dans une autre partie.", "An account is already in another game."}},
        {"vehicle_locked",
         {"Un véhicule sélectionné est indisponible pour cette partie.", "A selected vehicle is unavailable for this game."}},
        {"mode_unavailable", {"Ce mode est indisponible sur le service.", "This mode is unavailable on the service."}},
        {"worker_lost",
         {"Le serveur de course est indisponible. Le groupe est conservé.", "The race server is unavailable. Your group is preserved."}},
        {"capacity", {"Le service est occupé. Réessaie dans un instant.", "The service is busy. Try again shortly."}}};
    auto it = TABLE.find(reason);
    // The "service" row must stay in the table, as `it` is dereferenced below without another
    // check.
    if (it == TABLE.end()) it = TABLE.find("service");
    return txt(it->second.first, it->second.second);
}

}  // namespace velkstra::game
