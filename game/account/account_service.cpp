/*
 * Takes the player's login from a saved refresh token, a guest device id or a Google token to a
 * published session, and carries gateway calls over it. A login that needs the server opens with
 * auth_begin() and ends in auth_finish() or a publication; late answers are recognised with
 * auth_current(). Successful answers meet in accept(), which checks the server's account record,
 * stores the login, swaps the pilot roster and then publishes. process() advances replies, queued
 * waits and the Google wait frame by frame. Publications and age gate changes raise `generation`,
 * which makes replies to earlier gateway calls stale.
 */
#include "game/account/account_service.hpp"

#include <set>
#include <utility>

#include "engine/core/clock.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_activity.hpp"
#include "game/account/account_config.hpp"
#include "game/account/account_plugin.hpp"
#include "game/account/device_identity.hpp"
#include "game/account/login_choice.hpp"
#include "game/account/online_config.hpp"
#include "game/account/secure_session.hpp"
#include "game/account/account_rosters.hpp"
#include "game/diagnostics/admin_capture.hpp"
#include "game/core/storage_state.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/gated_http.hpp"
#include "game/services/mobile_policy.hpp"
#include "game/services/privacy_request.hpp"

namespace velkstra::game {

namespace {

// A session this close to its end is renewed before use, so it does not lapse on the way: with 45
// seconds left it is used as it is, with 20 it is refreshed first.
constexpr double EXPIRY_MARGIN_S = 30.0;
// Time between a failed login and the automatic retry in process(), when the stored refresh token
// can still be used.
constexpr double RESUME_DELAY_S = 30.0;
// How long a gateway call waits for a login another node has under way: that login's own
// requests are bounded by their timeouts, this only keeps a stuck one from holding calls forever.
constexpr std::int64_t SHARED_LOGIN_WAIT_MS = 20000;
// Two minutes for the player to answer the Google sheet, counted from the moment the plugin
// accepted the request.
constexpr std::uint64_t GOOGLE_WAIT_MS = 120000;

const char* const NETWORK_DOWN = "Connexion réseau indisponible. Tes pilotes et ta connexion sont conservés.";
const char* const UNCONFIRMED = "Compte non confirmé par le serveur. Réessaie.";
const char* const NO_DEVICE = "Impossible de préparer la connexion sur cet appareil.";
const char* const BLOCKED = "Termine ou quitte la partie et le salon avant de changer de compte.";
const char* const CANT_CLEAR = "Impossible d’effacer la connexion. Réessaie.";
const char* const GOOGLE_UNAVAILABLE = "La connexion Google est indisponible.";
const char* const GOOGLE_EXPIRED = "Connexion Google expirée. Réessaie.";

// One slot for the whole process. ensure_client() reads it when it builds a client, so a later
// change does not reach a client that already exists.
std::shared_ptr<net::HttpTransport>& transport_slot() {
    static std::shared_ptr<net::HttpTransport> transport;
    return transport;
}
std::string& ca_slot() {
    static std::string path;
    return path;
}

std::int64_t now() { return clock::unix_seconds(); }

// A missing key, a value of another type and a record that is no object all give empty text, so
// callers need to test for empty only.
std::string text_of(const Record& r, const char* key) {
    if (!r.is_object()) return {};
    const auto v = r.value(key, Record());
    return v.is_string() ? v.get<std::string>() : std::string();
}

Record failure(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }



}  // namespace

AccountService::AccountService() {
    set_name("AccountService");
    // Answers arrive from the frame update, also while the game is paused under a menu.
    set_process(true);
    set_process_mode(ProcessMode::Always);
}

// Covers a service destroyed without exit_tree(); after exit_tree() the token is -1 and nothing is
// unwatched twice.
AccountService::~AccountService() {
    if (age_watch_ >= 0) access_gate().unwatch(age_watch_);
}

void AccountService::set_transport(std::shared_ptr<net::HttpTransport> transport) { transport_slot() = std::move(transport); }
void AccountService::set_ca_file(std::string path) { ca_slot() = std::move(path); }

// The same user id gives the same pilot id on every device: "p_" and the first 32 hex digits of
// the hash, 34 characters in all. Changing the prefix text would give existing accounts another id
// and break that agreement.
std::string AccountService::initial_pilot_id(std::string_view user_id) {
    return "p_" + hash::sha256_hex("initial-pilot-v1:" + std::string(user_id)).substr(0, 32);
}

// Reads the address from the token's middle part for display and masks it: a local part "pilote"
// becomes "pi***" before the domain. The token's signature is not checked here, so the result must
// not serve as proof of identity. Whatever does not fit gives empty text.
std::string AccountService::google_display(std::string_view token) {
    if (token.size() > 16384) return {};
    const auto a = token.find('.');
    if (a == std::string_view::npos) return {};
    // Exactly two dots are accepted, which means three parts.
    const auto b = token.find('.', a + 1);
    if (b == std::string_view::npos || token.find('.', b + 1) != std::string_view::npos) return {};
    std::string middle(token.substr(a + 1, b - a - 1));
    // Token parts use the URL alphabet of base64 without padding. The two differing characters are
    // mapped back and '=' fills the length to a multiple of four, so 10 characters get two.
    for (char& c : middle) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    while (middle.size() % 4 != 0) middle.push_back('=');
    const auto decoded = crypto::base64_decode(middle);
    if (!decoded) return {};
    const auto claims = records::parse_json(*decoded, 16384);
    const auto email = claims ? text_of(*claims, "email") : std::string();
    // Exactly one '@' is accepted, so the split into local part and domain has a single reading.
    const auto at = email.find('@');
    if (at == std::string::npos || email.find('@', at + 1) != std::string::npos) return {};
    const auto local = email.substr(0, at);
    const auto domain = email.substr(at + 1);
    // The address is shown and stored: a short, printable one only.
    if (domain.empty() || domain.size() > 128) return {};
    // Spaces, control characters and DEL are refused here, while bytes from 0x80 up are let
    // through to the next check.
    for (const unsigned char c : email)
        if (c < 0x21 || c == 0x7f) return {};
    const auto first = local.substr(0, std::min<std::size_t>(2, local.size()));
    // The cut after two bytes could split a multi-byte UTF-8 character, so the part that stays
    // visible must be ASCII.
    for (const unsigned char c : first)
        if (c >= 0x80) return {};
    return first + "***@" + domain;
}

// ---------------------------------------------------------------- lifecycle

void AccountService::ready() {
    // The watcher holds the instance id instead of `this`, so a notification that comes after the
    // service is gone finds no object and does nothing.
    age_watch_ = access_gate().watch([id = instance_id()] {
        if (auto* self = dynamic_cast<AccountService*>(Object::from_id(id))) self->age_access_changed();
    });
    if (!access_gate().allows("account")) message = access_gate().notice();
    else if (has_google_account()) message = session_notice();
    join_shared_session();
    // Queued instead of run inside ready(), so the login does not start in the middle of the
    // node's own setup.
    if (resume_at_start) later([this] { resume_saved_session(); });
}

void AccountService::exit_tree() {
    // The Google sheet is cancelled only if this node's ticket could be released, so leaving the
    // tree does not close a request that another node owns.
    if (google_ticket_ > 0 && account_session::release_google(this, google_ticket_)) {
        if (auto* p = account_plugin::provider(); p && secure_session::supports("cancelGoogle")) p->cancel_google();
    }
    google_ticket_ = 0;
    google_wait_ = nullptr;
    if (age_watch_ >= 0) access_gate().unwatch(age_watch_);
    // The destructor reads this value to know that the watch has already ended.
    age_watch_ = -1;
    if (registered) account_session::unwatch(this);
    registered = false;
}

void AccountService::process(double delta) {
    // Polling comes first, so answers delivered in this frame are already taken into account by
    // the waits below.
    if (client) client->poll();
    if (!frame_waiters_.empty()) {
        // The list is moved out before it runs, because a waiter may queue itself again, as
        // await_shared_login() does. The new entry then waits for the next frame and does not
        // change the vector being walked.
        auto waiting = std::move(frame_waiters_);
        frame_waiters_.clear();
        for (auto& fn : waiting) fn();
    }
    if (google_wait_) {
        // The step may set google_wait_ to null while it runs. Calling a copy keeps its closure
        // and captured values alive until it returns.
        auto step = google_wait_;
        step();
    }
    // The countdown stands still while the gate refuses the account. When it runs out during
    // another login the retry stays pending and is tested again each frame.
    if (resume_pending_ && access_gate().allows("account")) {
        resume_countdown_ -= delta;
        if (resume_countdown_ <= 0 && !account_session::auth_busy()) {
            resume_pending_ = false;
            later([this] { resume_saved_session(); });
        }
    }
}

// Outside a tree the function runs at once, so callers must be ready for it to finish before
// later() returns.
void AccountService::later(std::function<void()> fn) {
    if (tree()) tree()->call_deferred(this, std::move(fn));
    else fn();
}

// ---------------------------------------------------------------- queries

bool AccountService::auth_available() const { return account_config::ENABLED && access_gate().allows("account"); }

// True for a login of this service and for one that any other node has under way.
bool AccountService::auth_busy() const { return busy || account_session::auth_busy(); }

// Works without a session: a remembered Google login counts as long as its uid also owns the
// roster now on the device. This keeps the Google account displayed while offline.
bool AccountService::has_google_account() const {
    if (google_linked) return true;
    const auto choice = login_choice::read();
    const auto uid = choice.get_text("login", "uid");
    return login_choice::mode() == "google" && !uid.empty() && uid == profiles::owner();
}

// Decided from stored data without a request. Being offline with a refresh token that has not
// expired gives false; no stored login for this origin, or an expired token, gives true.
bool AccountService::google_needs_login() const {
    if (!access_gate().allows("account") || !has_google_account() || google_linked) return false;
    const auto saved = secure_session::load_data(origin());
    if (saved.empty()) return true;
    return net::GameServerSession::from_refresh(text_of(saved, "refresh")).refresh_expired(now());
}

// Without a session, the roster's owner stands in for the user id of a remembered Google account.
std::string AccountService::account_display_id() const {
    if (!access_gate().allows("account")) return {};
    if (session) return session->user_id;
    if (has_google_account()) return profiles::owner();
    return {};
}

// Gives the display address handed over at login or remembered with the login choice, not the
// verified address from the server's record.
std::string AccountService::account_display_address() const {
    if (session) return email;
    return login_choice::address(account_display_id());
}

std::string AccountService::session_notice() const {
    if (!session && has_google_account())
        return "Compte Google mémorisé sur cet appareil. Tes pilotes restent accessibles hors connexion.";
    // Automatic login is promised only if the stored session belongs to this very user; a login
    // whose storing failed gets the last text instead.
    if (session && !secure_session::saved_uid().empty() && session->user_id == secure_session::saved_uid())
        return "Connexion automatique au prochain lancement.";
    return "La connexion reste valable pendant cette ouverture du jeu.";
}

// The origin also selects the stored session. Before a client exists it comes from the
// configuration.
std::string AccountService::origin() const { return client ? client->origin() : online_config::origin(); }

// Registers once until exit_tree(). A service with an identity override stays detached and neither
// follows nor publishes the shared session.
void AccountService::join_shared_session() {
    if (!access_gate().allows("account") || registered || !identity_override.empty()) return;
    registered = true;
    account_session::prepare();
    account_session::watch(this);
}

// Builds the client once and does nothing while the gate refuses the account, so `client` may
// still be null after this call.
void AccountService::ensure_client() {
    if (!access_gate().allows("account") || client) return;
    net::GameServerRoute r = online_config::http_route(ca_slot());
    auto transport = transport_slot() ? transport_slot() : net::curl_transport();
    // Every request of the client, sign-in and refresh included, passes the age gate at the
    // channel: none leaves while the gate refuses it, and an answer overtaken by a change of the
    // gate is dropped.
    const std::shared_ptr<AccessGate> gate = access_gate_handle();
    // The rules hold shared ownership of the gate, so it lives at least as long as the channel
    // that asks it.
    GatedHttp::Rule rule;
    rule.admits = [gate](const net::HttpRequest& q) {
        // A request passes through general network permission, as one of the recovery requests the
        // gate knows, or as an age backup payload it accepts. The last two stay possible while the
        // network is otherwise closed.
        return gate->allows("network") || gate->recovery_http(q.method, q.url, q.body) ||
               age_backup_payload(q, [&gate = *gate](const Record& payload) { return gate.age_backup_request(payload); });
    };
    rule.revision = [gate] { return gate->revision(); };
    rule.watch = [gate](std::function<void()> observer) { return gate->watch(std::move(observer)); };
    rule.unwatch = [gate](int token) { gate->unwatch(token); };
    client = std::make_shared<net::GameServerClient>(std::move(r), std::make_unique<GatedHttp>(std::move(transport), std::move(rule)));
}

// Asks the parent node if it implements IdentityGuard; without such a parent nothing is blocked. A
// refusal also sets the message and emits `changed`, so callers just return.
bool AccountService::identity_blocked() {
    const auto* guard = dynamic_cast<const IdentityGuard*>(parent());
    if (!guard || !guard->identity_change_blocked()) return false;
    message = BLOCKED;
    changed.emit();
    return true;
}

// ---------------------------------------------------------------- operation bracket

bool AccountService::auth_begin() {
    // On true the caller owns the shared login and must end it through auth_finish(),
    // expire_login() or a publication, or later logins will find it busy. On false nothing was
    // opened.
    join_shared_session();
    if (!auth_available()) {
        message = "La connexion du compte est indisponible.";
        changed.emit();
        return false;
    }
    if (identity_override.empty() && !ok(account_session::prepare())) {
        message = "Impossible de sécuriser la connexion. Les pilotes sont conservés.";
        changed.emit();
        return false;
    }
    if (account_session::auth_busy()) {
        message = "Une connexion est déjà en cours.";
        changed.emit();
        return false;
    }
    const auto op = account_session::begin(this);
    if (op < 0) return false;
    operation_ = op;
    // Operation and revision together identify this login. auth_current() compares both, so an
    // answer that comes after a takeover is recognised as stale.
    operation_revision_ = account_session::revision();
    ensure_client();
    busy = true;
    google_conflict = false;
    auth_notice.clear();
    message = "Connexion en cours…";
    changed.emit();
    return true;
}

// Also false once the gate refuses the account, even if no other login has begun.
bool AccountService::auth_current() const {
    return access_gate().allows("account") && account_session::current(this, operation_, operation_revision_);
}

// Ends an operation that did not succeed. It reports false to `done` and returns false itself.
bool AccountService::auth_finish(const std::string& text, const Done& done) {
    // With no session left, the stored login may be read again. A refresh token that has not
    // expired also schedules a retry, so a network failure heals without the player's help.
    if (!session) {
        vault_checked_ = false;
        if (access_gate().allows("account")) {
            const auto saved = secure_session::load_data(origin());
            if (!saved.empty() && !net::GameServerSession::from_refresh(text_of(saved, "refresh")).refresh_expired(now())) {
                resume_pending_ = true;
                resume_countdown_ = RESUME_DELAY_S;
            }
        }
    }
    // The operation is closed before listeners and `done` run, so either of them may start a new
    // login straight away.
    account_session::finish(this, operation_);
    busy = false;
    message = text;
    auth_notice = text;
    changed.emit();
    if (done) done(false);
    return false;
}

// ---------------------------------------------------------------- authentication

void AccountService::authenticate(Done done) {
    // Answers known without a request go through later(), so that within a tree the callback does
    // not run inside the caller's own call.
    auto answer = [this, done](bool v) {
        if (done) later([done, v] { done(v); });
    };
    join_shared_session();
    if (!auth_available()) return answer(false);
    // Sources are tried in order: the session in memory, its refresh token, the stored login, then
    // the guest device. This first case needs no operation.
    if (session && !session->expires_within(now(), EXPIRY_MARGIN_S)) {
        ensure_client();
        return answer(true);
    }
    if (!auth_begin()) return answer(false);
    if (session) {
        // A refresh that is bound to fail is not sent; the login is expired at once.
        if (session->refresh_expired(now())) return expire_login(done);
        return refresh_session(*session, session->user_id, false, done);
    }
    // The store is read once per attempt cycle. The mark is set before the request, and a failure
    // that leaves no session takes it back.
    if (!vault_checked_) {
        vault_checked_ = true;
        const auto saved = secure_session::load_data(origin());
        if (!saved.empty()) {
            auto from = net::GameServerSession::from_refresh(text_of(saved, "refresh"));
            if (from.refresh_expired(now())) return expire_login(done);
            return refresh_session(from, text_of(saved, "uid"), true, done);
        }
    }
    // With nothing stored, only guest mode logs in without the player, since Google needs their
    // answer. An identity override skips this choice and logs in by device.
    const auto choice = login_choice::mode();
    if (choice != "guest" && identity_override.empty()) {
        auth_finish(choice == "google" ? "Reconnecte-toi avec Google." : "Choisis Google ou joue en invité.", done);
        return;
    }
    authenticate_guest(false, done);
}

// Renews a session held in memory or read from the store. `vault` marks the second kind, and the
// answer must belong to `expected_uid` or accept() refuses it.
void AccountService::refresh_session(const net::GameServerSession& from, std::string expected_uid, bool vault, Done done) {
    client->refresh(from, [this, expected_uid, vault, done](net::SessionReply reply) {
        if (!auth_current()) {
            if (done) done(false);
            return;
        }
        if (!reply.ok) {
            // An error that revokes the login deletes the stored copy. Any other error is treated
            // as a network failure and keeps it for a later try.
            if (reply.error.revokes()) return expire_login(done);
            if (vault) vault_checked_ = false;
            auth_finish(NETWORK_DOWN, done);
            return;
        }
        accept(reply, LoginOptions{false, "", expected_uid, ""}, done);
    });
}

// `fresh` asks for a new session of the existing guest account before Google is linked to it: no
// account may be created, and the answer must name the user of the current session.
void AccountService::authenticate_guest(bool fresh, Done done) {
    const auto device = identity_override.empty() ? device_identity::get_id() : identity_override;
    if (device.empty()) {
        auth_finish(NO_DEVICE, done);
        return;
    }
    // An account-deletion request pending on this device forbids creating a new account.
    const bool create = !fresh && !privacy_request::pending();
    const auto expected = fresh && session ? session->user_id : std::string();
    client->authenticate_device(device, create, [this, expected, done](net::SessionReply reply) {
        accept(reply, LoginOptions{true, "guest_connected", expected, ""}, done);
    });
}

// Takes over a session answer. No state changes until the server's account record confirms it;
// then come storing, roster swap, verified address and publication, in that order.
void AccountService::accept(const net::SessionReply& reply, LoginOptions options, Done done) {
    if (!auth_current()) {
        if (done) done(false);
        return;
    }
    if (!reply.ok) {
        auth_finish("Connexion refusée. Réessaie.", done);
        return;
    }
    const auto auth = reply.value;
    // A session without one of the two known login methods is discarded together with the stored
    // login.
    const auto method = auth.var("qz_method");
    if (method != "guest" && method != "google") return expire_login(done);
    // A refresh or a link must come back for the same user. An empty expectation, as in a direct
    // Google sign-in, accepts whichever account the server returns.
    if (!options.expected_uid.empty() && options.expected_uid != auth.user_id) {
        auth_finish(UNCONFIRMED, done);
        return;
    }
    // The session alone is not enough: the account record must carry the same id and tells whether
    // Google is linked.
    client->get_account(auth, [this, auth, method, options, done](net::AccountReply account) {
        if (!auth_current()) {
            if (done) done(false);
            return;
        }
        if (!account.ok || text_of(account.value, "id") != auth.user_id) {
            auth_finish(UNCONFIRMED, done);
            return;
        }
        const bool linked = !text_of(account.value, "google_id").empty();
        // A guest login that reaches an account already linked to Google is refused; the player
        // has to come in through Google.
        if (options.guest && linked) {
            auth_finish("Ce compte est associé à Google. Reconnecte-toi avec Google.", done);
            return;
        }
        if (!options.guest && method == "google" && !linked) {
            auth_finish("Association Google non confirmée par le serveur.", done);
            return;
        }
        std::string address = !options.display_address.empty() ? options.display_address : login_choice::address(auth.user_id);
        if (!linked) address.clear();
        // The full address comes from the server's account record only, and stays in memory.
        const auto verified = linked ? admin_access::normal_address(text_of(account.value, "email")) : std::string();
        // Kept so that the former login can be written back if the roster cannot be swapped.
        const auto previous = session;
        const auto previous_address = email;
        const auto previous_choice = login_choice::read();
        // The login is stored before the roster moves, because storing is easier to undo. A
        // failure here leaves the roster untouched.
        if (!save_login(auth, address)) {
            auth_finish(profiles::storage_full() ? profiles::STORAGE_FULL : "Connexion non enregistrée. Réessaie.", done);
            return;
        }
        const bool detached = !identity_override.empty();
        if (!detached) {
            // Pilots of the "local" roster follow a first Google sign-in only if the server has
            // just created the account. An account that existed before keeps its own roster and
            // takes none from the device.
            const bool first_google = linked && auth.created && options.activity == "google_sign_in" && profiles::owner() == "local";
            // For a linked account the third argument puts off creating a pilot, since the roster
            // sync first has to see which pilots the cloud holds.
            const auto switched = profiles::switch_account(auth.user_id, options.guest || first_google, linked);
            if (!ok(switched)) {
                // Without a former session the stored login is cleared, and the choice goes back
                // to "guest" if it was that, otherwise to "none".
                if (previous) {
                    save_login(*previous, previous_address);
                } else {
                    secure_session::clear();
                    login_choice::choose(previous_choice.get_text("login", "mode", "none") == "guest" ? "guest" : "none");
                }
                auth_finish("Impossible de charger les pilotes. Réessaie.", done);
                return;
            }
        }
        // Must come before publish_login(), because shared_session_changed() reads the verified
        // address from one of these two places.
        if (detached) detached_verified_ = verified;
        else account_session::set_verified_address(auth.user_id, verified);
        publish_login(auth, address);
        if (!detached) {
            const auto device = device_identity::get_id();
            // Remembers which guest account this device id opens; choose_guest() and sign_out()
            // rely on it.
            if (options.guest) {
                if (!device.empty()) login_choice::remember_guest(auth.user_id, device);
            } else if (linked && !device.empty() && login_choice::guest_uid(device) == auth.user_id) {
                // The guest account has become a Google account. The device gets a new guest id,
                // so playing as guest later does not lead back to the linked account.
                login_choice::remember_guest("", "");
                device_identity::new_guest();
            }
        }
        if (!options.activity.empty()) account_activity::record(auth.user_id, options.activity);
        if (linked) later([this] { sync_pilots(); });
        // The former session is logged out on the server only if it belonged to another user;
        // renewing the same user's session must not end that user's login.
        if (previous && access_gate().allows("account") && previous->user_id != auth.user_id) client->logout(*previous, {});
        if (done) done(true);
    });
}

// Stores the choice first, then the session. If the session cannot be stored but the store can be
// cleared, the result is still true: the login then holds for this run and session_saved_ is
// false. If clearing fails too, the old choice is written back and the result is false.
bool AccountService::save_login(const net::GameServerSession& auth, const std::string& address) {
    if (!auth.valid()) return false;
    const auto mode = auth.var("qz_method") == "google" ? "google" : "guest";
    const auto before = login_choice::read();
    if (!ok(login_choice::choose(mode, auth.user_id, address))) return false;
    session_saved_ = secure_session::save(auth, origin());
    if (!session_saved_ && !secure_session::clear()) {
        login_choice::choose(before.get_text("login", "mode", "none"), before.get_text("login", "uid"),
                             before.get_text("login", "address"));
        return false;
    }
    return true;
}

// A session that was not stored while the gate refuses the account would be lost, so it is held in
// memory with the active pilot until resume_saved_session() can take it up.
void AccountService::publish_login(const net::GameServerSession& auth, const std::string& address) {
    if (!access_gate().allows("account") && !session_saved_) {
        held_ = auth;
        held_pilot_ = profiles::active();
    }
    shared_session_changed(auth, address);
    // A detached service has nobody to publish to and only closes its operation.
    if (identity_override.empty()) account_session::publish(this, auth, address);
    else account_session::finish(this, operation_);
}

// The store and the session are emptied before auth_finish(), which then finds no stored login and
// schedules no retry.
void AccountService::expire_login(const Done& done) {
    secure_session::clear();
    session_saved_ = false;
    shared_session_changed(std::nullopt, "");
    if (identity_override.empty()) account_session::publish(this, std::nullopt, "");
    auth_finish(login_choice::mode() == "google"
                    ? "Pour les services en ligne, reconnecte-toi avec Google. Tes pilotes restent accessibles hors connexion."
                    : "Ta connexion a expiré. Réessaie la connexion invité.",
                done);
}

// True means the choice stands, not that the login succeeded; that follows later through
// authenticate().
bool AccountService::choose_guest() {
    if (identity_blocked()) return false;
    if (auth_busy() || has_google_account()) return false;
    // While the gate refuses the account only the choice is recorded. No device id is drawn and no
    // login starts.
    if (!access_gate().allows("account")) {
        const bool written = ok(login_choice::choose("guest"));
        message = access_gate().notice();
        changed.emit();
        return written;
    }
    if (login_choice::mode() == "guest") return true;
    if (!secure_session::clear()) {
        message = CANT_CLEAR;
        changed.emit();
        return false;
    }
    // The store has just been emptied, so the next authenticate() need not read it and goes on to
    // the guest login.
    vault_checked_ = true;
    session_saved_ = false;
    const bool detached = !identity_override.empty();
    std::string device;
    if (!detached) {
        device = device_identity::get_id();
        // A device id with no guest account remembered for it is replaced by a new one before it
        // is used as guest identity.
        if (!device.empty() && login_choice::guest_uid(device).empty()) device = device_identity::new_guest();
        if (device.empty()) {
            message = auth_notice = NO_DEVICE;
            changed.emit();
            return false;
        }
    }
    if (!ok(login_choice::choose("guest"))) {
        message = "Ton choix n’a pas pu être enregistré. Réessaie.";
        changed.emit();
        return false;
    }
    // The roster moves to the owner name derived from the device id, since the guest's user id is
    // not known yet. Adoption is on, so pilots made under "local" come along; accept() later moves
    // them on to the real user id.
    if (!detached && !ok(profiles::switch_account(login_choice::guest_scope(device), true))) return false;
    later([this] { authenticate({}); });
    changed.emit();
    return true;
}

// `done` is called on every path, refusals included, and carries no result; the message tells what
// happened.
void AccountService::sign_out(std::function<void()> done) {
    auto finish = [this, done] {
        if (done) later(done);
    };
    if (!access_gate().allows("account") || auth_busy()) return finish();
    if (identity_blocked()) return finish();
    if (auto* p = account_plugin::provider()) {
        if (secure_session::supports("cancelGoogle")) p->cancel_google();
        if (secure_session::supports("clearGoogleState")) p->clear_google_state();
    }
    // If the stored login cannot be erased, the sign-out stops and the session stays, because the
    // next launch would otherwise log in again by itself.
    if (!secure_session::clear() || !ok(login_choice::choose("none"))) {
        message = CANT_CLEAR;
        changed.emit();
        return finish();
    }
    session_saved_ = false;
    vault_checked_ = true;
    // Copied first, as shared_session_changed() clears `session` and the logout at the end still
    // needs it.
    const auto old = session;
    if (old) account_activity::record(old->user_id, "sign_out");
    shared_session_changed(std::nullopt, "");
    if (identity_override.empty()) account_session::publish(this, std::nullopt, "");
    if (identity_override.empty()) {
        auto device = device_identity::get_id();
        const auto bound = device.empty() ? std::string() : login_choice::guest_uid(device);
        // A new guest id is drawn when none is bound or when the bound guest is the account being
        // left. If Google user B signs out and the device remembers guest A, the id is kept and
        // A's identity can be used again.
        if (!device.empty() && (bound.empty() || (old && bound == old->user_id))) device = device_identity::new_guest();
        if (device.empty() || !ok(profiles::switch_account(login_choice::guest_scope(device)))) {
            message = "Connexion fermée. Impossible de préparer le profil invité.";
            changed.emit();
        }
    }
    // The server's logout comes last, after the device is already signed out. `done` runs whatever
    // the reply says, so a dead network does not keep the player signed in locally.
    if (old && client) {
        client->logout(*old, [done](net::EmptyReply) {
            if (done) done();
        });
        return;
    }
    finish();
}

// Called at start, after the retry delay and when the gate reopens. It does nothing if a login is
// running or the session is still good.
void AccountService::resume_saved_session() {
    if (!access_gate().allows("account") || auth_busy()) return;
    // The held session is taken out before use, so it gets one attempt only. It must still match
    // the active pilot and the roster's owner, and it passes through accept() for a new check of
    // the account record.
    if (held_) {
        const auto held = *held_;
        const auto pilot = held_pilot_;
        held_.reset();
        held_pilot_.clear();
        if (pilot == profiles::active() && profiles::owner() == held.user_id && auth_begin()) {
            net::SessionReply reply;
            reply.ok = true;
            reply.value = held;
            accept(reply, LoginOptions{false, "", held.user_id, login_choice::address(held.user_id)}, {});
        }
        return;
    }
    if (session && !session->expires_within(now(), EXPIRY_MARGIN_S)) return;
    // With no stored login and no guest choice there is nothing to resume, and trying would only
    // show an error message the player did not ask for.
    if (!session && secure_session::load_data(origin()).empty() && login_choice::mode() != "guest") return;
    authenticate({});
}

// Brings the service in line with a new or ended login: every field that depends on the session is
// derived again before the signals go out.
void AccountService::shared_session_changed(const MaybeSession& auth, const std::string& address) {
    const bool allowed = access_gate().allows("account");
    // Replies to calls sent before this point carry the older number and are dropped by send_rpc()
    // and by the roster sync.
    ++generation;
    busy = false;
    google_conflict = false;
    auth_notice.clear();
    pilot_sync_notice.clear();
    pilot_roster_ready.clear();
    resume_pending_ = false;
    // While the gate refuses the account the service shows no session, even if the caller passed
    // one.
    session = allowed ? auth : std::nullopt;
    email = allowed && auth ? address : std::string();
    google_linked = session && session->var("qz_method") == "google";
    // The address counts only for a Google login. It was put in place by accept() before this
    // call, in the shared state or in the detached copy.
    verified_address_ = !google_linked              ? std::string()
                        : identity_override.empty() ? account_session::verified_address(session->user_id)
                                                    : detached_verified_;
    message = !session ? "Compte déconnecté." : google_linked ? "Connecté avec Google." : "Tu joues en invité.";
    // The admin lab follows the account: another account or a lost session turns it off.
    if (SceneTree* t = tree())
        if (auto* lab = t->root()->find_child_as<AdminCapture>(AdminCapture::NODE_NAME, false))
            lab->shared_session_changed(verified_session());
    // The signals come last, so listeners see the session, the address and the message in
    // agreement.
    session_changed.emit();
    changed.emit();
}

namespace {

// Holds its own copy of the session, so a holder can go on reading it after the service has
// changed accounts. Expiry is tested without the 30 second margin used for requests.
class ServiceSession : public AccountSession {
public:
    ServiceSession(const net::GameServerSession& s, std::string address) : session_(s), address_(std::move(address)) {}
    bool is_valid() const override { return session_.valid(); }
    std::string user_id() const override { return session_.user_id; }
    bool is_expired() const override { return session_.expires_within(clock::unix_seconds(), 0.0); }
    std::string verified_address() const override { return address_; }

private:
    net::GameServerSession session_;
    std::string address_;
};

}  // namespace

std::shared_ptr<const AccountSession> AccountService::verified_session() const {
    if (!session) return nullptr;
    // Only a Google login carries an address the server checked; a guest's is nobody's.
    return std::make_shared<ServiceSession>(*session, verified_address());
}

void AccountService::age_access_changed() {
    // Before the session goes: an edited declaration of a bound pilot is to be backed up.
    capture_age_backup();
    // Ends the shared login at the gate's change, so answers still on their way no longer count as
    // current.
    account_session::suspend();
    // A held session survives this change only for the same pilot and while the band is "unknown"
    // or "older"; otherwise it is dropped.
    if (held_) {
        const auto band = access_gate().band();
        if (held_pilot_ != profiles::active() || (band != "unknown" && band != "older")) {
            held_.reset();
            held_pilot_.clear();
        }
    }
    // From here every trace of the former login and of the Google check is reset, so whatever the
    // gate now allows is worked out anew.
    ++generation;
    busy = false;
    session.reset();
    email.clear();
    verified_address_.clear();
    google_linked = false;
    resume_pending_ = false;
    bootstrap_.reset();
    vault_checked_ = false;
    syncing_pilots = false;
    pilot_roster_ready.clear();
    // Raising the serial makes a capability check still under way discard its own answer.
    ++capability_serial_;
    capability_attempted_ = false;
    capabilities_known = false;
    google_ready = false;
    google_client_id.clear();
    google_state = "unknown";
    if (!access_gate().allows("account")) message = access_gate().notice();
    else if (has_google_account()) message = session_notice();
    else message = "Choisis Google ou joue en invité.";
    session_changed.emit();
    changed.emit();
    if (access_gate().allows("account")) {
        join_shared_session();
        later([this] { resume_saved_session(); });
    }
}

// ---------------------------------------------------------------- RPC gateway

void AccountService::call_rpc(std::string_view rpc_name, const Record& payload, RpcDone done) {
    // Answers with a record in every case: {"ok": true, "value": object} or {"ok": false,
    // "reason": text}, apart from a non-object reply, which has ok false and an empty value.
    const std::string name(rpc_name);
    auto answer = [this, done](Record reply) {
        if (done) later([done, reply = std::move(reply)] { done(reply); });
    };
    // Decided once from name and payload and carried along, so the later gate checks let this
    // recovery call through while the network is closed to others.
    const bool recovery = access_gate().recovery_rpc(name, payload);
    if (!access_gate().allows("network") && !recovery) return answer(failure("age_restricted"));
    // Only one node logs in at a time, and on a slow network the first login (the one made
    // when the player chose) may still be on its way when a page makes its first call: the
    // call waits for the session that login will share instead of failing at once.
    const bool needs_login = !session || session->expires_within(now(), EXPIRY_MARGIN_S);
    // Waiting needs frames, so outside a tree the call goes on at once.
    if (needs_login && account_session::auth_busy() && tree())
        return await_shared_login(clock::monotonic_msec() + SHARED_LOGIN_WAIT_MS,
                                  [this, name, payload, recovery, done] { send_rpc(name, payload, recovery, done); });
    send_rpc(name, payload, recovery, done);
}

// Queues itself again each frame until the shared login ends or the deadline passes. `then` runs
// in both cases; if the login is still busy, the call's own authentication fails and it is
// answered with "auth".
void AccountService::await_shared_login(std::int64_t until_ms, std::function<void()> then) {
    if (account_session::auth_busy() && static_cast<std::int64_t>(clock::monotonic_msec()) < until_ms)
        return next_frame([this, until_ms, then = std::move(then)]() mutable { await_shared_login(until_ms, std::move(then)); });
    then();
}

void AccountService::send_rpc(const std::string& name, const Record& payload, bool recovery, const RpcDone& done) {
    authenticate([this, name, payload, recovery, done](bool ready) {
        auto reply_now = [done](Record reply) {
            if (done) done(std::move(reply));
        };
        // The gate may have changed during the login, so permission is asked again and the session
        // is tested before anything is sent.
        if (!ready || (!access_gate().allows("network") && !recovery) || !session || !client)
            return reply_now(failure("auth"));
        // A payload that is no object is replaced by an empty one, since the fields below need an
        // object to go into.
        Record body = payload.is_object() ? payload : Record::object();
        const auto action = text_of(body, "action");
        if (recovery && name == "qz_online") body["recovery"] = true;
        // User and generation at sending time. A call sent at generation 4 is answered with
        // "account_changed" if the number is 5 when its reply arrives, so one account's data never
        // reaches another's callback.
        const auto uid = session->user_id;
        const auto stamp = generation;
        if (name == "qz_party" ||
            (name == "qz_online" && (action == "capabilities" || action == "enqueue" || action == "weekly_schedule" ||
                                     action == "weekly_local_admit")))
            body["app_version"] = access_gate().version_code();
        if (name == "qz_online" && (action == "capabilities" || action == "weekly_schedule")) body["remote_config_version"] = 1;
        client->rpc(*session, name, body.dump(), [this, name, payload, recovery, uid, stamp, reply_now](net::TextReply reply) {
            if ((!access_gate().allows("network") && !recovery) || generation != stamp || !session || session->user_id != uid)
                return reply_now(failure("account_changed"));
            if (!reply.ok) return reply_now(failure("service"));
            // Replies are parsed up to 1 MiB; what does not parse as an object ends as ok false.
            const auto parsed = records::parse_json(reply.value, 1u << 20);
            const bool object = parsed && parsed->is_object();
            if (object && (name == "qz_online" || name == "qz_party")) access_gate().observe_refusal(*parsed, tree());
            const auto action = text_of(payload, "action");
            // On Google Play the capabilities are withheld unless the reply states that `safety`
            // is enabled; a missing or malformed entry counts as not enabled.
            if (name == "qz_online" && action == "capabilities" && mobile_policy::is_google_play()) {
                const auto safety = object ? parsed->value("safety", Record()) : Record();
                if (!safety.is_object() || safety.value("enabled", Record()) != Record(true))
                    return reply_now(failure("privacy_unavailable"));
            }
            // A refusal carries no valid settings, so the remote configuration is taken only from
            // other replies.
            if (object && name == "qz_online" && (action == "capabilities" || action == "weekly_schedule") &&
                !access_gate().is_refusal(*parsed))
                access_gate().observe_remote_config(parsed->value("remote_config", Record()));
            // Here ok says that the gateway returned an object. Whether the action itself
            // succeeded is written inside `value`, and the caller has to look there.
            reply_now(Record{{"ok", object}, {"value", object ? *parsed : Record::object()}});
        });
    });
}

// ---------------------------------------------------------------- Google

bool AccountService::google_available() const {
    // All three plugin functions are required, because a sheet that could be opened but not read
    // or cancelled would leave the login hanging.
    return auth_available() && google_ready && secure_session::supports("requestGoogle") &&
           secure_session::supports("takeGoogleResult") && secure_session::supports("cancelGoogle");
}

// Empty text means Google can be used now; otherwise it gives the reason to show.
std::string AccountService::google_status_text() const {
    if (!access_gate().allows("google")) return access_gate().notice();
    if (!account_config::ENABLED) return "La connexion du compte est indisponible.";
    if (google_available()) return {};
    if (google_state == "checking" || google_state == "unknown") return "Vérification de la connexion Google…";
    if (google_state == "native_unavailable") return "Cette version ne peut pas ouvrir la connexion Google. Mets le jeu à jour.";
    if (google_state == "server_disabled") return "La connexion Google est désactivée sur le serveur. Tu peux continuer en invité.";
    if (google_state == "server_update") return "La connexion Google nécessite une mise à jour du service.";
    return "Impossible de vérifier Google. Vérifie ta connexion puis réessaie.";
}

// Asks the server once whether Google login is on. A failed attempt is not repeated by itself;
// retry_capabilities() or a change of the gate opens the way again.
void AccountService::check_capabilities(std::function<void()> done) {
    auto finish = [this, done] {
        if (done) later(done);
    };
    if (!access_gate().allows("google") || !account_config::ENABLED || capabilities_known || capability_attempted_)
        return finish();
    capability_attempted_ = true;
    const auto serial = ++capability_serial_;
    const auto stamp = access_gate().revision();
    // An answer counts only if no newer check has begun and the gate has not changed since;
    // otherwise just `done` is called.
    auto still = [this, serial, stamp] {
        return serial == capability_serial_ && access_gate().revision() == stamp && access_gate().allows("google");
    };
    if (!secure_session::supports("requestGoogle") || !secure_session::supports("takeGoogleResult") ||
        !secure_session::supports("cancelGoogle")) {
        // A missing plugin function is a final answer for this run, so it is marked as known and
        // no request is made.
        capabilities_known = true;
        google_ready = false;
        google_client_id.clear();
        google_state = "native_unavailable";
        changed.emit();
        return finish();
    }
    google_state = "checking";
    changed.emit();
    ensure_client();
    // This check uses the login id, not the guest id of authenticate_guest(), so asking about
    // Google does not touch the guest account.
    const auto device = identity_override.empty() ? device_identity::get_login_id() : identity_override;
    if (device.empty() || !client) {
        google_state = "network_unavailable";
        changed.emit();
        return finish();
    }
    client->authenticate_device(device, true, [this, still, done](net::SessionReply login) {
        if (!still()) {
            if (done) done();
            return;
        }
        if (!login.ok) {
            google_state = "network_unavailable";
            changed.emit();
            if (done) done();
            return;
        }
        // Kept for run_google(), which can then ask for its challenge without another device
        // login.
        bootstrap_ = login.value;
        client->rpc(login.value, "qz_account", Record{{"action", "capabilities"}}.dump(),
                    [this, still, done](net::TextReply reply) {
                        if (!still()) {
                            if (done) done();
                            return;
                        }
                        const auto parsed = reply.ok ? records::parse_json(reply.value, 64 * 1024) : std::nullopt;
                        const bool known = parsed && parsed->is_object();
                        const bool google = known && parsed->value("google", Record()) == Record(true);
                        const bool policy = known && text_of(*parsed, "auth_policy") == "guest-google-v2";
                        const auto id = known ? text_of(*parsed, "google_client_id") : std::string();
                        // All conditions must hold. With Google off and the policy right the state
                        // is "server_disabled"; with Google on but no usable client id, or with
                        // another policy, it is "server_update"; an unreadable reply gives
                        // "network_unavailable".
                        const bool ready = known && google && policy && !id.empty() && id.size() <= 256;
                        capabilities_known = known;
                        google_ready = ready;
                        google_client_id = ready ? id : std::string();
                        google_state = ready    ? "ready"
                                       : !known ? "network_unavailable"
                                       : (!policy || google) ? "server_update"
                                                             : "server_disabled";
                        changed.emit();
                        if (done) done();
                    });
    });
}

// The raised serial also silences a check still in flight, so its late answer cannot overwrite the
// new one.
void AccountService::retry_capabilities(std::function<void()> done) {
    ++capability_serial_;
    capability_attempted_ = false;
    capabilities_known = false;
    google_ready = false;
    google_client_id.clear();
    check_capabilities(std::move(done));
}

// The intent decides between linking the present guest account and signing in to whichever account
// Google names. Unknown intents are refused.
void AccountService::connect_google(std::string_view intent_view, Done done) {
    const std::string intent(intent_view);
    auto answer = [this, done](bool v) {
        if (done) later([done, v] { done(v); });
    };
    google_cancelled = false;
    if (identity_blocked()) return answer(false);
    if (intent != "continue" && intent != "link" && intent != "login" && intent != "switch") return answer(false);
    if (!google_available()) {
        message = GOOGLE_UNAVAILABLE;
        changed.emit();
        return answer(false);
    }
    // "continue" links when the player is a guest, by session or by choice, and signs in when
    // nobody is logged in or Google is already linked.
    const bool link = intent == "link" || (intent == "continue" && !google_linked && (session || login_choice::mode() == "guest"));
    if (!link) return run_google(false, intent, done);
    // Linking takes three operations in a row: the ordinary login, a fresh guest login that proves
    // the device still opens that account, and the Google exchange. Each must be closed before the
    // next auth_begin().
    authenticate([this, intent, done](bool ready) {
        if (!ready || google_linked) {
            if (done) done(false);
            return;
        }
        if (!auth_begin()) {
            if (done) done(false);
            return;
        }
        authenticate_guest(true, [this, intent, done](bool fresh) {
            if (!fresh) {
                if (done) done(false);
                return;
            }
            run_google(true, intent, done);
        });
    });
}

void AccountService::run_google(bool link, std::string intent, Done done) {
    if (!auth_begin()) {
        if (done) later([done] { done(false); });
        return;
    }
    // Switching clears the plugin's Google state before the new request.
    if (intent == "switch" && secure_session::supports("clearGoogleState")) account_plugin::provider()->clear_google_state();
    // The challenge needs some session to travel on. Its nonce goes into the Google request, so
    // the token that comes back belongs to this attempt.
    auto with_source = [this, link, done](net::GameServerSession source) {
        client->rpc(source, "qz_account", Record{{"action", "google_challenge"}, {"intent", link ? "link" : "login"}}.dump(),
                    [this, link, source, done](net::TextReply reply) {
                        if (!auth_current()) {
                            if (done) done(false);
                            return;
                        }
                        const auto parsed = reply.ok ? records::parse_json(reply.value, 64 * 1024) : std::nullopt;
                        const auto nonce = parsed ? text_of(*parsed, "nonce") : std::string();
                        if (!parsed || !parsed->is_object() || parsed->value("ok", Record()) != Record(true) || nonce.empty() ||
                            nonce.size() > 256) {
                            auth_finish("La connexion Google est indisponible. Réessaie.", done);
                            return;
                        }
                        // Only one Google request may run across the nodes. A negative ticket
                        // means another holds it.
                        const auto ticket = account_session::reserve_google(this);
                        if (ticket < 0) {
                            auth_finish("Une connexion est déjà en cours.", done);
                            return;
                        }
                        google_ticket_ = ticket;
                        // If the plugin refuses, the ticket is given back at once, or it would
                        // block the next attempt.
                        if (!account_plugin::provider()->request_google(google_client_id, nonce)) {
                            account_session::release_google(this, ticket);
                            google_ticket_ = 0;
                            auth_finish(GOOGLE_UNAVAILABLE, done);
                            return;
                        }
                        wait_google(link, source, clock::monotonic_msec(), done);
                    });
    };
    // A link must travel on the guest's own session, the account to be linked. A plain sign-in
    // uses the bootstrap session and makes a new one if less than 30 seconds are left.
    if (link && session) return with_source(*session);
    if (bootstrap_ && !bootstrap_->expires_within(now(), EXPIRY_MARGIN_S)) return with_source(*bootstrap_);
    const auto device = identity_override.empty() ? device_identity::get_login_id() : identity_override;
    if (device.empty()) {
        auth_finish(GOOGLE_UNAVAILABLE, done);
        return;
    }
    client->authenticate_device(device, true, [this, with_source, done](net::SessionReply login) {
        if (!auth_current() || !login.ok) {
            if (auth_current()) auth_finish(GOOGLE_UNAVAILABLE, done);
            else if (done) done(false);
            return;
        }
        bootstrap_ = login.value;
        with_source(login.value);
    });
}

// Installs the step that process() runs each frame until the sheet gives a result, the time runs
// out or the ticket is lost.
void AccountService::wait_google(bool link, net::GameServerSession source, std::uint64_t started_ms, Done done) {
    google_wait_ = [this, link, source, started_ms, done] {
        // Copied because stop_waiting() sets google_ticket_ to zero while the ticket is still
        // needed below.
        const auto ticket = google_ticket_;
        auto stop_waiting = [this] {
            google_wait_ = nullptr;
            google_ticket_ = 0;
        };
        const bool timed_out = clock::monotonic_msec() - started_ms >= GOOGLE_WAIT_MS;
        if (timed_out || !account_session::google_current(this, ticket)) {
            stop_waiting();
            // If the ticket is still this node's, or the time is up, the request is released and
            // cancelled and the login ends with a message. If another took it over, only `done` is
            // told, so the other's state is left alone.
            if (account_session::google_owned(this, ticket) || timed_out) {
                account_session::release_google(this, ticket);
                if (secure_session::supports("cancelGoogle")) account_plugin::provider()->cancel_google();
                auth_finish(GOOGLE_EXPIRED, done);
            } else if (done) {
                done(false);
            }
            return;
        }
        // While Google is refused the result is not collected; the wait goes on until the gate
        // allows it again or one of the tests above ends it.
        if (!access_gate().allows("google")) return;
        // Empty text means the player has not answered yet.
        const auto text = account_plugin::provider()->take_google_result();
        if (text.empty()) return;
        stop_waiting();
        account_session::release_google(this, ticket);
        // The login may have been overtaken while the sheet was open. A new operation is then
        // opened for the rest, and the attempt ends if that is not possible.
        if (!auth_current() && !auth_begin()) {
            if (done) done(false);
            return;
        }
        const auto result = text.size() <= 16384 ? records::parse_json(text, 16384) : std::nullopt;
        const auto status = result ? text_of(*result, "status") : std::string();
        auto token = result ? text_of(*result, "token") : std::string();
        if (status != "ok" || token.empty()) {
            // Lets the interface tell a player's own cancellation from a failure; both show the
            // same message.
            google_cancelled = status == "cancelled";
            auth_finish("Connexion Google annulée ou indisponible.", done);
            return;
        }
        const auto address = google_display(token);
        if (link) {
            // Linking happens in two steps: the server ties Google to the guest's account and
            // returns a ticket, which is then exchanged for a session of that account.
            client->rpc(source, "qz_account", Record{{"action", "google_link"}, {"token", token}}.dump(),
                        [this, source, address, done](net::TextReply reply) {
                            if (!auth_current()) {
                                if (done) done(false);
                                return;
                            }
                            const auto parsed = reply.ok ? records::parse_json(reply.value, 64 * 1024) : std::nullopt;
                            const bool object = parsed && parsed->is_object();
                            if (!object || parsed->value("ok", Record()) != Record(true)) {
                                google_conflict = object && text_of(*parsed, "reason") == "google_link_failed";
                                const bool conflict = google_conflict;
                                auth_finish("Association Google impossible. Tes pilotes sont conservés. Si ce compte Google est déjà "
                                            "utilisé, tu peux retrouver ce compte.",
                                            done);
                                // Set once more because listeners or `done` may start a login
                                // inside auth_finish(), and auth_begin() clears the flag.
                                google_conflict = conflict;
                                return;
                            }
                            const auto ticket_text = text_of(*parsed, "ticket");
                            if (ticket_text.empty() || ticket_text.size() > 256) {
                                auth_finish("Association non confirmée. Reconnecte-toi avec Google.", done);
                                return;
                            }
                            // No account may be created here, and accept() requires the guest's
                            // own user id, so a ticket for another account cannot replace the
                            // pilots on the device.
                            client->authenticate_custom(ticket_text, false, [this, source, address, done](net::SessionReply s) {
                                accept(s, LoginOptions{false, "google_linked", source.user_id, address}, done);
                            });
                        });
            return;
        }
        // A direct sign-in may create the account and expects no particular user. The activity
        // name also lets accept() recognise a first sign-in and adopt the "local" roster.
        client->authenticate_google(token, true, [this, address, done](net::SessionReply s) {
            accept(s, LoginOptions{false, "google_sign_in", "", address}, done);
        });
    };
}

}  // namespace velkstra::game
