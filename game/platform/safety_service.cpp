/*
 * Wraps each safety request in one shared path: `command` checks access, takes the `busy` flag,
 * calls the account's RPC and hands the reply to a callback that updates `data`, `blocked`,
 * `recent`, `token` or `message`. Every change is announced through `changed`, so a listener
 * redraws from the public fields instead of receiving values. `setup` has to run first, because
 * without an account `command` refuses with "auth". The account's uid and the `generation` counter
 * tie a reply to the session that asked for it.
 */
#include "game/platform/safety_service.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/core/translation.hpp"
#include "engine/os/url_opener.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_service.hpp"
#include "game/core/text.hpp"
#include "game/services/privacy_request.hpp"
#include "game/services/update_channel.hpp"
#include "game/social/online_friends.hpp"

namespace velkstra::game {

namespace {

// The opener is a static inside a function, so it is created on first use and returned by
// reference; that is how `set_browser` replaces it for later calls of `open_policy`.
std::function<bool(const std::string&)>& browser() {
    static std::function<bool(const std::string&)> open = url_opener::open;
    return open;
}

// A name as shown: control characters removed, cut to `limit` characters.
std::string clean_name(const std::string& value, std::size_t limit) {
    // The limit counts decoded code points, not bytes, so an accented letter is never cut in half.
    // Dropped characters do not use up the limit: with a limit of 18, two control characters
    // followed by 20 letters keep the first 18 letters.
    std::vector<char32_t> kept;
    for (const char32_t c : text::decode(value))
        if (c >= 32 && !(c >= 127 && c < 160) && kept.size() < limit) kept.push_back(c);
    return text::trim_control(text::encode(kept));
}

Record failure(const std::string& reason) { return Record{{"ok", false}, {"reason", reason}}; }

// The type is tested before `get_ref`, which needs a string. The size is that of the stored
// string, so 128 counts bytes.
bool short_id(const Record& value) {
    return value.is_string() && !value.get_ref<const std::string&>().empty() && value.get_ref<const std::string&>().size() <= 128;
}

// The limit applies to kept rows, not to rows read. With a limit of 20 and three unusable rows
// among the first 23, the loop reads all 23 and keeps 20.
Record clean_list(const Record& list, std::size_t limit, bool recent) {
    Record out = Record::array();
    for (const Record& row : list) {
        if (out.size() >= limit) break;
        Record kept = SafetyService::clean_player(row, recent);
        if (!kept.empty()) out.push_back(std::move(kept));
    }
    return out;
}

}  // namespace

std::string SafetyService::txt(const std::string& fr, const std::string& en) { return translation::english() ? en : fr; }

void SafetyService::set_browser(std::function<bool(const std::string&)> open) { browser() = std::move(open); }

// Builds a new record from the few fields the screens need, so anything else in the server's row
// is dropped. A bad uid rejects the whole row, since no action could target it, while a bad
// `match` only leaves that field out. The name is tested after cleaning, so one made of control
// characters alone also becomes "Pilote".
Record SafetyService::clean_player(const Record& row, bool recent) {
    if (!row.is_object() || !short_id(row.value("uid", Record()))) return Record::object();
    std::string name = clean_name(records::get_text(row, "name"), 18);
    if (name.empty()) name = "Pilote";
    Record out{{"uid", row["uid"]}, {"name", name}};
    if (recent && short_id(row.value("match", Record()))) out["match"] = row["match"];
    return out;
}

// `bound_uid` is set before the signal is connected, so a later `session_changed` for the same uid
// is recognised as no change and keeps the state.
void SafetyService::setup(AccountService* account) {
    account_ = Handle<AccountService>(account);
    bound_uid = uid();
    if (account) account->session_changed.connect(this, [this] { account_changed(); });
}

// An empty string stands for both a missing account and a missing session; callers test only for
// that.
std::string SafetyService::uid() const {
    const AccountService* a = account_.get();
    return a && a->session ? a->session->user_id : std::string();
}

// Comparing with a true record, rather than converting, makes a missing field count as off. Before
// the first successful `refresh`, `data` is empty and both answers are false.
bool SafetyService::enabled() const { return data.value("enabled", Record()) == Record(true); }
bool SafetyService::accepted() const { return data.value("accepted", Record()) == Record(true); }

Record SafetyService::request() const {
    const Record r = data.value("request", Record());
    return r.is_object() ? r : Record::object();
}

// Any status except "cancelled" counts as pending, including a missing or unknown one, so an
// unfamiliar state is still treated as an open request.
bool SafetyService::pending() const {
    const Record r = request();
    return !r.empty() && records::get_text(r, "status") != "cancelled";
}

std::string SafetyService::error_text(const std::string& reason) {
    if (reason == "rate_limited") return txt("Trop de demandes. Patiente avant de réessayer.", "Too many requests. Please try again later.");
    if (reason == "confirmation_expired")
        return txt("Confirmation expirée. Reviens en arrière et recommence.", "Confirmation expired. Go back and try again.");
    if (reason == "already_processing")
        return txt("La demande est déjà en cours de traitement.", "The request is already being processed.");
    if (reason == "block_limit")
        return txt("La liste est pleine. Débloque un joueur avant d’en ajouter un.",
                   "The list is full. Unblock a player before adding another.");
    if (reason == "encounter_expired")
        return txt("Cette rencontre n’est plus disponible. Actualise la liste des joueurs.",
                   "This encounter is no longer available. Refresh the player list.");
    // The fallback for every reason without its own sentence, such as "service".
    return txt("Le service est indisponible. Réessaie plus tard.", "The service is unavailable. Please try again later.");
}

// The session signal can fire without a change of uid, and then nothing is reset. On a real change
// the counter moves before the fields are cleared, which makes the reply still on its way stale.
// `busy` has to be released here because that stale reply returns early in `command` and never
// clears it.
void SafetyService::account_changed() {
    if (uid() == bound_uid) return;
    ++generation;
    bound_uid = uid();
    data = Record::object();
    blocked = Record::array();
    recent = Record::array();
    token.clear();
    busy = false;
    message = txt("Le compte a changé. Actualise avant de continuer.", "The account changed. Refresh before continuing.");
    changed.emit();
}

// Sends one action and reports through `done`, which receives the server's `value` on success or a
// record with `ok` false and a `reason`. The refusals below call `done` at once, before this
// method returns; otherwise it runs when the reply arrives. The age and busy refusals leave
// `message` and `changed` alone, so a running command's display is not disturbed.
void SafetyService::command(const std::string& action, Record extra, Done done) {
    if (!access_gate().allows("network")) {
        if (done) done(failure("age_restricted"));
        return;
    }
    if (busy) {
        if (done) done(failure("busy"));
        return;
    }
    AccountService* account = account_.get();
    if (uid().empty() || !account) {
        message = txt("Connecte ton compte pour gérer tes demandes.", "Sign in to manage your requests.");
        changed.emit();
        if (done) done(failure("auth"));
        return;
    }
    // Both the uid and the counter are noted. The uid alone would miss a switch from account A to
    // B and back to A: the uid matches again, but the counter has gone up by two.
    const std::string noted = uid();
    const std::int64_t serial = generation;
    busy = true;
    // The old message is cleared before sending, so a message seen after the reply belongs to this
    // command. Callbacks that set none on success rely on this.
    message.clear();
    changed.emit();
    Record payload = extra.is_object() ? extra : Record::object();
    // Written after the caller's fields, so an "action" key in `extra` cannot replace the real
    // one.
    payload["action"] = action;
    account->call_rpc("qz_safety", payload, [this, alive = Handle<SafetyService>(this), noted, serial, done](Record reply) {
        // The handle is tested before any member is read, since the service may have been
        // destroyed while the call was under way. The callbacks passed as `done` capture `this` as
        // well and depend on this test.
        if (!alive.get()) return;
        // A stale reply leaves `busy` untouched, because a command of the new account may hold it
        // by now.
        if (generation != serial || uid() != noted) {
            if (done) done(failure("account_changed"));
            return;
        }
        // Released before `changed` and `done` run, so either of them may start the next command.
        busy = false;
        const Record value = records::get_record(reply, "value");
        // Two levels must agree: the transport's `ok` in the reply and the server's own `ok`
        // inside `value`.
        if (!records::get_bool(reply, "ok") || value.value("ok", Record()) != Record(true)) {
            std::string reason = records::get_text(value, "reason");
            // The message and the callback can get different reasons. If the reply carries
            // "rate_limited" but `value` has no reason, the player reads the text about too many
            // requests while `done` receives "service".
            const std::string shown = !reason.empty() ? reason : records::get_text(reply, "reason", "service");
            message = error_text(shown);
            changed.emit();
            if (done) done(failure(reason.empty() ? "service" : reason));
            return;
        }
        changed.emit();
        if (done) done(value);
    });
}

// A successful status replaces `data` as a whole; a failed one keeps the last known status.
void SafetyService::refresh(std::function<void(bool)> done) {
    command("status", Record::object(), [this, done](Record r) {
        const bool ok = records::get_bool(r, "ok");
        if (ok) data = r;
        changed.emit();
        if (done) done(ok);
    });
}

// The old token is dropped before asking, so a failed preparation leaves none and
// `confirm_deletion` then refuses.
void SafetyService::prepare_deletion() {
    token.clear();
    command("delete_prepare", Record::object(), [this](Record r) {
        if (records::get_bool(r, "ok") && r.value("token", Record()).is_string()) token = r["token"].get<std::string>();
        changed.emit();
    });
}

// The caller passes the uid it showed to the player, and a mismatch with the current one stops the
// request. A refusal here sends nothing, keeps the token and emits no signal; only `done` tells
// the caller.
void SafetyService::confirm_deletion(const std::string& expected_uid, bool acknowledged, std::function<void(bool)> done) {
    if (!acknowledged || expected_uid != uid() || token.empty() || !enabled()) {
        if (done) done(false);
        return;
    }
    const std::string sent = token;
    command("delete_request", Record{{"token", sent}, {"confirmed", true}}, [this, done](Record r) {
        // The token goes on every outcome of the command, failures included, so another attempt
        // has to pass through `prepare_deletion` again.
        token.clear();
        if (!records::get_bool(r, "ok")) {
            changed.emit();
            if (done) done(false);
            return;
        }
        const Record req = r.value("request", Record());
        // Only the request is replaced. The rest of `data`, such as `enabled` and `accepted`,
        // stays from the last status.
        data["request"] = req.is_object() ? req : Record::object();
        const Record id = data["request"].value("id", Record(""));
        // The id may come as something other than a string; a numeric 42 is stored as the text
        // "42".
        const std::string id_text = id.is_string() ? id.get<std::string>() : id.dump();
        const bool saved = ok(privacy_request::remember(uid(), id_text));
        message = txt("Demande enregistrée. Elle doit encore être traitée.", "Request received. It still needs to be processed.");
        // A failed local receipt does not undo the request, which the server already holds. The
        // warning is appended and `done` still gets true.
        if (!saved)
            message += " " + txt("Le suivi local n’a pas pu être enregistré. Note la référence.",
                                 "The local receipt could not be saved. Keep the reference.");
        changed.emit();
        if (done) done(true);
    });
}

void SafetyService::cancel_deletion() {
    const Record id = request().value("id", Record(""));
    command("delete_cancel", Record{{"request", id.is_string() ? id : Record("")}}, [this](Record r) {
        if (records::get_bool(r, "ok")) {
            data = r;
            // On full success `message` stays empty, as `command` cleared it; only a receipt that
            // could not be removed is reported.
            if (!ok(privacy_request::clear(uid())))
                message = txt("Demande annulée. Le suivi local n’a pas pu être effacé.",
                              "Request cancelled. The local receipt could not be removed.");
        }
        changed.emit();
    });
}

void SafetyService::accept_rules() {
    // Acceptance is sent only when the loaded status names the same rules version as this build,
    // so a successful `refresh` has to come first.
    if (records::get_text(data, "rules_version") != RULES_VERSION) return;
    command("accept_rules", Record{{"version", RULES_VERSION}}, [this](Record r) {
        if (records::get_bool(r, "ok")) {
            data = r;
            message = txt("Règles acceptées.", "Rules accepted.");
        }
        changed.emit();
    });
}

void SafetyService::load_blocks() {
    command("blocks", Record::object(), [this](Record r) {
        // The array test also covers failures, whose record has no "blocked" field; the previous
        // list then stays.
        if (r.value("blocked", Record()).is_array()) blocked = clean_list(r["blocked"], BLOCKED_LIMIT, false);
        changed.emit();
    });
}

void SafetyService::load_recent() {
    // Unlike the blocked list, this one is emptied before asking, so a failed load shows no
    // players instead of old encounters.
    recent = Record::array();
    command("recent", Record::object(), [this](Record r) {
        if (r.value("players", Record()).is_array()) recent = clean_list(r["players"], RECENT_LIMIT, true);
        changed.emit();
    });
}

// Serves "report", "block" and "unblock". The encounter reference is sent only with a report, and
// only when there is one. On failure the text set by `command` remains.
void SafetyService::player_action(const std::string& action, const std::string& target, const std::string& reason,
                                  const std::string& encounter) {
    Record payload{{"target", target}, {"reason", reason}};
    if (action == "report" && !encounter.empty()) payload["encounter"] = encounter;
    command(action, payload, [this, action, target](Record r) {
        if (records::get_bool(r, "ok")) {
            if (action == "report") message = txt("Signalement enregistré pour examen.", "Report received for review.");
            else if (action == "block") {
                message = txt("Joueur bloqué. Ta partie et ton groupe ont été quittés.", "Player blocked. You left your game and group.");
                // What the message says is done here: the group is left at once, not when a
                // later refresh learns that the server dropped the pilot from it.
                if (SceneTree* t = tree())
                    if (auto* groups = t->root()->find_child_as<OnlineFriends>(OnlineFriends::NODE_NAME, false); groups && groups->has_group())
                        groups->leave_group();
            }
            else message = txt("Joueur débloqué.", "Player unblocked.");
            // The unblocked player is taken out of the local list, so the page is right without
            // another `load_blocks`.
            if (action == "unblock") {
                Record kept = Record::array();
                for (const Record& row : blocked)
                    if (row.value("uid", Record()) != Record(target)) kept.push_back(row);
                blocked = kept;
            }
        }
        changed.emit();
    });
}

void SafetyService::open_policy(bool deletion) {
    const std::string url = update_channel::settings().download_origin + (deletion ? "/suppression-compte" : "/confidentialite");
    // The emptiness test comes first because calling an empty `std::function` throws.
    if (!browser() || !browser()(url)) {
        message = txt("Impossible d’ouvrir le navigateur.", "Could not open the browser.");
        changed.emit();
    }
}

}  // namespace velkstra::game
