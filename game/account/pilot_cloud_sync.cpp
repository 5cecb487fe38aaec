#include "game/account/pilot_cloud_sync.hpp"

#include <algorithm>
#include <ctime>
#include <map>

#include "engine/core/clock.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/translation.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/online_config.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/career_generation.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/journal_budget.hpp"
#include "game/progression/ledger_json.hpp"
#include "game/progression/ledger_merge.hpp"
#include "game/progression/performance.hpp"
#include "game/progression/server_statistics.hpp"
#include "game/core/text.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/age_access.hpp"

namespace velkstra::game::pilot_cloud_sync {
namespace {

constexpr std::size_t PROFILE_TEXT_LIMIT = 64 * 1024;
const char* const ACCOUNT = "Ce pilote est lié à un autre compte. Reconnecte ce compte ou restaure un autre pilote.";
const char* const DELETE_DISK = "La suppression n’a pas pu être enregistrée sur cet appareil. Réessaie.";
const char* const CAPACITY = "Capacité du journal de progression atteinte. Les sauvegardes sont conservées.";
const char* const DIVERGED =
    "La progression de ce pilote doit être réconciliée avec sa sauvegarde. Les deux copies sont conservées.";
const char* const INCOMPATIBLE = "Sauvegarde incompatible. Les deux copies sont conservées ; aucun ancien résultat n’est importé.";
const char* const SAVE_CONFLICT = "La sauvegarde a changé pendant la synchronisation. Réessaie ; les deux copies sont conservées.";
// A ledger or pilot file that could not be read whole, or came from its backup.
const char* const RECOVERED =
    "Les données de ce pilote étaient endommagées sur cet appareil. Elles ont été reprises de sa sauvegarde en ligne ; la copie "
    "endommagée est conservée.";
const char* const DAMAGED =
    "Les données de ce pilote sont endommagées sur cet appareil. Elles ne sont pas envoyées à la sauvegarde ; les fichiers sont "
    "conservés.";
const char* const RELINKED = "Le lien de ce pilote avec sa sauvegarde était endommagé. Il a été rétabli sans créer de nouveau pilote.";
// At most this many cloud pilots are pulled to find the one a damaged binding named.
constexpr std::size_t RELINK_PULLS = 8;

std::string text_of(const Record& r, const char* key) {
    if (!r.is_object()) return {};
    const auto v = r.value(key, Record());
    return v.is_string() ? v.get<std::string>() : std::string();
}

Record fail(std::string_view reason, std::string_view message = {}) {
    Record r{{"ok", false}, {"reason", std::string(reason)}};
    if (!message.empty()) r["message"] = std::string(message);
    return r;
}

// A failed RpcReply goes back as it came; the gateway's answer that was no record gets the
// reason "service", so every failure names one.
Record refused(Record reply) {
    if (!reply.contains("reason")) reply["reason"] = "service";
    return reply;
}

std::string ledger_hash(const Record& ledger) { return ledger_merge::ledger_hash(ledger); }

std::string now_text() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &local);
    return out;
}

std::string profile_text(const std::string& profile) {
    const auto read = files::read_file(files::user_path(profiles::profile_path(profile)), PROFILE_TEXT_LIMIT);
    // The cloud keeps the record, not the file's seal: a copy taken from it then reads back equal.
    return read.ok() ? profiles::unsealed_text(profiles::profile_path(profile), read.bytes) : std::string();
}

// Whether the pilot file is there but did not read whole (readers fall back to its backup).
bool profile_damaged(const std::string& profile) {
    const auto loaded = profiles::load_config(profiles::profile_path(profile), PROFILE_TEXT_LIMIT);
    return loaded.source == profiles::LoadSource::Backup || loaded.source == profiles::LoadSource::Unreadable;
}

