/*
 * Changes a pilot and its cloud copy together: renames it, deletes it, or applies the player's
 * choice between two copies of its statistics. Rename and deletion take the pilot's lock from the
 * cloud sync, pull the server's copy for its current version, send the change under that version,
 * and touch the local pilot only after the server's answer; a pilot without a cloud side is
 * changed locally at once. Each waiting operation lives in a shared Edit held by its callbacks,
 * which recheck account and lock after every reply. Once an Edit exists, its finish() releases the
 * lock and reports the result.
 */
#include "game/account/pilot_cloud_edit.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/object.hpp"
#include "engine/core/translation.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_rosters.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/core/text.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game::pilot_cloud_sync {
namespace {

// Lease of the pilot's lock in milliseconds. holds() moves the deadline to at least this far from
// now, so a check at 5000 ms keeps the lock until 25000 ms and the limit applies to each wait, not
// to the whole operation.
constexpr std::uint64_t LOCK_MS = 20000;
constexpr std::size_t PROFILE_TEXT_LIMIT = 64 * 1024;

// A missing field, a field of another type and a record that is no object all read as "", so the
// callers test for emptiness alone.
std::string text_of(const Record& r, const char* key) {
    if (!r.is_object()) return {};
    const auto v = r.value(key, Record());
    return v.is_string() ? v.get<std::string>() : std::string();
}

bool cloud_allowed() { return access_gate().allows("cloud"); }

// One operation on a pilot: its service, the account it started with, and its lock token.
struct Edit {
    // Kept as an id because the service may be destroyed while a reply is on its way; the lookup
    // then gives null instead of a dangling pointer.
    ObjectId service;
    std::string profile;
    std::string uid;
    // Empty when the operation runs without the lock (the statistics choice) and after finish();
    // current() then skips the lock check.
    std::string token;
    // The service's generation when the operation got its session. A different one stops the
    // operation even if the same user id is signed in.
    std::int64_t stamp = 0;
    AccountService::RpcDone done;

    // The service if the operation may go on, else null; to be asked again after each wait. It
    // also renews the lock: holds() compares the token and not the time, so an expired lock that
    // nobody took over still counts and is extended.
    AccountService* current() const {
        if (!token.empty() && !holds(profile, token)) return nullptr;
        auto* s = dynamic_cast<AccountService*>(Object::from_id(service));
        // "profile_recovery" is enough to carry on here, while starting any cloud operation
        // requires "cloud".
        if (!s || !(access_gate().allows("cloud") || access_gate().allows("profile_recovery")) || s->generation != stamp ||
            !s->session || s->session->user_id != uid)
            return nullptr;
        return s;
    }
    // Releases the lock before calling back, so that the callback can start another operation on
    // the same pilot. unlock() compares tokens, so a lock that another run has taken over
    // meanwhile stays in place.
    void finish(Record result) {
        if (!token.empty()) unlock(profile, token);
        token.clear();
        if (done) done(std::move(result));
    }
};

Record renamed_failure(const std::string& reason) {
    return Record{{"ok", false}, {"reason", reason}, {"message", rename_message(reason)}};
}

// Reasons without a sentence of their own, such as "unconfirmed", get the last one, which says the
// pilot is kept.
const char* deletion_message(const std::string& reason) {
    if (reason == "offline") return "Connecte-toi au compte de ce pilote pour supprimer aussi sa sauvegarde.";
    if (reason == "busy") return "Une sauvegarde est en cours. Réessaie dans un instant.";
    if (reason == "changed") return "Le compte ou le pilote a changé. Relance la suppression.";
    if (reason == "disk") return "La suppression n’a pas pu être enregistrée sur cet appareil. Réessaie.";
    return "Suppression non confirmée. Le pilote est conservé sur cet appareil. Réessaie.";
}

Record deletion_failure(const std::string& reason) {
    return Record{{"ok", false}, {"reason", reason}, {"message", std::string(deletion_message(reason))}};
}

}  // namespace

