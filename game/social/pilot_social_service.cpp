/*
 * Carries one friend action at a time through a chain of callbacks: command, after_auth,
 * after_probe, after_sync, then answered, which stores the checked answer and reports it. An Op
 * travels along the chain holding what was true at the start, and each callback compares it with
 * the present before going on. A step that cannot continue ends in fail, when the action itself
 * went wrong, or in stale, when the pilot or account moved on. Process adds periodic refreshes
 * that share the same lists and counters but give way to a player's command.
 */
#include "game/social/pilot_social_service.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/translation.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_service.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/core/text.hpp"
#include "game/online/modes.hpp"
#include "game/progression/profiles.hpp"
#include "game/room/pilot_identity.hpp"
#include "game/room/room_schema.hpp"
#include "game/social/root_service.hpp"

namespace velkstra::game {

namespace {

constexpr const char* PENDING_META = "qz_pilot_social_pending";
constexpr std::size_t NAME_LIMIT = 18;

const std::set<std::string> ACTIONS{"view", "lookup", "search", "request", "accept", "decline",
                                    "cancel", "remove", "compare", "block", "unblock"};
// A success with one of these empties the search result, because the relations shown in it were
// read before the action.
const std::set<std::string> RELATION_ACTIONS{"request", "accept", "decline", "cancel", "remove", "block", "unblock"};
// Failures about the request itself: the lists shown stay valid.
const std::set<std::string> KEEPS_FRESH{"invalid_code", "invalid_query", "search_unavailable", "not_found", "self",
                                        "friend_required", "blocked", "limit", "rate_limited", "conflict"};
const std::set<std::string> RELATIONS{"none", "accepted", "incoming", "outgoing"};

Record failure(const std::string& reason) { return Record{{"ok", false}, {"reason", reason}}; }

// Picks the language at the moment of the call, so a sentence already stored in message stays in
// the language it was made in.
std::string txt(std::string_view fr, std::string_view en) { return std::string(translation::english() ? en : fr); }

// True for an empty text, so callers check the length as well.
bool all_of_set(std::string_view text, std::string_view allowed) {
    return std::all_of(text.begin(), text.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

// A received pilot row: a valid cloud pilot other than `own`, with a text name.
bool valid_row(const Record& row, const std::string& own) {
    // The object test comes first because the lookups below need an object. A missing pilot or
    // name reads as null and fails the string test, so callers may take both as strings
    // afterwards.
    if (!row.is_object()) return false;
    const Record pilot = row.value("pilot", Record());
    if (!pilot.is_string() || !PilotSocialService::valid_pilot(pilot.get<std::string>()) || pilot == Record(own))
        return false;
    return row.value("name", Record()).is_string();
}

// The row as shown: its name cut and cleaned, a catalogue avatar, presence only when truly true.
Record stored_row(const Record& row) {
    // The avatar goes through pilot_identity alone, with helmet standing in when the row has none.
    // The row must have passed valid_row already, since pilot and name are read below without a
    // test.
    const Record identity = pilot_identity::clean(Record{{"avatar", row.value("avatar", Record("helmet"))}});
    return Record{{"pilot", row["pilot"]},
                  {"name", room_schema::clean_text(row["name"].get<std::string>(), NAME_LIMIT)},
                  {"avatar", identity.value("avatar", Record("helmet"))},
                  {"online", row.value("online", Record()) == Record(true)}};
}

// At most `limit` valid rows, no pilot twice; `relation` required when asked.
bool valid_rows(const Record& list, std::size_t limit, const std::string& own, bool relation, bool encounter) {
    // A null or missing list is refused here as well as one over the limit; an empty array passes.
    // The size test comes before the loop, which bounds the work done on a long list.
    if (!list.is_array() || list.size() > limit) return false;
    std::set<std::string> seen;
    for (const Record& row : list) {
        if (!valid_row(row, own)) return false;
        // insert reports false for a pilot already seen, so one duplicate refuses the whole list.
        // valid_row has just proved that pilot is a string.
        if (!seen.insert(row["pilot"].get<std::string>()).second) return false;
        if (relation) {
            const Record r = row.value("relation", Record());
            if (!r.is_string() || !RELATIONS.contains(r.get<std::string>())) return false;
        }
        if (encounter) {
            const Record at = row.value("at", Record());
            // The time must be a finite number from zero up; a missing one reads as null and is
            // refused.
            if (!at.is_number() || !std::isfinite(at.get<double>()) || at.get<double>() < 0) return false;
        }
    }
    return true;
}

// Works on rows that valid_rows has accepted. Ask for relation only when it was also required
// there, because it is copied without a test.
Record stored_rows(const Record& list, bool relation) {
    Record out = Record::array();
    for (const Record& row : list) {
        Record r = stored_row(row);
        if (relation) r["relation"] = row["relation"];
        if (row.contains("at")) r["at"] = row["at"];
        out.push_back(std::move(r));
    }
    return out;
}

bool contains_pilot(const Record& list, const Record& pilot) {
    return std::any_of(list.begin(), list.end(), [&](const Record& r) { return r.value("pilot", Record()) == pilot; });
}

// What `pilot` is to the pilot shown, by the lists it stands in.
const char* relation_to(const Record& pilot, const Record& friend_rows, const Record& incoming, const Record& outgoing) {
    // The first match wins, so a pilot standing in both the friends and the incoming list counts
    // as accepted.
    return contains_pilot(friend_rows, pilot) ? "accepted"
           : contains_pilot(incoming, pilot)  ? "incoming"
           : contains_pilot(outgoing, pilot)  ? "outgoing"
                                              : "none";
}

}  // namespace

// One action in flight, shared by the callbacks of its chain. The fields are filled as the chain
// advances: the local profile and number in command, the owner and generation in after_auth, the
// pilot in after_sync.
struct PilotSocialService::Op {
    std::string action;
    Record extra;
    std::string local;
    // The account before authentication, empty when signed out; owner is the account after it.
    // When both are set they must be equal, or the action is stale.
    std::string previous_owner;
    std::string owner;
    std::string pilot;
    std::string target;
    std::string pending;  // the "progression_pending" sentence, kept for the success message
    // The value of operation_ taken by this action. A later command or a full clearing raises the
    // counter, which makes this action out of date.
    std::int64_t number = 0;
    std::int64_t generation = 0;
};

PilotSocialService::PilotSocialService() {
    set_process(true);
    set_process_mode(ProcessMode::Always);
}

// The id is still -1 when the node never became ready. After a normal exit from the tree this
// repeats the call made in exit_tree with the same id.
PilotSocialService::~PilotSocialService() { unwatch_age_access(age_watch_); }

PilotSocialService* PilotSocialService::shared(SceneTree& tree) { return shared_root_service<PilotSocialService>(tree, PENDING_META); }

void PilotSocialService::ready() {
    root_service_entered(*this, PENDING_META);
    age_watch_ = watch_age_access(*this);
    // An account service set before ready is kept; otherwise the node adds one of its own.
    if (!account) account = add(std::make_unique<AccountService>());
    account->session_changed.connect(this, [this] { account_changed(); });
    bound_account_ = uid();
    // Set before the waiting commands are run, because command puts itself back in the queue while
    // this is false.
    started_ = true;
    run_waiting_start(waiting_start_);
}

void PilotSocialService::exit_tree() { unwatch_age_access(age_watch_); }

std::int64_t PilotSocialService::now_ms() const {
    // Due times are compared with this clock and no other, so a test that sets clock_ms controls
    // every wait.
    return clock_ms ? clock_ms() : static_cast<std::int64_t>(clock::monotonic_msec());
}

void PilotSocialService::start_background(AccountService* source) {
    // May be called before ready, as background_step waits for started_. A null source leaves an
    // earlier one in place.
    background_on_ = true;
    if (source) source_ = Handle<AccountService>(source);
}

std::string PilotSocialService::uid() const {
    return account && account->session ? account->session->user_id : std::string();
}

bool PilotSocialService::enabled() const {
    // Exact comparisons: a missing field reads as null, and a version other than 1 or another
    // graph name counts as disabled. Empty capabilities therefore mean disabled, which makes the
    // next command probe the server.
    return capabilities.value("enabled", Record()) == Record(true) && capabilities.value("version", Record()) == Record(1) &&
           capabilities.value("graph", Record()) == Record("pilot-v1");
}

bool PilotSocialService::recent_available() const {
    return capabilities.value("recent_players", Record()) == Record(true);
}

bool PilotSocialService::valid_code(std::string_view text) {
    // 23 characters are the 3 of the prefix and 20 upper-case hexadecimal digits. Lower case is
    // refused here, so after_sync raises typed codes to upper case first.
    return text.size() == 23 && text.substr(0, 3) == "QZ-" && all_of_set(text.substr(3), "0123456789ABCDEF");
}

bool PilotSocialService::valid_pilot(std::string_view text) {
    // 34 characters are the 2 of the prefix and 32 lower-case hexadecimal digits; upper case is
    // refused.
    return text.size() == 34 && text.substr(0, 2) == "p_" && all_of_set(text.substr(2), "0123456789abcdef");
}

int PilotSocialService::notification_count() const {
    // The profile test hides the count as soon as another pilot is selected, even before process
    // has cleared the inbox of the former one.
    if (!access_gate().allows("social") || profile_id != profiles::active() || uid().empty()) return 0;
    return inbox.count();
}

std::string PilotSocialService::notification_tab() const {
    return notification_count() > 0 && inbox.unread_requests() ? "requests" : "friends";
}

void PilotSocialService::mark_notifications_read(const std::string& tab) {
    if (notification_count() <= 0) return;
    // Tabs other than these two map to an empty kind and mark nothing. Listeners are told only
    // when the inbox reports a change.
    const std::string kind = tab == "requests" ? "request" : tab == "friends" ? "accepted" : "";
    if (!kind.empty() && inbox.mark_read(kind)) changed.emit();
}

void PilotSocialService::age_access_changed() {
    // Dropping the capabilities makes the next command ask the server again, and the clearing ends
    // any action under way.
    capabilities = Record::object();
    clear_binding(false);
}

// Meaningful only once after_auth has filled the owner and generation. The generation catches a
// switch from pilot A to B and back to A: the names match again, but the clearing in between
// raised the number.
bool PilotSocialService::binding_holds(const Op& op) const {
    return access_gate().allows("social") && profiles::active() == op.local && uid() == op.owner &&
           generation == op.generation && operation_ == op.number;
}

// Forgets all that belongs to the bound pilot and tells listeners. The raised counters make
// answers still on their way count as old. With initial true the running command keeps its number
// and busy state, because it is the one that signed the player in. Capabilities are left alone;
// callers that need them gone empty them first.
void PilotSocialService::clear_binding(bool initial) {
    ++background_epoch_;
    background_binding_.clear();
    // Zero is already past, so the next background step may refresh at once instead of waiting out
    // the former delay.
    background_due = 0;
    background_delay = FIRST_BACKOFF_MS;
    background_running_ = false;
    inbox.clear();
    ++generation;
    if (!initial) {
        ++operation_;
        initial_operation_ = 0;
        busy = false;
    }
    fresh = false;
    profile_id.clear();
    pilot_id.clear();
    own_code.clear();
    friends.clear();
    friend_rows = Record::array();
    incoming = Record::array();
    outgoing = Record::array();
    blocked = Record::array();
    recent = Record::array();
    search_result = Record::object();
    message.clear();
    changed.emit();
}

void PilotSocialService::account_changed() {
    const std::string now = uid();
    if (now == bound_account_) return;
    // Signing in from no account during the command that asked for it is expected: going from an
    // empty id to a first one must not cancel that command. Another change of account, or a
    // sign-in outside such a command, cancels what is running.
    const bool initial = bound_account_.empty() && !now.empty() && busy && operation_ == initial_operation_;
    bound_account_ = now;
    capabilities = Record::object();
    clear_binding(initial);
}

// Gives the sentence for a reason code. Codes without their own case, such as sync, contract and
// service, get the last sentence about an interrupted connection.
std::string PilotSocialService::error_text(const std::string& r) {
    if (r == "name_taken")
        return txt("Ce nom est déjà utilisé en ligne. Renomme le pilote dans Mes pilotes pour accéder aux amis.",
                   "This name is already used online. Rename the driver in My drivers to access friends.");
    if (r == "name_reserved" || r == "name_invalid")
        return txt("Ce nom n’est pas accepté en ligne. Renomme le pilote dans Mes pilotes.",
                   "This name is not accepted online. Rename the driver in My drivers.");
    if (r == "pilot_owned")
        return txt("Ce pilote appartient à un autre compte. Reconnecte son propriétaire.",
                   "This driver belongs to another account. Reconnect its owner.");
    if (r == "progression_pending")
        return txt("Tes amis sont accessibles. La progression de ce pilote reste à synchroniser ; les deux copies sont conservées.",
                   "Your friends are available. This driver's progression still needs syncing; both copies are preserved.");
    if (r == "progression_conflict")
        return txt("La progression de ce pilote n’a pas pu être synchronisée. Les deux copies sont conservées. Réessaie la recherche.",
                   "This driver's progression could not be synced. Both copies are preserved. Retry the search.");
    if (r == "invalid_query")
        return txt("Saisis entre 2 et 18 caractères du nom du pilote.", "Enter 2 to 18 characters of the driver's name.");
    if (r == "search_unavailable")
        return txt("La recherche par nom est indisponible sur le serveur. Tes amis restent accessibles.",
                   "Name search is unavailable on the server. Your friends remain accessible.");
    if (r == "invalid_code")
        return txt("Renseigne le code pilote complet, commençant par QZ-.", "Enter the complete driver code starting with QZ-.");
    if (r == "not_found") return txt("Pilote introuvable. Relance la recherche.", "Driver not found. Search again.");
    if (r == "self") return txt("Ce code correspond au pilote sélectionné.", "This code belongs to your selected driver.");
    if (r == "friend_required")
        return txt("Une amitié acceptée entre ces deux pilotes est nécessaire.",
                   "An accepted friendship between these two drivers is required.");
    if (r == "blocked")
        return txt("Cette action n’est pas autorisée entre ces joueurs.", "This action is not allowed between these players.");
    if (r == "limit" || r == "rate_limited")
        return txt("Limite atteinte. Retire une demande ou un ami, puis réessaie.",
                   "Limit reached. Remove a request or friend and try again.");
    if (r == "conflict")
        return txt("La liste a changé. Actualise-la avant de réessayer.", "The list changed. Refresh it before trying again.");
    if (r == "auth" || r == "account" || r == "account_changed")
        return txt("Reconnecte le compte propriétaire de ce pilote.", "Reconnect the account that owns this driver.");
    if (r == "profile_changed")
        return txt("Le pilote a changé. Actualise sa liste d’amis.", "The driver changed. Refresh their friend list.");
    if (r == "rules_required")
        return txt("Accepte les règles dans Mon compte avant de gérer tes amis.",
                   "Accept the rules in My account before managing friends.");
    if (r == "deletion_pending")
        return txt("Une demande de suppression du compte est en cours.", "An account deletion request is pending.");
    if (r == "unavailable")
        return txt("Le service amis est indisponible. Tu peux continuer à jouer et consulter tes statistiques.",
                   "The friends service is unavailable. You can keep playing and view your statistics.");
    if (r == "names_unavailable") return records::get_text(pilot_cloud_sync::automatic_name_error(), "message");
    return txt("Connexion aux amis interrompue. Réessaie.", "Connection to friends interrupted. Try again.");
}

void PilotSocialService::fail(const Op&, const std::string& reason, const Done& done) {
    // Busy is released and the listeners told before done runs, so the callback can start another
    // command straight away. It receives the reason code, while message holds the sentence to
    // show.
    busy = false;
    if (!KEEPS_FRESH.contains(reason)) fresh = false;
    message = error_text(reason);
    changed.emit();
    if (done) done(failure(reason));
}

void PilotSocialService::stale(const Op& op, const Done& done) {
    // Clears only when this action is still the latest. If the counter has moved, a newer command
    // or a clearing has taken over, and clearing now would destroy its state; the caller is still
    // answered.
    if (op.number == operation_) clear_binding(false);
    if (done) done(failure("profile_changed"));
}

// Refusals before the query check, such as busy or invalid_action, go to done alone and leave
// message and the lists untouched, so they cannot disturb an action already running.
void PilotSocialService::command(const std::string& action, Record extra, Done done) {
    if (!access_gate().allows("social")) {
        if (done) done(failure("age_restricted"));
        return;
    }
    if (!started_) {
        if (!tree()) {
            if (done) done(failure("unavailable"));
            return;
        }
        // The action, its fields and done are copied into the queue, and the whole command runs
        // again after ready, with every check made at that time.
        waiting_start_.push_back([this, action, extra, done] { command(action, extra, done); });
        return;
    }
    if (busy) {
        if (done) done(failure("busy"));
        return;
    }
    if (!ACTIONS.contains(action)) {
        if (done) done(failure("invalid_action"));
        return;
    }
    if (!extra.is_object()) extra = Record::object();
    auto op = std::make_shared<Op>();
    op->action = action;
    if (action == "search") {
        // Emptied before the query is checked, so a refused query does not leave the former
        // results on show.
        search_result = Record::object();
        const std::string query = text::trim_control(records::get_text(extra, "query"));
        // The length is counted in decoded characters, not bytes: a two-letter name with an accent
        // passes even though it takes three bytes in UTF-8.
        const auto points = text::decode(query);
        const bool control = std::any_of(points.begin(), points.end(), [](char32_t c) { return c < 32 || c == 127; });
        if (points.size() < 2 || points.size() > 18 || control) {
            fail(*op, "invalid_query", done);
            return;
        }
        // The trimmed query is the one sent and kept, since check_answer requires the server to
        // echo exactly this text.
        extra["query"] = query;
    }
    op->extra = extra;
    op->target = records::get_text(extra, "target");
    op->local = profiles::active();
    // Must come before busy is set and the number is taken: the clearing resets busy and raises
    // operation_, which would make this very action stale.
    if (!profile_id.empty() && profile_id != op->local) clear_binding(false);
    op->previous_owner = uid();
    busy = true;
    message.clear();
    if (action == "search") search_result = Record::object();
    changed.emit();
    op->number = ++operation_;
    // Marks the command as one that may sign the player in, for account_changed to recognise. It
    // is set before authenticate because the session can change during that call.
    initial_operation_ = op->previous_owner.empty() && bound_account_.empty() ? op->number : 0;
    // The handle tells whether the node still exists when the answer comes; the callback touches
    // no member before testing it.
    account->authenticate([this, alive = Handle<PilotSocialService>(this), op, done](bool ok) {
        if (!alive.get()) return;
        after_auth(op, ok, done);
    });
}

void PilotSocialService::after_auth(std::shared_ptr<Op> op, bool authenticated, Done done) {
    // Tested before initial_operation_ is reset, because that mark may by now belong to a newer
    // command.
    if (operation_ != op->number) return stale(*op, done);
    initial_operation_ = 0;
    // An empty former owner accepts whichever account has just signed in; a known one must still
    // be the same.
    if (profiles::active() != op->local || (!op->previous_owner.empty() && uid() != op->previous_owner))
        return stale(*op, done);
    if (!authenticated || uid().empty()) return fail(*op, "auth", done);
    op->owner = uid();
    // Read now rather than in command, because a first sign-in has raised the generation in
    // between and the older value would fail every later check.
    op->generation = generation;
    // A view asks for the capabilities each time, so a server change is noticed; other actions
    // reuse the known ones while they say enabled.
    if (!enabled() || op->action == "view") {
        Record probe{{"action", "capabilities"},
                     {"build", std::string(modes::BUILD)},
                     {"client_features", Record::array({"party_shared_session_v1", "pilot_social_v1"})},
                     {"social_version", 1}};
        account->call_rpc("qz_online", probe, [this, alive = Handle<PilotSocialService>(this), op, done](Record reply) {
            if (!alive.get()) return;
            if (!binding_holds(*op)) return stale(*op, done);
            const Record value = records::get_record(reply, "value");
            const Record social = value.value("social", Record());
            // An answer without a social object leaves empty capabilities, which enabled reads as
            // no, and the action ends as unavailable.
            capabilities = social.is_object() ? social : Record::object();
            if (!records::get_bool(reply, "ok") || !enabled()) return fail(*op, "unavailable", done);
            after_probe(op, done);
        });
        return;
    }
    after_probe(op, done);
}

void PilotSocialService::after_probe(std::shared_ptr<Op> op, Done done) {
    if (op->action == "search" && capabilities.value("name_search", Record()) != Record(true))
        return fail(*op, "search_unavailable", done);
    // The pilot is synchronised when none is bound to this profile, and on every view through the
    // full chain. Otherwise the known pilot id is used directly.
    if (pilot_id.empty() || profile_id != op->local || op->action == "view") {
        pilot_cloud_sync::sync(*account, op->local, [this, alive = Handle<PilotSocialService>(this), op, done](Record result) {
            if (!alive.get()) return;
            if (!binding_holds(*op)) return stale(*op, done);
            const std::string pilot = records::get_text(result, "pilot");
            if (!records::get_bool(result, "ok")) {
                const std::string reason = records::get_text(result, "reason");
                // A progression conflict does not stop friend actions when the answer confirms the
                // identity and names a valid pilot. The action goes on and keeps a sentence about
                // the pending progression.
                if (reason == "conflict" && records::get_bool(result, "identity_verified") && valid_pilot(pilot)) {
                    op->pending = error_text("progression_pending");
                } else {
                    // The conflict is renamed because a plain conflict means that the friend list
                    // changed: it would show the wrong sentence and leave the lists marked fresh.
                    // An empty reason becomes sync.
                    return fail(*op, reason == "conflict" ? "progression_conflict" : reason.empty() ? "sync" : reason, done);
                }
            }
            // A deleted pilot's answer carries no pilot: nothing to speak for.
            if (!valid_pilot(pilot)) return fail(*op, "sync", done);
            // Both ids are set together, only after the pilot has proved valid, so a bound profile
            // has a usable pilot id.
            profile_id = op->local;
            pilot_id = pilot;
            after_sync(op, done);
        });
        return;
    }
    after_sync(op, done);
}

void PilotSocialService::after_sync(std::shared_ptr<Op> op, Done done) {
    Record payload = op->extra;
    // Written after the caller's fields are copied, so an action or pilot among them is replaced
    // by the real ones.
    payload["action"] = op->action;
    payload["pilot"] = pilot_id;
    if (payload.contains("code")) {
        std::string code = text::trim_control(records::get_text(payload, "code"));
        std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (!valid_code(code)) return fail(*op, "invalid_code", done);
        payload["code"] = code;
        // Kept in this cleaned form because a lookup shows it as the query of its result: qz-
        // typed in lower case appears as QZ-.
        op->extra["code"] = code;
    }
    // A target that is present but malformed ends as not_found without a call to the server.
    if (payload.contains("target") && !valid_pilot(records::get_text(payload, "target")))
        return fail(*op, "not_found", done);
    // Remembered so that the answer is refused if another pilot id has been bound by the time it
    // arrives.
    op->pilot = pilot_id;
    account->call_rpc("qz_pilot_social", payload, [this, alive = Handle<PilotSocialService>(this), op, done](Record reply) {
        if (!alive.get()) return;
        if (!binding_holds(*op) || pilot_id != op->pilot) return stale(*op, done);
        answered(op, reply, done);
    });
}

// Returns an empty text when the answer may be used and contract otherwise. It changes nothing, so
// a refused answer leaves the stored lists as they were.
std::string PilotSocialService::check_answer(const Op& op, const Record& value) const {
    if (value.value("version", Record()) != Record(1) || value.value("graph", Record()) != Record("pilot-v1") ||
        value.value("pilot", Record()) != Record(op.pilot))
        return "contract";
    // An answer to another action that carries friends is checked as a whole view too, because
    // answered will store it as one.
    if ((op.action == "view" || value.contains("friends")) && !valid_view(value)) return "contract";
    if (op.action == "lookup" || op.action == "compare")
        if (!valid_row(value.value("target", Record()), op.pilot)) return "contract";
    if (op.action == "search") {
        // The echoed query must equal the one sent. At most 20 results are taken, each with a
        // relation, and the pilot itself may not be among them.
        if (value.value("query", Record()) != op.extra.value("query", Record()) || !value.value("more", Record()).is_boolean() ||
            !valid_rows(value.value("results", Record()), RECENT_LIMIT, op.pilot, true, false))
            return "contract";
    }
    if (op.action == "compare") {
        const Record statistics = value.value("statistics", Record());
        const Record own = value.value("own_statistics", Record());
        // The target can be indexed because valid_row has accepted it just above. Each statistics
        // block must name its own pilot, so blocks that arrive swapped are refused.
        if (value["target"]["pilot"] != Record(op.target) || !statistics.is_object() || !own.is_object() ||
            statistics.value("pilot_id", Record()) != Record(op.target) || own.value("pilot_id", Record()) != Record(op.pilot))
            return "contract";
    }
    return {};
}

bool PilotSocialService::valid_view(const Record& view) const {
    const Record code = view.value("code", Record());
    if (!code.is_string() || !valid_code(code.get<std::string>())) return false;
    const Record profile = view.value("profile", Record());
    if (!profile.is_object() || profile.value("pilot", Record()) != Record(pilot_id)) return false;
    // Recent players are required only when the capabilities announce them; apply_view follows the
    // same test when it stores them.
    if (recent_available() && !valid_rows(view.value("recent", Record()), RECENT_LIMIT, pilot_id, true, true)) return false;
    // Each list must be present, with up to 200 rows. A missing one reads as null and refuses the
    // view, so apply_view can index all four.
    for (const char* key : {"friends", "incoming", "outgoing", "blocked"})
        if (!valid_rows(view.value(key, Record()), LIST_LIMIT, pilot_id, false, false)) return false;
    return true;
}

void PilotSocialService::answered(std::shared_ptr<Op> op, const Record& reply, Done done) {
    const Record value = records::get_record(reply, "value");
    if (!records::get_bool(reply, "ok") || value.value("ok", Record()) != Record(true)) {
        std::string reason = records::get_text(value, "reason");
        // The reason given by the social service comes before that of the call around it; service
        // is the last resort.
        if (reason.empty()) reason = records::get_text(reply, "reason");
        if (reason.empty()) reason = "service";
        return fail(*op, reason, done);
    }
    if (const std::string broken = check_answer(*op, value); !broken.empty()) return fail(*op, broken, done);
    busy = false;
    fresh = true;
    // The pending sentence stays for view, lookup, search and compare. Relation actions replace it
    // below with their own success text.
    message = op->pending;
    if (RELATION_ACTIONS.contains(op->action)) search_result = Record::object();
    // Applied before the result of a lookup or search is built, so relations and blocked pilots
    // are read from the newest lists.
    if (op->action == "view" || value.contains("friends")) apply_view(value, op->action, op->target);
    if (op->action == "lookup") {
        Record row = stored_row(value["target"]);
        row["relation"] = relation_to(row["pilot"], friend_rows, incoming, outgoing);
        search_result = Record{{"query", op->extra.value("code", Record(""))}, {"results", Record::array()}, {"more", false}};
        // A blocked pilot gives a result with no rows rather than a failure.
        if (!contains_pilot(blocked, row["pilot"])) search_result["results"].push_back(std::move(row));
    }
    if (op->action == "search") {
        search_result = Record{{"query", value["query"]}, {"results", stored_rows(value["results"], true)}, {"more", value["more"]}};
        // Pilots blocked since stay out of the results.
        auto& results = search_result["results"];
        Record kept = Record::array();
        for (const Record& r : results)
            if (!contains_pilot(blocked, r["pilot"])) kept.push_back(r);
        results = kept;
    }
    static const std::map<std::string, std::pair<const char*, const char*>> DONE_TEXT{
        {"request", {"Demande d’amitié envoyée.", "Friend request sent."}},
        {"accept", {"Amitié acceptée.", "Friend request accepted."}},
        {"decline", {"Demande refusée.", "Friend request declined."}},
        {"cancel", {"Demande annulée.", "Friend request cancelled."}},
        {"remove", {"Ami retiré de ce pilote.", "Friend removed from this driver."}},
        {"block", {"Pilote bloqué pour ce profil.", "Driver blocked for this profile."}},
        {"unblock", {"Pilote débloqué.", "Driver unblocked."}}};
    if (auto it = DONE_TEXT.find(op->action); it != DONE_TEXT.end()) message = txt(it->second.first, it->second.second);
    changed.emit();
    // The caller receives the server's answer as it came, not the stored rows. For compare this is
    // the only way the statistics are handed on.
    if (done) done(value);
}

// Expects a view that check_answer has accepted, and replaces the lists together. The inbox is
// bound to the account and pilot before it observes, and learns which action caused the view.
void PilotSocialService::apply_view(const Record& view, const std::string& action, const std::string& target) {
    inbox.bind(uid(), pilot_id);
    inbox.observe(view, action, target);
    friend_rows = stored_rows(view["friends"], false);
    incoming = stored_rows(view["incoming"], false);
    outgoing = stored_rows(view["outgoing"], false);
    blocked = stored_rows(view["blocked"], false);
    recent = recent_available() ? stored_rows(view["recent"], true) : Record::array();
    own_code = view["code"].get<std::string>();
    friends.clear();
    for (const Record& r : friend_rows) friends.push_back(r["pilot"].get<std::string>());
    // Records which account and profile the lists belong to, which lets background_step choose its
    // short path. Any applied view, a player's included, also resets the backoff and puts off the
    // next refresh by 15 seconds.
    background_binding_ = uid() + ":" + profiles::active();
    background_delay = FIRST_BACKOFF_MS;
    background_due = now_ms() + REFRESH_MS;
    // Results on show are kept across a refresh but brought up to date: a pilot who accepted
    // meanwhile turns from outgoing to accepted, and a blocked one drops out.
    if (search_result.is_object() && search_result.contains("results")) {
        Record kept = Record::array();
        for (Record r : search_result["results"]) {
            if (contains_pilot(blocked, r["pilot"])) continue;
            r["relation"] = relation_to(r["pilot"], friend_rows, incoming, outgoing);
            kept.push_back(std::move(r));
        }
        search_result["results"] = kept;
    }
}

void PilotSocialService::process(double) {
    // The selected profile is compared on each step, and the clearing comes first so that the
    // refresh below cannot run for the former pilot.
    if (!profile_id.empty() && profile_id != profiles::active()) clear_binding(false);
    background_step();
}

void PilotSocialService::background_step() {
    if (!background_on_ || busy || background_running_ || !started_ || !access_gate().allows("social") || uid().empty())
        return;
    const std::int64_t now = now_ms();
    if (now < background_due) return;
    // An id of zero means that no source was given and nothing has to be waited for. With a
    // source, the refresh waits while it is syncing pilots, and does not run once the source is
    // gone.
    if (source_.id().value != 0) {
        AccountService* source = source_.get();
        if (!source || source->syncing_pilots) return;
        // A Google account's own pilots come back first: never bind a placeholder before.
        if (source->google_linked && source->pilot_roster_ready != uid()) return;
    }
    background_running_ = true;
    const std::int64_t epoch = background_epoch_;
    // Set before the call, so a refresh that is later superseded still leaves a normal wait
    // instead of being retried on the next step.
    background_due = now + REFRESH_MS;
    auto finish = [this, epoch](bool ok) {
        // A clearing has already reset the running flag, and a newer refresh may have set it
        // again, so an older one must not touch it.
        if (epoch != background_epoch_) return;
        background_running_ = false;
        const std::int64_t at = now_ms();
        if (ok) {
            background_delay = FIRST_BACKOFF_MS;
            background_due = at + REFRESH_MS;
        } else {
            // The present delay is used before it is doubled: failures in a row wait 2, 4, 8, 16,
            // 32 and then 60 seconds, as 64 is cut to the maximum.
            background_due = at + background_delay;
            background_delay = std::min(background_delay * 2, MAX_BACKOFF_MS);
        }
    };
    // The short path: lists known to be current for this account and profile are reread with one
    // call, without authentication, probe or sync, and without touching busy or message.
    if (fresh && background_binding_ == uid() + ":" + profiles::active()) {
        auto op = std::make_shared<Op>();
        op->local = profile_id;
        op->owner = uid();
        op->pilot = pilot_id;
        op->generation = generation;
        // Takes the current number without raising it, so a command started meanwhile raises the
        // counter and this answer is dropped in its favour.
        op->number = operation_;
        op->action = "view";
        account->call_rpc("qz_pilot_social", Record{{"action", "view"}, {"pilot", pilot_id}},
                          [this, alive = Handle<PilotSocialService>(this), op, epoch, finish](Record reply) {
                              if (!alive.get() || epoch != background_epoch_) return;
                              if (!binding_holds(*op) || pilot_id != op->pilot || busy) {
                                  background_running_ = false;  // superseded: nothing more changes
                                  return;
                              }
                              const Record value = records::get_record(reply, "value");
                              if (!records::get_bool(reply, "ok") || value.value("ok", Record()) != Record(true) ||
                                  !check_answer(*op, value).empty())
                                  return finish(false);
                              apply_view(value, "view", "");
                              changed.emit();
                              finish(true);
                          });
        return;
    }
    // The lists are not current, so the full view command runs with sign-in, probe and sync. Its
    // result sets the next wait through finish.
    load_friends([finish](Record r) { finish(records::get_bool(r, "ok")); });
}

}  // namespace velkstra::game