// Whether the local ledger lost events the base holds: the journal only grows, so such a ledger
// is an older or emptied one, never a newer truth.
bool lost_events(const Record& base, const Record& local) {
    const Record mine = records::get_record(local, "local_events");
    const Record synced = records::get_record(base, "local_events");
    for (const auto& [id, unused] : synced.items())
        if (!mine.contains(id)) return true;
    return false;
}

// The reasons a save answer gives, with the player's sentence.
Record save_refusal(const std::string& reason) {
    if (reason == "pilot_owned")
        return fail(reason, "Ce pilote est déjà lié à un autre compte. Reconnecte son compte pour le retrouver. Tes données "
                            "locales sont conservées.");
    if (reason == "name_taken")
        return fail(reason, "Ce nom de pilote est déjà utilisé en ligne. Renomme ce pilote dans Mes pilotes, puis réessaie. "
                            "Tes données locales sont conservées.");
    if (reason == "name_reserved") return fail(reason, "Le préfixe [BOT] est réservé aux bots. Renomme ce pilote dans Mes pilotes.");
    if (reason == "name_invalid") return fail(reason, "Ce nom de pilote n’est pas accepté. Renomme ce pilote dans Mes pilotes.");
    if (reason == "pilot_limit") return fail(reason, "Ce compte possède déjà 3 pilotes. Retrouve un pilote existant.");
    return fail("save");
}

constexpr std::uint64_t LOCK_MS = 20000;
const char* const BUSY = "Une sauvegarde est déjà en cours. Réessaie dans un instant.";

struct Lock {
    ObjectId owner;
    std::uint64_t deadline_ms = 0;
    std::string token;
};

std::map<std::string, Lock>& locks() {
    static std::map<std::string, Lock> table;
    return table;
}

constexpr int MAX_SAVES = 6;

// A generated name that could not be reserved under one session is not tried again under it:
// every sync of the pilot (the roster's, the online page's, the friends') would otherwise send
// its six saves again. A new session, the reconnection the player is told about, tries again.
struct Refusal {
    std::string session;
    std::string name;
};
std::map<std::string, Refusal>& refusals() {
    static std::map<std::string, Refusal> table;
    return table;
}
std::string session_key(const AccountService& s) {
    if (!s.session) return {};
    return s.session->user_id + "\n" + (s.session->refresh_token.empty() ? s.session->token : s.session->refresh_token);
}
bool refused_before(const AccountService& s, const std::string& profile, const std::string& name) {
    const auto it = refusals().find(profile);
    return it != refusals().end() && it->second.session == session_key(s) && it->second.name == name;
}
// The reservation's failure reaches every node of the account, so the pilots and account pages,
// which read the garage's node, show it whichever node ran the sync.
void spread_notice(const AccountService& s, const Record& failure) {
    const auto notice = text_of(failure, "message");
    for (const auto id : account_session::watchers()) {
        auto* node = dynamic_cast<AccountService*>(Object::from_id(id));
        if (!node || !node->session || node->session->user_id != s.session->user_id || node->pilot_sync_notice == notice)
            continue;
        node->pilot_sync_notice = notice;
        node->changed.emit();
    }
}
void note_refusal(const AccountService& s, const std::string& profile, const std::string& name, const Record& failure) {
    refusals()[profile] = Refusal{session_key(s), name};
    spread_notice(s, failure);
}

struct Run;
struct SaveState {
    Record binding;
    Record ledger;
    std::string text;
    Record declaration;
    bool keeps_age = false;
    bool reserving = false;
    int sent = 0;
};
void send_save(std::shared_ptr<Run> run, std::shared_ptr<SaveState> state);

bool hold(const std::string& profile, const std::string& token);

struct Run {
    ObjectId service;
    std::string profile;
    std::string uid;
    std::string token;
    std::int64_t stamp = 0;
    Record binding;
    Record receipts = Record::array();
    AccountService::RpcDone done;
    bool lost_lock = false;
    // The binding was damaged and has just been tied again to the account's cloud pilot: its
    // merge base is lost.
    bool relinked = false;
    // What the player is told with a successful result.
    std::string notice;