// Also receives reasons sent by the server. Unknown ones, and internal ones such as "missing",
// "contract", "profile" or "service", end at the general sentence.
std::string rename_message(const std::string& reason) {
    const bool en = translation::english();
    if (reason == "name_taken")
        return en ? "This driver name is already taken. Choose another name."
                  : "Ce nom de pilote est déjà utilisé. Choisis un autre nom.";
    if (reason == "name_reserved") return en ? "The [BOT] prefix is reserved for bots." : "Le préfixe [BOT] est réservé aux bots.";
    if (reason == "name_invalid") return en ? "This driver name is not accepted." : "Ce nom de pilote n’est pas accepté.";
    if (reason == "names_unavailable")
        return en ? "Name verification is unavailable. Try again later."
                  : "Le service de vérification des noms est indisponible. Réessaie plus tard.";
    if (reason == "offline")
        return en ? "Connect to confirm this driver's name change." : "Connecte-toi pour confirmer le changement de nom de ce pilote.";
    if (reason == "conflict" || reason == "busy")
        return en ? "A save is in progress or has changed. Try again in a moment."
                  : "Une sauvegarde est en cours ou a changé. Réessaie dans un instant.";
    if (reason == "account_changed" || reason == "profile_changed")
        return en ? "The account or driver changed. Start the rename again." : "Le compte ou le pilote a changé. Relance le renommage.";
    // Unlike the other failures, this one comes after the server has accepted the name: only the
    // local write failed.
    if (reason == "disk")
        return en ? "The name was confirmed online but could not be saved on this device. Sync again."
                  : "Le nom a été confirmé en ligne mais n’a pas pu être enregistré sur cet appareil. Relance la synchronisation.";
    return en ? "Could not confirm the name change. Try again." : "Impossible de confirmer le changement de nom. Réessaie.";
}

