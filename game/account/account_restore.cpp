// Restoring a cloud copy as a new local pilot, and the statistics backup that follows a restore
// or a cloud sync. Everything the server sends is checked before anything local is written: the
// ledger must fit the journal budget, the pilot file text must parse and carry a name the local
// name rules accept.
#include "game/account/account_service.hpp"

#include "engine/core/config_file.hpp"
#include "engine/core/hash.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/statistics_backup.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/career_generation.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/journal_budget.hpp"
#include "game/progression/ledger_merge.hpp"
#include "game/core/text.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/age_access.hpp"

namespace velkstra::game {

namespace {

constexpr std::size_t PROFILE_TEXT_LIMIT = 64 * 1024;
const char* const CAPACITY = "Capacité du journal de progression atteinte. Les sauvegardes sont conservées.";
const char* const STATISTICS_CHANGED =
    "Les statistiques locales ont changé pendant la restauration. Les deux copies sont conservées : tu peux utiliser "
    "le pilote local dans Mes pilotes ; la sauvegarde distante n’a pas été modifiée.";
const char* const STATISTICS_INCOMPLETE =
    "La progression du pilote est conservée dans Mes pilotes. La restauration des statistiques est incomplète. "
    "Réessaie RESTAURER UNE COPIE pour ce même pilote : aucune copie supplémentaire ne sera créée.";

// Holds the replacement for the statistics step. While it is empty, the built-in
// statistics_backup::sync_backup runs.
AccountService::StatisticsBackup& statistics_slot() {
    static AccountService::StatisticsBackup backup;
    return backup;
}

std::string text_of(const Record& r, const char* key) {
    if (!r.is_object()) return {};
    const auto v = r.value(key, Record());
    return v.is_string() ? v.get<std::string>() : std::string();
}

Record failure(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }
Record bare() { return Record{{"ok", false}}; }

// SHA-256 of the ledger's compact JSON with every object's keys sorted.
std::string ledger_hash(const Record& ledger) { return ledger_merge::ledger_hash(ledger); }

// Either feature is enough, so a restore can run under "profile_recovery" while "cloud" is closed.
bool cloud_allowed() { return access_gate().allows("cloud") || access_gate().allows("profile_recovery"); }

}  // namespace

void AccountService::set_statistics_backup(StatisticsBackup backup) { statistics_slot() = std::move(backup); }

namespace {
AccountService::StatisticsResolution& resolution_slot() {
    static AccountService::StatisticsResolution resolution;
    return resolution;
}
}  // namespace

void AccountService::set_statistics_resolution(StatisticsResolution resolution) { resolution_slot() = std::move(resolution); }

void AccountService::resolve_restore_conflict(const std::string& profile, const std::string& pilot, const std::string& choice,
                                              RpcDone done) {
    // The slot is copied before the call, so installing another resolution while this one runs
    // does not destroy the callable in use.
    if (auto resolve = resolution_slot()) return resolve(*this, profile, pilot, choice, std::move(done));
    statistics_backup::resolve_restore_conflict(*this, profile, pilot, choice, std::move(done));
}

void AccountService::statistics_backup(const std::string& profile, const std::string& pilot, bool restore, RpcDone done) {
    if (auto backup = statistics_slot()) return backup(*this, profile, pilot, restore, std::move(done));
    statistics_backup::sync_backup(*this, profile, pilot, restore, std::move(done));
}

void AccountService::sync_player_statistics(std::string profile, std::string pilot) {
    // Stricter than cloud_allowed: "profile_recovery" alone does not open this sync. Its result is
    // dropped, so a failure here is not reported to the caller.
    if (!access_gate().allows("cloud")) return;
    statistics_backup(profile, pilot, false, [](Record) {});
}

// Finds the local pilot whose restore from this cloud pilot stopped before its statistics were
// complete. restore_copy sets the flag in the binding and restore_statistics erases it; the first
// match in the order of the ids wins, and an empty string means there is none.
std::string AccountService::pending_restore(std::string_view account, std::string_view pilot) {
    if (account.empty() || pilot.empty()) return {};
    for (const auto& id : profiles::ids()) {
        const auto binding = cloud_binding::state(id);
        if (text_of(binding, "account") == account && text_of(binding, "pilot") == pilot &&
            binding.value("statistics_restore_pending", Record()) == Record(true))
            return id;
    }
    return {};
}

// Resuming reuses a pilot that already exists, so a full roster forbids a new copy but not the
// completion of an unfinished one.
bool AccountService::can_restore_copy(const AccountService& service, std::string_view pilot) {
    return profiles::can_create() || (service.session && !pending_restore(service.session->user_id, pilot).empty());
}

// Authenticates, then either resumes an unfinished restore or pulls the cloud copy, checks it,
// creates the pilot and writes its file, ledger and binding. Both paths end in restore_statistics,
// which reports the final result through done.
void AccountService::restore_copy(std::string_view pilot_view, RpcDone done) {
    // The callbacks below run after the caller's view may have expired, so they capture this owned
    // copy.
    const std::string pilot(pilot_view);
    if (!cloud_allowed()) {
        later([done] { done(failure("age_restricted")); });
        return;
    }
    authenticate([this, pilot, done](bool ready) {
        if (!ready || !session) return done(failure("auth"));
        const auto uid = session->user_id;
        // Compared again, with the user id, when replies arrive: the id alone would not reveal
        // that the generation moved on under the same user.
        const auto stamp = generation;
        // Must come before the pilot limit check and the pull: a retry then continues with the
        // same local pilot instead of creating a second copy.
        if (const auto resumed = pending_restore(uid, pilot); !resumed.empty())
            return restore_statistics(resumed, pilot, uid, stamp, done);
        const Record limit{{"ok", false}, {"reason", "pilot_limit"}, {"message", std::string(profiles::LIMIT_MESSAGE)}};
        if (!profiles::can_create()) return done(limit);
        call_rpc("qz_online", Record{{"action", "pull"}, {"pilot", pilot}}, [this, pilot, uid, stamp, limit, done](Record reply) {
            if (!cloud_allowed() || generation != stamp || !session || session->user_id != uid)
                return done(failure("account_changed"));
            // The answer is nested: this object holds "found" and "version", and the copy itself
            // lies under its own "value" member.
            const auto value = reply.value("value", Record());
            if (reply.value("ok", false) != true || !value.is_object() || value.value("found", Record()) != Record(true))
                return done(bare());
            const auto copy = value.value("value", Record());
            const auto ledger = copy.is_object() ? copy.value("ledger", Record()) : Record();
            const auto version = text_of(value, "version");
            const auto seq = copy.is_object() ? copy.value("seq", Record()) : Record();
            if (!ledger.is_object() || version.empty() || version.size() > 128 || !seq.is_number_integer())
                return done(bare());
            // Refusing here, before a pilot exists, means a ledger over the budget leaves no local
            // trace.
            if (!journal_budget::accepts(ledger))
                return done(Record{{"ok", false}, {"reason", "capacity"}, {"message", CAPACITY}});
            // A career ledger is checked (and, with the switch on, an older one prepared) before
            // any pilot is created for it.
            const auto prepared = career_generation::prepare_restored(ledger, pilot);
            if (prepared.value("ok", false) != true)
                return done(Record{{"ok", false}, {"reason", records::get_text(prepared, "reason", "generation")}});
            const Record restored = prepared["ledger"];
            const auto text = text_of(copy, "profile");
            ConfigFile parsed;
            // The size is tested before the parser sees the text, and the parser gets the same
            // limit of 65536 bytes.
            if (text.empty() || text.size() > PROFILE_TEXT_LIMIT || !parsed.parse(text, PROFILE_TEXT_LIMIT)) return done(bare());
            // The name the copy's text carries becomes the pilot's when it passes the local rules;
            // one another local pilot already bears gives way to the checked creation name.
            const auto carried = text::left(text::trim_control(parsed.get_text("driver", "name")), profiles::NAME_LIMIT);
            const auto refused = profiles::name_error(carried);
            // A taken name is tolerated because the original pilot may still be on this device;
            // any other refusal ends the restore before a pilot is created.
            if (!refused.empty() && refused != profiles::NAME_TAKEN) return done(bare());
            const auto copy_name = text_of(copy, "name");
            if (copy_name.size() > 1024) return done(bare());
            // Tested a second time because pilots may have been created while the pull was under
            // way.
            if (!profiles::can_create()) return done(limit);
            // The suffixed name is provisional. For a copy named "Ana" whose file also carries
            // "Ana", the pilot is created from "Ana · copie"; if "Ana" is free, saving the parsed
            // file gives it that name back, and if it is taken, the title of the new pilot is
            // written into the file instead.
            const auto id = profiles::create(copy_name + " · copie");
            if (id.empty()) return done(bare());
            if (!refused.empty()) parsed.set_value("driver", "name", profiles::title(id));
            // Applies the same trimming and cut that the checked name went through, so the stored
            // name has the form that was validated.
            parsed.set_value("driver", "name", text::left(text::trim_control(parsed.get_text("driver", "name")), profiles::NAME_LIMIT));
            if (!ok(profiles::save_config(parsed, profiles::profile_path(id))) || !ok(ledger_merge::apply_ledger(id, restored)))
                return done(bare());
            const auto declaration = age_access::valid_cloud_declaration(copy.value("age_declaration", Record()));
            // Describes the cloud copy as received: the ledger is the one pulled, not the prepared
            // one, and the profile hash covers the text before any rename. The pending flag is
            // saved before the statistics step starts, so an interruption after this point leaves
            // a restore that pending_restore can find.
            const Record binding{{"account", uid},
                                 {"pilot", pilot},
                                 {"version", version},
                                 {"seq", seq},
                                 {"ledger", ledger},
                                 {"ledger_hash", ledger_hash(ledger)},
                                 {"profile_hash", hash::sha256_hex(text)},
                                 {"statistics_restore_pending", true},
                                 {"age_declaration", declaration}};
            // The pilot exists by now, so a disk failure also names it.
            const Record disk{{"ok", false}, {"reason", "disk"}, {"profile", id}};
            if (!ok(cloud_binding::persist(id, binding))) return done(disk);
            // Comes after the binding is saved: if the import fails, a later attempt resumes from
            // the binding, and restore_statistics imports the declaration kept there.
            if (!declaration.empty() && !ok(age_access::import_declaration(id, declaration))) return done(disk);
            restore_statistics(id, pilot, uid, stamp, done);
        });
    });
}

// Finishes a new or resumed restore by fetching the statistics and clearing the pending flag.
// Failures before that leave the flag in place, so the same request can be made again.
void AccountService::restore_statistics(std::string profile, std::string pilot, std::string uid, std::int64_t stamp,
                                        RpcDone done) {
    // Evaluated at each call, once before the request and once on its answer, since the session
    // can change in between.
    auto current = [this, uid, stamp] { return generation == stamp && session && session->user_id == uid; };
    if (!cloud_allowed()) return done(failure("age_restricted"));
    if (!current()) return done(Record{{"ok", false}, {"reason", "account_changed"}, {"profile", profile}});
    statistics_backup(profile, pilot, true, [profile, pilot, uid, current, done](Record stats) {
        // Read afresh after the wait, so the later save starts from the binding as it is now and
        // not from an older copy.
        auto binding = cloud_binding::state(profile);
        if (!current() || text_of(binding, "account") != uid || text_of(binding, "pilot") != pilot)
            return done(Record{{"ok", false}, {"reason", "account_changed"}, {"profile", profile}, {"statistics_backup", stats}});
        const auto kept = age_access::valid_cloud_declaration(binding.value("age_declaration", Record()));
        // Imports the kept declaration only when the pilot has none, so one already made locally
        // is not overwritten.
        if (!age_access::declaration(profile) && !kept.empty() && !ok(age_access::import_declaration(profile, kept)))
            return done(Record{{"ok", false}, {"reason", "disk"}, {"profile", profile}});
        // Three outcomes count as complete: the statistics were synced, the server had no backup
        // to restore, or a conflict was resolved earlier. Without the last two the pilot would
        // stay pending although nothing is left to fetch.
        const bool complete = text_of(stats, "state") == "synced" || stats.value("no_backup", Record()) == Record(true) ||
                              stats.value("already_resolved", Record()) == Record(true);
        if (!complete) {
            const auto reason = text_of(stats, "reason");
            return done(Record{{"ok", false},
                               {"reason", "statistics_restore"},
                               {"profile", profile},
                               {"statistics_backup", stats},
                               {"message", reason == "local_changed" || reason == "local_conflict" ? STATISTICS_CHANGED
                                                                                                     : STATISTICS_INCOMPLETE}});
        }
        // Erased only in memory at first: if the save below fails, the flag is still in the last
        // saved binding and the caller gets a "disk" failure instead of success.
        binding.erase("statistics_restore_pending");
        if (!ok(cloud_binding::persist(profile, binding)))
            return done(Record{{"ok", false}, {"reason", "disk"}, {"profile", profile}, {"statistics_backup", stats}});
        done(Record{{"ok", true}, {"profile", profile}, {"statistics_backup", stats}});
    });
}

}  // namespace velkstra::game