    // The account check after a wait, and the lease: the pilot's lock must still carry this
    // run's token (else the run stops as "busy"), and each check extends it while the run lives.
    AccountService* current() {
        if (!token.empty() && !hold(profile, token)) {
            lost_lock = true;
            return nullptr;
        }
        auto* s = dynamic_cast<AccountService*>(Object::from_id(service));
        if (!s || !access_gate().allows("cloud") || s->generation != stamp || !s->session || s->session->user_id != uid)
            return nullptr;
        return s;
    }
    // The failure after a failed check: "busy" when the lock was taken over, else `reason`.
    Record stopped(std::string_view reason) const { return lost_lock ? fail("busy", BUSY) : fail(reason); }
};

// A server's name for a pilot: trimmed, cut to the name length, and accepted by the local name
// rules (another local pilot's name excepted for `profile`), else "".
std::string checked_name(const std::string& raw, const std::string& profile) {
    if (raw.size() > 1024) return {};
    const auto name = text::left(text::trim_control(raw), profiles::NAME_LIMIT);
    if (name.empty() || !profiles::name_error(name, profile).empty()) return {};
    return name;
}

// Writes the binding after an exchange that left both sides equal.
void settle(Run& run, Record binding, const Record& ledger, const std::string& text, const Record& declaration) {
    binding["ledger"] = ledger;
    binding["ledger_hash"] = ledger_hash(ledger);
    binding["profile_hash"] = hash::sha256_hex(text);
    binding["synced_at"] = now_text();
    binding["age_declaration"] = declaration;
    const auto pilot = text_of(binding, "pilot");
    if (!ok(cloud_binding::persist(run.profile, binding))) return run.done(Record{{"ok", false}, {"pilot", pilot}});
    if (!run.receipts.empty()) (void)player_statistics::record_receipts(run.profile, pilot, run.receipts);
    Record result{{"ok", true}, {"pilot", pilot}};
    if (!run.notice.empty()) result["message"] = run.notice;
    run.done(std::move(result));
}

Record progression_conflict(const Record& binding, const std::string& cause) {
    return Record{{"ok", false},         {"reason", "conflict"}, {"cause", cause},   {"pilot", text_of(binding, "pilot")},
                  {"identity_verified", true}, {"message", DIVERGED}};
}