void rename(AccountService& service, const std::string& profile, const std::string& new_name, AccountService::RpcDone done) {
    // Early refusals reach the caller a frame later, not from inside this call. The lambda holds
    // its own copy of `done`.
    auto later = [&service, done](Record r) { service.next_frame([done, r] { done(r); }); };
    if (const auto refused = profiles::name_error(new_name, profile); !refused.empty())
        return later(Record{{"ok", false}, {"message", refused}});
    const auto binding = cloud_binding::state(profile);
    // No version means no save to the server has been recorded, so the rename is local and needs
    // neither lock nor session.
    if (text_of(binding, "version").empty()) {
        const bool renamed = profiles::listed(profile) && ok(profiles::rename(profile, new_name));
        return later(Record{{"ok", renamed}, {"local", true}});
    }
    if (!cloud_allowed()) return later(renamed_failure("offline"));
    // One attempt without waiting. try_lock() does replace a lock whose owner is gone or whose
    // deadline has passed.
    const auto token = try_lock(service, profile, clock::monotonic_msec() + LOCK_MS);
    if (token.empty()) return later(renamed_failure("busy"));
    auto edit = std::make_shared<Edit>();
    edit->service = service.instance_id();
    edit->profile = profile;
    edit->token = token;
    edit->done = std::move(done);
    // The exact text sent to the server, compared with its answer and written locally, so all
    // three must use this trimmed and cut form.
    const auto name = text::left(text::trim_control(new_name), profiles::NAME_LIMIT);
    // An online rename applies to the active pilot only. The lock is already held here, so this
    // exit and all later ones go through finish(), not `later`.
    if (!profiles::listed(profile) || profiles::active() != profile) {
        service.next_frame([edit] { edit->finish(renamed_failure("profile_changed")); });
        return;
    }
    service.authenticate([edit, name](bool ready) {
        auto* s = dynamic_cast<AccountService*>(Object::from_id(edit->service));
        // current() cannot be used yet, since uid and stamp are still unset; lock, session and
        // gate are checked one by one, then the session is recorded for the later checks.
        if (!holds(edit->profile, edit->token)) return edit->finish(renamed_failure("busy"));
        if (!ready || !s || !s->session) return edit->finish(renamed_failure("offline"));
        if (profiles::active() != edit->profile || !cloud_allowed()) return edit->finish(renamed_failure("profile_changed"));
        edit->uid = s->session->user_id;
        edit->stamp = s->generation;
        const auto bound = cloud_binding::state(edit->profile);
        // The pilot must be bound to the account now signed in; another account's session must not
        // rename it.
        if (text_of(bound, "account") != edit->uid) return edit->finish(renamed_failure("account_changed"));
        const auto pilot = text_of(bound, "pilot");
        // The pull supplies the version to rename from and the server's own pilot file. Editing
        // that text, not the local one, keeps local changes not yet synced out of the rename.
        s->call_rpc("qz_online", Record{{"action", "pull"}, {"pilot", pilot}}, [edit, name, pilot](Record reply) {
            if (!edit->current() || profiles::active() != edit->profile) return edit->finish(renamed_failure("profile_changed"));
            if (reply.value("ok", false) != true) return edit->finish(renamed_failure("offline"));
            const auto answer = reply.value("value", Record());
            const auto copy = answer.is_object() ? answer.value("value", Record()) : Record();
            // Only a literal true counts as found; a missing field or another type is treated as
            // no copy.
            if (!answer.is_object() || answer.value("found", Record()) != Record(true) || !copy.is_object())
                return edit->finish(renamed_failure("missing"));
            const auto version = text_of(answer, "version");
            if (version.empty() || version.size() > 128) return edit->finish(renamed_failure("contract"));
            const auto their_text = text_of(copy, "profile");
            ConfigFile edited;
            if (their_text.size() > PROFILE_TEXT_LIMIT || !edited.parse(their_text, PROFILE_TEXT_LIMIT))
                return edit->finish(renamed_failure("profile"));
            edited.set_value("driver", "name", name);
            // Marks the name as the player's choice and drops the generated one, so the stored
            // file no longer presents the name as automatic.
            edited.set_value("identity", "name_chosen", true);
            edited.erase_section_key("identity", "automatic_name");
            // The version ties the request to the copy just pulled; if the server reports a
            // conflict, nothing is changed locally.
            const Record request{{"action", "rename"}, {"pilot", pilot}, {"version", version}, {"name", name},
                                 {"profile", edited.encode_to_text()}};
            edit->current()->call_rpc("qz_online", request, [edit, name, pilot](Record reply) {
                if (!edit->current() || profiles::active() != edit->profile)
                    return edit->finish(renamed_failure("profile_changed"));
                if (reply.value("ok", false) != true) return edit->finish(renamed_failure("offline"));
                const auto answer = reply.value("value", Record::object());
                if (!answer.is_object()) return edit->finish(renamed_failure("contract"));
                if (answer.value("conflict", Record()) == Record(true)) return edit->finish(renamed_failure("conflict"));
                if (answer.value("saved", Record()) != Record(true)) {
                    // The server's reason is passed on so the player gets its sentence, for
                    // example "name_taken"; an empty one or one over 64 bytes becomes "service".
                    const auto reason = text_of(answer, "reason");
                    return edit->finish(renamed_failure(reason.empty() || reason.size() > 64 ? "service" : reason));
                }
                const auto stored = answer.value("value", Record());
                // The local pilot is renamed only if the server stored exactly the requested name.
                if (!stored.is_object() || text_of(stored, "name") != name) return edit->finish(renamed_failure("contract"));
                // If this write fails, the server keeps the new name, and the next sync can take
                // its pilot file when the local one is unchanged since the last sync. The new
                // version is not written to the binding here; the sync reads it from its own pull.
                if (!ok(profiles::rename(edit->profile, name))) return edit->finish(renamed_failure("disk"));
                edit->finish(Record{{"ok", true}, {"pilot", pilot}});
            });
        });
    });
}

