// The account service's pilot roster: the paged list of the account's cloud pilots and the
// roster sync that follows a Google sign-in. It removes only pilots the server lists as deleted,
// restores the copies the device lacks, binds a new account's first pilot, then syncs each pilot.
#include "game/account/account_service.hpp"

#include <set>
#include <vector>

#include "engine/core/config_file.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_rosters.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/age_access.hpp"

namespace velkstra::game {

namespace {

constexpr int LIST_PAGES = 100;
const char* const ROSTER_UNAVAILABLE = "Sauvegarde des pilotes indisponible. Tes données locales sont conservées.";
const char* const DELETE_FAILED = "La suppression n’a pas pu être enregistrée sur cet appareil. Réessaie.";
const char* const CANT_SAVE = "Impossible d’enregistrer le pilote. Réessaie.";
const char* const CANT_SELECT = "Impossible de sélectionner le pilote. Réessaie.";

AccountService::PilotSync& pilot_sync_slot() {
    static AccountService::PilotSync sync;
    return sync;
}

std::string text_of(const Record& r, const char* key) {
    if (!r.is_object()) return {};
    const auto v = r.value(key, Record());
    return v.is_string() ? v.get<std::string>() : std::string();
}

Record failure(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }

// A pilot list page comes from the server: keep only entries that are records with a short id.
bool usable_pilot(const Record& p) {
    const auto id = text_of(p, "id");
    return !id.empty() && id.size() <= 64;
}

}  // namespace

void AccountService::list_pilots(RpcDone done) {
    list_page("", Record{{"pilots", Record::array()}, {"deleted", Record::array()}}, 0, std::make_shared<Record>(Record::array()),
              std::move(done));
}

void AccountService::list_page(std::string cursor, Record acc, int pages, std::shared_ptr<Record> seen, RpcDone done) {
    call_rpc("qz_online", Record{{"action", "list"}, {"cursor", cursor}},
             [this, acc, pages, seen, done](Record reply) mutable {
                 const auto& value = reply.value("value", Record::object());
                 if (reply.value("ok", false) != true || !value.is_object() || !value.value("pilots", Record()).is_array())
                     return done(Record{{"ok", false}});
                 if (access_gate().recovering() && value.value("pilot_age", Record()) != Record(1))
                     return done(failure("server_update"));
                 for (const auto& p : value["pilots"])
                     if (p.is_object() && usable_pilot(p)) acc["pilots"].push_back(p);
                 if (value.value("deleted", Record()).is_array())
                     for (const auto& d : value["deleted"])
                         if (d.is_string() && !d.get<std::string>().empty() && d.get<std::string>().size() <= 64)
                             acc["deleted"].push_back(d);
                 const auto next = text_of(value, "cursor");
                 if (next.empty()) {
                     acc["has_deleted"] = !acc["deleted"].empty();
                     acc["cursor"] = "";
                     return done(Record{{"ok", true}, {"value", acc}});
                 }
                 for (const auto& s : *seen)
                     if (s == Record(next)) return done(Record{{"ok", false}});
                 if (pages + 1 >= LIST_PAGES || next.size() > 1024) return done(Record{{"ok", false}});
                 seen->push_back(next);
                 list_page(next, acc, pages + 1, seen, done);
             });
}

// What one roster sync carries from step to step.
struct AccountService::RosterRun {
    std::string uid;
    std::int64_t stamp = 0;
    Record cloud = Record::array();
    bool has_deleted = false;
    std::vector<std::string> missing;
    std::size_t next = 0;
    std::vector<std::string> order;
    bool failed = false;  // a pilot sync failed (a repair's notice is no failure)
};

bool AccountService::roster_current(const RosterRun& run) const {
    return generation == run.stamp && session && session->user_id == run.uid;
}

void AccountService::end_roster(std::string notice) {
    if (!notice.empty()) pilot_sync_notice = std::move(notice);
    syncing_pilots = false;
    changed.emit();
}

void AccountService::sync_pilots() {
    if (!(access_gate().allows("cloud") || access_gate().allows("profile_recovery")) || syncing_pilots || !session ||
        !google_linked)
        return;
    syncing_pilots = true;
    pilot_sync_notice.clear();
    pilot_roster_ready.clear();
    pilot_sync_stage = "loading";
    changed.emit();
    auto run = std::make_shared<RosterRun>();
    run->uid = session->user_id;
    run->stamp = generation;
    list_pilots([this, run](Record listed) {
        if (!roster_current(*run)) {
            syncing_pilots = false;
            return;
        }
        if (listed.value("ok", false) != true)
            return end_roster(text_of(listed, "reason") == "server_update"
                                  ? "La restauration de l’âge nécessite une mise à jour du service."
                                  : ROSTER_UNAVAILABLE);
        const auto& value = listed["value"];
        run->has_deleted = value.value("has_deleted", false);
        run->cloud = value["pilots"];
        // Deleted on the server: only pilots bound to this account and naming a deleted copy go.
        std::set<std::string> deleted;
        for (const auto& d : value["deleted"]) deleted.insert(d.get<std::string>());
        for (const auto& id : profiles::ids()) {
            const auto binding = cloud_binding::state(id);
            if (text_of(binding, "account") != run->uid || !deleted.count(text_of(binding, "pilot"))) continue;
            if (!ok(profiles::remove_local(id))) return end_roster(DELETE_FAILED);
        }
        // Missing on the device: every cloud copy no binding of this account names yet (or
        // whose restore still waits for its statistics).
        // A damaged binding may be one of the listed copies: the copy it still names counts as
        // present, and when it names none nothing is restored until its sync has tied it again,
        // or the copy would come back as a second local pilot.
        std::set<std::string> present;
        bool unknown = false;
        for (const auto& id : profiles::ids()) {
            const auto read = cloud_binding::read(id);
            if (read.damaged) {
                if (!read.salvaged_account.empty() && read.salvaged_account != run->uid) continue;
                if (read.salvaged_pilot.empty()) unknown = true;
                present.insert(read.salvaged_pilot);
                continue;
            }
            const auto& binding = read.state;
            if (text_of(binding, "account") == run->uid && binding.value("statistics_restore_pending", Record()) != Record(true))
                present.insert(text_of(binding, "pilot"));
        }
        for (const auto& p : unknown ? Record::array() : run->cloud) {
            const auto id = text_of(p, "id");
            if (!present.count(id) && !deleted.count(id)) run->missing.push_back(id);
        }
        restore_missing(run);
    });
}

void AccountService::restore_missing(std::shared_ptr<RosterRun> run) {
    if (run->next >= run->missing.size()) return finish_roster(run);
    const auto pilot = run->missing[run->next++];
    restore_copy(pilot, [this, run](Record restored) {
        if (!roster_current(*run)) {
            syncing_pilots = false;
            return;
        }
        if (restored.value("ok", false) != true) return end_roster("Impossible de charger tous tes pilotes. Réessaie.");
        profiles::discard_placeholder();
        restore_missing(run);
    });
}

void AccountService::finish_roster(std::shared_ptr<RosterRun> run) {
    const auto& uid = run->uid;
    if (access_gate().recovering()) {
        pilot_roster_ready = uid;
        if (profiles::ids().empty()) {
            const auto written = profiles::update_registry([&](ConfigFile& r) {
                r.set_value("pilots", "recovered_empty_account", run->has_deleted ? std::string() : uid);
                return Status::Ok;
            });
            if (!ok(written)) return end_roster(CANT_SAVE);
        } else if (profiles::active() == profiles::PENDING) {
            // The first pilot's declaration, answered during the recovery, goes to its copy.
            reserve_age_backup(profiles::ids().front());
            if (!ok(profiles::finish_onboarding(profiles::ids().front()))) return end_roster(CANT_SELECT);
        }
        syncing_pilots = false;
        access_gate().end_recovery();
        changed.emit();
        return;
    }
    const bool intentional = profiles::registry().get_bool("pilots", "empty_intentional");
    const bool pending = profiles::active() == profiles::PENDING;
    if (pending && run->cloud.empty() && !run->has_deleted && !intentional) {
        pilot_sync_stage = "creating";
        changed.emit();
    }
    if (profiles::ids().empty() && !run->has_deleted && !intentional && profiles::create_default().empty())
        return end_roster("Impossible de créer le pilote sur cet appareil. Réessaie.");
    // A brand-new account's first pilot takes the id every device derives for that account, so
    // two devices starting the account at once end up with one cloud pilot, not two.
    const auto ids = profiles::ids();
    if (pending && run->cloud.empty() && ids.size() == 1 && cloud_binding::state(ids.front()).empty()) {
        const Record binding{{"account", uid},    {"pilot", initial_pilot_id(uid)}, {"version", ""},
                             {"seq", 0},          {"ledger_hash", ""},              {"profile_hash", ""}};
        if (!ok(cloud_binding::persist(ids.front(), binding))) return end_roster(CANT_SAVE);
    }
    pilot_roster_ready = uid;
    if (profiles::active() == profiles::PENDING && !ids.empty() && !ok(age_access::inherit_onboarding(ids.front())))
        return end_roster(CANT_SAVE);
    run->order = ids;
    sync_each(run, 0);
}

void AccountService::sync_each(std::shared_ptr<RosterRun> run, std::size_t index) {
    if (index < run->order.size()) {
        const auto profile = run->order[index];
        const PilotSync sync = pilot_sync_slot() ? pilot_sync_slot() : PilotSync(pilot_cloud_sync::sync);
        sync(*this, profile, [this, run, index](Record result) {
            if (!roster_current(*run)) {
                syncing_pilots = false;
                return;
            }
            const auto message = text_of(result, "message");
            if (result.value("ok", false) != true) {
                run->failed = true;
                pilot_sync_notice = message.empty() ? "Sauvegarde des pilotes incomplète. Tes données locales sont conservées." : message;
            } else if (!message.empty() && pilot_sync_notice.empty())
                pilot_sync_notice = message;  // a repair the player is told of
            sync_each(run, index + 1);
        });
        return;
    }
    const auto ids = profiles::ids();
    if (profiles::active() == profiles::PENDING && !ids.empty() && !run->failed &&
        !ok(profiles::finish_onboarding(ids.front())))
        return end_roster(CANT_SELECT);
    end_roster("");
}

void AccountService::set_pilot_sync(PilotSync sync) { pilot_sync_slot() = std::move(sync); }

void AccountService::sync_pilot(const std::string& profile, RpcDone done) {
    const PilotSync sync = pilot_sync_slot() ? pilot_sync_slot() : PilotSync(pilot_cloud_sync::sync);
    sync(*this, profile, std::move(done));
}

}  // namespace velkstra::game