void pulled(std::shared_ptr<Run> run, Record reply) {
    if (!run->current()) return run->done(run->stopped("account_changed"));
    if (reply.value("ok", false) != true) return run->done(refused(std::move(reply)));
    const auto answer = reply.value("value", Record());
    if (!answer.is_object()) return run->done(fail("contract"));
    const auto& profile = run->profile;
    if (answer.value("deleted", Record()) == Record(true)) {
        if (!ok(profiles::remove_local(profile))) return run->done(fail("disk", DELETE_DISK));
        return run->done(Record{{"ok", true}, {"deleted", true}});
    }
    bool found = answer.value("found", Record()) == Record(true);
    const bool keeps_age = answer.value("pilot_age", Record()) == Record(1);
    const auto copy = found ? answer.value("value", Record()) : Record::object();
    const auto version = text_of(answer, "version");
    if (found && (!copy.is_object() || !copy.value("ledger", Record()).is_object() || version.empty() || version.size() > 128))
        return run->done(fail("contract"));
    // Text from the server is bounded before it can replace anything.
    const auto their_text = text_of(copy, "profile");
    if (their_text.size() > PROFILE_TEXT_LIMIT) return run->done(fail("contract"));
    auto binding = run->binding;
    const auto copy_declaration = copy.value("age_declaration", Record::object());
    const auto reconciled =
        age_access::reconcile_declaration(profile, copy_declaration, binding.value("age_declaration", Record::object()));
    if (!reconciled.ok) return run->done(Record{{"ok", false}});
    if (!run->current()) return run->done(run->stopped("age_changed"));
    const Record declaration = reconciled.value;

    // A pilot never saved that still carries its generated name takes the name of its copy, when
    // that name passes the local rules; otherwise its own checked name stays.
    if (found && text_of(binding, "version").empty() && !profile_damaged(profile)) {
        const auto automatic = profiles::automatic_name(profile);
        const auto raw = text_of(copy, "name");
        if (!automatic.empty()) {
            if (raw.empty()) return run->done(fail("contract"));
            const auto name = checked_name(raw, profile);
            if (!name.empty() && name != automatic && !ok(profiles::replace_automatic_name(profile, automatic, name)))
                return run->done(fail("disk"));
        }
    }
    const auto receipts = copy.value("recent", Record());
    if (receipts.is_array()) run->receipts = receipts;
    const auto local_read = achievements::read(profile);
    auto ledger = local_read.ledger;
    auto text = profile_text(profile);
    const auto base_raw = binding.value("ledger", Record());
    const Record base = base_raw.is_object() ? achievements::migrated(base_raw) : Record::object();
    // A ledger that did not read whole, or is older than the last sync, is never sent as the
    // truth: the copy is taken as the base it lost. The same for a pilot file, and for a
    // ledger whose base went with a damaged binding.
    const bool ledger_damaged = !local_read.readable || local_read.from_backup || lost_events(base, ledger);
    const bool text_damaged = profile_damaged(profile);
    const bool lost_base = ledger_damaged || run->relinked;
    if (!found && (ledger_damaged || text_damaged)) return run->done(fail("damaged", DAMAGED));
    if (found && performance::is_current(ledger)) {
        // A local career ledger over an older server copy replaces it (saved under the copy's
        // version and sequence, its receipts dropped); a copy of the same career must be of this
        // career's pilot; anything else keeps both copies.
        const auto& their_ledger = copy["ledger"];
        const auto policy = career_generation::remote_policy(ledger, their_ledger);
        if (policy == "replace_old_remote") {
            binding["version"] = version;
            binding["seq"] = copy.value("seq", Record(0));
            run->receipts = Record::array();
            found = false;
        } else if (policy != "same_generation" || !career_generation::valid(their_ledger) ||
                   records::get_text(records::get_record(their_ledger, "career"), "pilot_id") !=
                       records::get_text(records::get_record(ledger, "career"), "pilot_id")) {
            return run->done(fail("generation", INCOMPATIBLE));
        }
    }
    if (found) {
        const auto& raw_theirs = copy["ledger"];
        if (!journal_budget::accepts(raw_theirs)) return run->done(fail("capacity", CAPACITY));
        // The copy's ledger as this device would read it back, so the comparisons see content.
        const Record theirs = achievements::migrated(raw_theirs);
        // The server's pilot file text replaces an unchanged local one, and always a damaged
        // one: checked before anything of the copy is written.
        if (text_damaged && their_text.empty()) return run->done(fail("damaged", DAMAGED));
        const bool take_text = text_damaged || (hash::sha256_hex(text) == text_of(binding, "profile_hash") &&
                                                !their_text.empty() && their_text != text);
        const auto unusable = [&] { return run->done(text_damaged ? fail("damaged", DAMAGED) : fail("contract")); };
        ConfigFile parsed;
        if (take_text) {
            if (!parsed.parse(their_text, PROFILE_TEXT_LIMIT)) return unusable();
            const auto name = checked_name(parsed.get_text("driver", "name"), profile);
            if (name.empty()) return unusable();
            parsed.set_value("driver", "name", name);
        }
        if (lost_base) {
            const auto recovered = ledger_merge::recover_onto(local_read.readable ? ledger : Record::object(), theirs, profile);
            if (recovered.value("ok", false) != true) return run->done(progression_conflict(binding, text_of(recovered, "reason")));
            if (ledger_damaged || !ledger_json::same(recovered["ledger"], ledger)) {
                if (!ok(ledger_merge::repair_ledger(profile, recovered["ledger"]))) return run->done(fail("disk"));
                ledger = achievements::data(profile);
            }
        } else switch (ledger_merge::decide(base, text_of(binding, "ledger_hash"), ledger, theirs)) {
            case ledger_merge::Decision::Nothing:
            case ledger_merge::Decision::KeepLocal:
                break;
            case ledger_merge::Decision::TakeRemote:
                // Only the server's copy moved on (another device, an online round): take it.
                if (!ok(ledger_merge::apply_ledger(profile, theirs))) return run->done(fail("disk"));
                ledger = achievements::data(profile);
                break;
            case ledger_merge::Decision::Merge: {
                const auto merged = ledger_merge::merge_local(base, ledger, theirs, profile);
                if (merged.value("ok", false) != true)
                    return run->done(progression_conflict(binding, text_of(merged, "reason")));
                if (!ok(ledger_merge::apply_ledger(profile, merged["ledger"]))) return run->done(fail("disk"));
                ledger = achievements::data(profile);
                break;
            }
        }
        if (take_text) {
            if (!ok(profiles::save_config(parsed, profiles::profile_path(profile)))) return run->done(fail("disk"));
            text = profile_text(profile);
        }
        if (ledger_damaged || text_damaged) run->notice = RECOVERED;
        else if (run->relinked) run->notice = RELINKED;
        binding["version"] = version;
        binding["seq"] = copy.value("seq", Record(0));
        const auto their_declaration = age_access::valid_cloud_declaration(copy_declaration);
        if (ledger_json::same(theirs, ledger) && text == their_text &&
            (!keeps_age || declaration.empty() || declaration == their_declaration))
            return settle(*run, binding, ledger, text, their_declaration);
    }
    if (!journal_budget::accepts(ledger)) return run->done(fail("capacity", CAPACITY));
    auto state = std::make_shared<SaveState>(SaveState{binding, ledger, text, declaration, keeps_age});
    // A first save of a pilot that still carries its generated name reserves that name.
    const auto automatic = !found && text_of(binding, "version").empty() ? profiles::automatic_name(profile) : std::string();
    if (automatic.empty()) return send_save(run, state);
    auto* service = run->current();
    if (!service) return run->done(run->stopped("account_changed"));
    if (refused_before(*service, profile, automatic)) {
        auto failure = automatic_name_error();
        spread_notice(*service, failure);
        return run->done(std::move(failure));
    }
    state->reserving = true;
    const Record probe{{"action", "capabilities"},
                       {"build", std::string(online_config::MODES_BUILD)},
                       {"client_features", Record::array({"pilot_social_v1"})},
                       {"social_version", 1}};
    run->current()->call_rpc("qz_online", probe, [run, state, automatic](Record reply) {
        if (!run->current()) return run->done(run->stopped("account_changed"));
        if (profiles::automatic_name(run->profile) != automatic) return run->done(fail("profile_changed"));
        const auto names = reply.value("value", Record::object()).value("pilot_names", Record());
        if (reply.value("ok", false) != true || !names.is_object() || names.value("enabled", Record()) != Record(true) ||
            text_of(names, "policy") != "unique-pilot-names-v1")
            return run->done(automatic_name_error());
        send_save(run, state);
    });
}