void delete_pilot(AccountService& service, const std::string& profile, AccountService::RpcDone done) {
    auto later = [&service, done](Record r) { service.next_frame([done, r] { done(r); }); };
    if (!profiles::listed(profile)) return later(deletion_failure("changed"));
    // Deletion never takes a lock over, not even a stale one: whatever held it may still write.
    if (locked(profile)) return later(deletion_failure("busy"));
    const auto token = try_lock(service, profile, clock::monotonic_msec() + LOCK_MS);
    if (token.empty()) return later(deletion_failure("busy"));
    auto edit = std::make_shared<Edit>();
    edit->service = service.instance_id();
    edit->profile = profile;
    edit->token = token;
    edit->done = std::move(done);
    // The last step of each successful path: no cloud id, no copy on the server, or a deletion the
    // server confirmed. It runs with the lock held and releases it through finish().
    auto remove = [edit] {
        bool leftovers = false;
        // A pilot still on the roster means the removal failed on disk; one no longer listed went
        // away by other means.
        if (!ok(profiles::remove_local(edit->profile, &leftovers)))
            return edit->finish(deletion_failure(profiles::listed(edit->profile) ? "disk" : "changed"));
        if (!leftovers) return edit->finish(Record{{"ok", true}});
        // Gone from the roster, some files left for the next start's sweep: said, not hidden.
        edit->finish(Record{{"ok", false}, {"reason", "disk"}, {"removed", true},
                            {"message", "Le pilote a été retiré, mais certains de ses fichiers n’ont pas pu être effacés. Ils "
                                        "le seront au prochain démarrage."}});
    };
    const auto binding = cloud_binding::state(profile);
    const auto pilot = text_of(binding, "pilot");
    // The test is on the cloud id, not on the version as in rename: a sync writes the id before
    // the first save, so a binding with an id and version "" still has to ask the server.
    if (pilot.empty()) {
        service.next_frame(remove);
        return;
    }
    if (!cloud_allowed()) {
        service.next_frame([edit] { edit->finish(deletion_failure("offline")); });
        return;
    }
    service.authenticate([edit, pilot, remove](bool ready) {
        auto* s = dynamic_cast<AccountService*>(Object::from_id(edit->service));
        if (!holds(edit->profile, edit->token)) return edit->finish(deletion_failure("busy"));
        if (!ready || !s || !s->session || !cloud_allowed()) return edit->finish(deletion_failure("offline"));
        edit->uid = s->session->user_id;
        edit->stamp = s->generation;
        // Both the pilot's binding and the owner of the local roster must match the signed-in
        // account.
        if (text_of(cloud_binding::state(edit->profile), "account") != edit->uid || profiles::owner() != edit->uid)
            return edit->finish(deletion_failure("changed"));
        s->call_rpc("qz_online", Record{{"action", "pull"}, {"pilot", pilot}}, [edit, pilot, remove](Record reply) {
            // The pilot has to be listed but, unlike in rename, need not be the active one.
            if (!edit->current() || !profiles::listed(edit->profile)) return edit->finish(deletion_failure("changed"));
            if (reply.value("ok", false) != true) return edit->finish(deletion_failure("offline"));
            const auto answer = reply.value("value", Record());
            if (!answer.is_object()) return edit->finish(deletion_failure("unconfirmed"));
            const bool found = answer.value("found", Record()) == Record(true);
            const bool deleted = answer.value("deleted", Record()) == Record(true);
            // Only an explicit found false proves that there is no copy, and then the local
            // removal is enough. An answer of {} proves nothing, so it ends as "unconfirmed" and
            // the pilot stays.
            if (!found && !deleted) {
                if (answer.value("found", Record()) == Record(false)) return remove();
                return edit->finish(deletion_failure("unconfirmed"));
            }
            // A copy already marked as deleted is sent through the same request, so the local
            // removal still waits for a confirmation that names the pilot.
            const Record request{{"action", "delete"}, {"pilot", pilot}, {"confirm", pilot}, {"version", text_of(answer, "version")}};
            edit->current()->call_rpc("qz_online", request, [edit, pilot, remove](Record reply) {
                // The server may already have deleted the copy when this check fails. The pilot
                // then stays here, and a later sync whose pull answers deleted true removes it.
                if (!edit->current() || !profiles::listed(edit->profile)) return edit->finish(deletion_failure("changed"));
                const auto answer = reply.value("value", Record());
                // The confirmation must repeat this pilot's id; an answer without it leaves the
                // local files alone.
                if (reply.value("ok", false) != true || !answer.is_object() ||
                    answer.value("deleted", Record()) != Record(true) || text_of(answer, "pilot") != pilot)
                    return edit->finish(deletion_failure("unconfirmed"));
                remove();
            });
        });
    });
}