void send_save(std::shared_ptr<Run> run, std::shared_ptr<SaveState> state) {
    auto* service = run->current();
    if (!service) return run->done(run->stopped("account_changed"));
    const auto name = profiles::title(run->profile);
    const auto& binding = state->binding;
    Record save{{"action", "save"},
                {"pilot", text_of(binding, "pilot")},
                {"version", text_of(binding, "version")},
                {"seq", binding.value("seq", Record(0))},
                {"name", name},
                {"profile", state->text},
                {"ledger", state->ledger}};
    if (state->keeps_age && !state->declaration.empty()) save["age_declaration"] = state->declaration;
    if (state->reserving) save["automatic_name"] = true;
    ++state->sent;
    service->call_rpc("qz_online", save, [run, state, name](Record reply) {
        auto* service_now = run->current();
        if (!service_now) return run->done(run->stopped("account_changed"));
        if (reply.value("ok", false) != true) return run->done(refused(std::move(reply)));
        const auto answer = reply.value("value", Record::object());
        const auto reason = text_of(answer, "reason");
        if (state->reserving && reason == "name_taken" && state->sent < MAX_SAVES) {
            // Another generated name, longer after each refusal: 6 digits, then 7 up to 10.
            auto next = profiles::generated_name(5 + state->sent);
            for (int tries = 0; !profiles::name_error(next, run->profile).empty() && tries < 20; ++tries)
                next = profiles::generated_name(10);
            if (!ok(profiles::replace_automatic_name(run->profile, name, next))) return run->done(fail("profile_changed"));
            state->text = profile_text(run->profile);
            return send_save(run, state);
        }
        if (answer.value("conflict", Record()) == Record(true)) return run->done(fail("conflict", SAVE_CONFLICT));
        if (reason == "names_unavailable" || (reason == "name_taken" && state->reserving)) {
            auto failure = automatic_name_error();
            if (state->reserving) note_refusal(*service_now, run->profile, profiles::automatic_name(run->profile), failure);
            return run->done(std::move(failure));
        }
        if (answer.value("saved", Record()) != Record(true)) return run->done(save_refusal(reason));
        const auto version = text_of(answer, "version");
        if (version.empty() || version.size() > 128) return run->done(fail("contract"));
        auto binding = state->binding;
        binding["version"] = version;
        const auto kept = answer.value("pilot_age", Record()) == Record(1) ? state->declaration
                                                                             : binding.value("age_declaration", Record::object());
        settle(*run, binding, state->ledger, state->text, kept);
    });
}

}  // namespace

Record automatic_name_error() {
    return fail("names_unavailable",
                translation::english()
                    ? "Your automatic name could not be reserved yet. Reconnect to try again. Your local data is safe."
                    : "Le nom automatique n’a pas encore pu être réservé. Nouvelle tentative à la reconnexion. Tes données "
                      "locales sont conservées.");
}

std::string try_lock(const AccountService& owner, const std::string& profile, std::uint64_t deadline_ms) {
    auto& table = locks();
    if (const auto it = table.find(profile); it != table.end()) {
        const bool stale = Object::from_id(it->second.owner) == nullptr || clock::monotonic_msec() > it->second.deadline_ms;
        if (!stale) return {};
        table.erase(it);
    }
    const auto token = random::secure_hex(8);
    table[profile] = Lock{owner.instance_id(), deadline_ms, token};
    return token;
}

namespace {
bool hold(const std::string& profile, const std::string& token) {
    auto& table = locks();
    const auto it = table.find(profile);
    if (it == table.end() || it->second.token != token) return false;
    it->second.deadline_ms = std::max(it->second.deadline_ms, clock::monotonic_msec() + LOCK_MS);
    return true;
}
}  // namespace

bool holds(const std::string& profile, const std::string& token) { return hold(profile, token); }

bool locked(const std::string& profile) { return locks().count(profile) > 0; }

void unlock(const std::string& profile, const std::string& token) {
    auto& table = locks();
    if (const auto it = table.find(profile); it != table.end() && it->second.token == token) table.erase(it);
}