void resolve_statistics_conflict(AccountService& service, const std::string& profile, const std::string& pilot,
                                 const std::string& choice, AccountService::RpcDone done) {
    // The copy of `done` matters here: the refusal after `pending()` uses it when the original has
    // already been moved into the edit.
    auto later = [&service, done](Record r) { service.next_frame([done, r] { done(r); }); };
    auto failure = [](const char* reason) { return Record{{"ok", false}, {"reason", reason}}; };
    if (!cloud_allowed()) return later(failure("age_restricted"));
    if (choice != "local" && choice != "remote") return later(failure("invalid_choice"));
    if (!service.session) return later(failure("auth"));
    // No lock is taken and no authentication started: the token stays empty, and the current
    // session is recorded as it is.
    auto edit = std::make_shared<Edit>();
    edit->service = service.instance_id();
    edit->profile = profile;
    edit->uid = service.session->user_id;
    edit->stamp = service.generation;
    edit->done = std::move(done);
    // Whether the binding still names this account and pilot and still waits for a choice. Asked
    // before the request and again after the reply, because without the lock a sync may rewrite
    // the binding in between.
    auto pending = [edit, pilot] {
        const auto binding = cloud_binding::state(edit->profile);
        return text_of(binding, "account") == edit->uid && text_of(binding, "pilot") == pilot &&
               binding.value("statistics_restore_pending", Record()) == Record(true);
    };
    if (!pending()) return later(failure("pilot_identity"));
    service.resolve_restore_conflict(profile, pilot, choice, [edit, pending, choice, failure](Record stats) {
        if (!edit->current())
            return edit->finish(Record{{"ok", false}, {"reason", "account_changed"},
                                       {"message", "Le compte a changé. Reconnecte le propriétaire du pilote pour choisir "
                                                   "quelle copie conserver."}});
        if (!pending()) return edit->finish(failure("pilot_identity"));
        if (stats.value("ok", false) != true) {
            // A failure without a reason gets a general one. "disk" has its own message, and the
            // service's full answer goes along as statistics_backup.
            const auto reason = text_of(stats, "reason").empty() ? std::string("statistics_resolution") : text_of(stats, "reason");
            return edit->finish(Record{{"ok", false},
                                       {"reason", reason},
                                       {"statistics_backup", stats},
                                       {"message", reason == "disk" ? "Impossible d’archiver les deux copies. Aucun choix n’a été "
                                                                      "appliqué. Réessaie."
                                                                    : "Résolution indisponible. Les copies locale et distante sont "
                                                                      "conservées. Réessaie."}});
        }
        // Read afresh so that fields written during the wait are kept. The flag is erased only
        // after the service has applied the choice; after an earlier failure it remains, and the
        // choice can be made again.
        auto binding = cloud_binding::state(edit->profile);
        binding.erase("statistics_restore_pending");
        if (!ok(cloud_binding::persist(edit->profile, binding)))
            return edit->finish(Record{{"ok", false},
                                       {"reason", "disk"},
                                       {"statistics_backup", stats},
                                       {"message", "Le choix a été conservé, mais sa confirmation n’a pas pu être enregistrée. "
                                                   "Les archives des deux copies sont préservées."}});
        edit->finish(Record{{"ok", true},
                            {"profile", edit->profile},
                            {"statistics_backup", stats},
                            {"message", choice == "local" ? "Statistiques locales conservées. Les deux copies ont été archivées."
                                                          : "Statistiques distantes restaurées. Les deux copies ont été archivées."}});
    });
}

}  // namespace velkstra::game::pilot_cloud_sync