namespace {

void run_sync(AccountService& service, const std::string& profile, const std::string& token, AccountService::RpcDone done);
Record fresh_binding(const std::string& account, const std::string& pilot);
void pull(std::shared_ptr<Run> run, Record binding);
void relink(std::shared_ptr<Run> run, cloud_binding::BindingRead read);

// Takes the pilot's lock, waiting a frame at a time until its own deadline.
void wait_lock(ObjectId id, std::string profile, std::uint64_t deadline, AccountService::RpcDone done) {
    auto* service = dynamic_cast<AccountService*>(Object::from_id(id));
    if (!service) return done(fail("account_changed"));
    const auto token = try_lock(*service, profile, deadline);
    if (token.empty()) {
        if (clock::monotonic_msec() > deadline) return done(fail("busy", BUSY));
        service->next_frame([id, profile, deadline, done] { wait_lock(id, profile, deadline, done); });
        return;
    }
    run_sync(*service, profile, token, [profile, token, done](Record result) {
        unlock(profile, token);
        done(std::move(result));
    });
}

}  // namespace

void sync(AccountService& service, const std::string& profile, AccountService::RpcDone done) {
    if (!access_gate().allows("cloud")) return done(fail("age_restricted"));
    wait_lock(service.instance_id(), profile, clock::monotonic_msec() + LOCK_MS, std::move(done));
}

namespace {

void run_sync(AccountService& service, const std::string& profile, const std::string& token, AccountService::RpcDone done) {
    auto run = std::make_shared<Run>();
    run->service = service.instance_id();
    run->profile = profile;
    run->token = token;
    // A pilot in step with its copy has its statistics backed up next, without waiting for it.
    run->done = [id = service.instance_id(), profile, done = std::move(done)](Record result) {
        const auto pilot = text_of(result, "pilot");
        if (result.value("ok", false) == true && !pilot.empty())
            if (auto* s = dynamic_cast<AccountService*>(Object::from_id(id))) s->sync_player_statistics(profile, pilot);
        if (done) done(std::move(result));
    };
    if (!access_gate().allows("cloud")) return run->done(fail("age_restricted"));
    if (!profiles::listed(profile)) return run->done(fail("auth"));
    service.authenticate([run](bool ready) {
        if (!hold(run->profile, run->token)) return run->done(fail("busy", BUSY));
        auto* s = dynamic_cast<AccountService*>(Object::from_id(run->service));
        if (!ready || !s || !s->session) return run->done(fail("auth"));
        run->uid = s->session->user_id;
        run->stamp = s->generation;
        const auto read = cloud_binding::read(run->profile);
        if (read.damaged) {
            if (!read.salvaged_account.empty() && read.salvaged_account != run->uid) return run->done(fail("account", ACCOUNT));
            return relink(run, read);
        }
        auto binding = read.state;
        if (text_of(binding, "account") != run->uid) {
            if (!binding.empty()) return run->done(fail("account", ACCOUNT));
            binding = fresh_binding(run->uid, "p_" + random::secure_hex(16));
            if (!ok(cloud_binding::persist(run->profile, binding))) return run->done(fail("disk"));
        }
        pull(run, binding);
    });
}

Record fresh_binding(const std::string& account, const std::string& pilot) {
    return Record{{"account", account}, {"pilot", pilot},      {"version", ""},
                  {"seq", 0},           {"ledger_hash", ""}, {"profile_hash", ""}};
}

void pull(std::shared_ptr<Run> run, Record binding) {
    auto* s = run->current();
    if (!s) return run->done(run->stopped("account_changed"));
    // A damaged pilot file is not named here: the copy's text replaces it, or the sync refuses it.
    if (!profile_damaged(run->profile) && !ok(profiles::ensure_default_name(run->profile))) return run->done(fail("disk"));
    run->binding = binding;
    s->call_rpc("qz_online", Record{{"action", "pull"}, {"pilot", text_of(binding, "pilot")}},
                [run](Record reply) { pulled(run, std::move(reply)); });
}

// How many of the local journal's events the copy's journal holds; -1 for a copy that is the
// local ledger itself, so a pilot without local rounds is still found.
std::int64_t shared_events(const Record& local, const Record& copy) {
    const Record theirs = records::get_record(records::get_record(copy, "ledger"), "local_events");
    const Record mine = records::get_record(local, "local_events");
    std::int64_t shared = 0;
    for (const auto& [id, unused] : mine.items())
        if (theirs.contains(id)) ++shared;
    if (shared == 0 && ledger_json::same(achievements::migrated(records::get_record(copy, "ledger")), local)) return -1;
    return shared;
}

// Ties the pilot again to `pilot` after its binding was found damaged: a binding without a base,
// so the sync takes the copy as the base it lost.
void relinked(std::shared_ptr<Run> run, const cloud_binding::BindingRead& read, const std::string& pilot) {
    if (!run->current()) return run->done(run->stopped("account_changed"));
    auto binding = fresh_binding(run->uid, pilot);
    const auto kept = read.state.value("age_declaration", Record());
    if (text_of(read.state, "pilot") == pilot && kept.is_object()) binding["age_declaration"] = kept;
    if (!ok(cloud_binding::persist(run->profile, binding))) return run->done(fail("disk"));
    run->relinked = true;
    pull(run, binding);
}

// Pulls the listed copies one by one and keeps the one whose journal holds most of the local
// one's events (or that is the local ledger itself).
void match_copies(std::shared_ptr<Run> run, cloud_binding::BindingRead read, std::vector<std::string> ids, std::size_t next,
                  std::string best, std::int64_t best_shared) {
    auto* s = run->current();
    if (!s) return run->done(run->stopped("account_changed"));
    if (next >= ids.size() || next >= RELINK_PULLS) {
        if (!best.empty()) return relinked(run, read, best);
        // No copy of the account is this pilot: it gets a cloud pilot of its own, but only from
        // a ledger that read whole (a damaged one would then be sent as the truth).
        const auto local = achievements::read(run->profile);
        if (!local.readable || local.from_backup) return run->done(fail("damaged", DAMAGED));
        const auto binding = fresh_binding(run->uid, "p_" + random::secure_hex(16));
        if (!ok(cloud_binding::persist(run->profile, binding))) return run->done(fail("disk"));
        return pull(run, binding);
    }
    const auto id = ids[next];
    s->call_rpc("qz_online", Record{{"action", "pull"}, {"pilot", id}},
                [run, read, ids, next, id, best, best_shared](Record reply) {
                    if (!run->current()) return run->done(run->stopped("account_changed"));
                    if (reply.value("ok", false) != true) return run->done(refused(std::move(reply)));
                    const auto answer = reply.value("value", Record::object());
                    auto chosen = best;
                    auto most = best_shared;
                    if (answer.is_object() && answer.value("found", Record()) == Record(true)) {
                        const auto shared = shared_events(achievements::read(run->profile).ledger, answer.value("value", Record()));
                        if (shared != 0 && (chosen.empty() || shared > most)) {
                            chosen = id;
                            most = shared;
                        }
                    }
                    match_copies(run, read, ids, next + 1, chosen, most);
                });
}

// A damaged binding is tied again to the account's cloud pilot it named (or whose journal
// holds the local one) before any new cloud pilot is made: a new id would put a second copy
// of the same progress on the account.
void relink(std::shared_ptr<Run> run, cloud_binding::BindingRead read) {
    auto* s = run->current();
    if (!s) return run->done(run->stopped("account_changed"));
    s->list_pilots([run, read](Record listed) {
        if (!run->current()) return run->done(run->stopped("account_changed"));
        if (listed.value("ok", false) != true) return run->done(refused(std::move(listed)));
        std::vector<std::string> ids;
        for (const auto& p : listed["value"]["pilots"]) ids.push_back(text_of(p, "id"));
        if (!read.salvaged_pilot.empty() && std::find(ids.begin(), ids.end(), read.salvaged_pilot) != ids.end())
            return relinked(run, read, read.salvaged_pilot);
        match_copies(run, read, ids, 0, "", 0);
    });
}

}  // namespace
}  // namespace velkstra::game::pilot_cloud_sync
