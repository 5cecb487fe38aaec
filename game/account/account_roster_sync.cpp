// The account service's pilot roster: the paged list of the account's cloud pilots and the
// roster sync that follows a Google sign-in (a restored or first pilot selected, nothing removed).
#include "game/account/account_service.hpp"

#include "engine/core/config_file.hpp"
#include "game/account/access_gate.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game {

namespace {

constexpr int LIST_PAGES = 100;
const char* const ROSTER_UNAVAILABLE = "Sauvegarde des pilotes indisponible. Tes données locales sont conservées.";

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

void AccountService::sync_pilots() {
    if (!(access_gate().allows("cloud") || access_gate().allows("profile_recovery")) || syncing_pilots || !session ||
        !google_linked)
        return;
    syncing_pilots = true;
    pilot_sync_notice.clear();
    pilot_roster_ready.clear();
    pilot_sync_stage = "loading";
    changed.emit();
    const auto uid = session->user_id;
    const auto stamp = generation;
    list_pilots([this, uid, stamp](Record listed) {
        if (generation != stamp || !session || session->user_id != uid) {
            syncing_pilots = false;
            return;
        }
        auto end = [this](std::string notice) {
            if (!notice.empty()) pilot_sync_notice = std::move(notice);
            syncing_pilots = false;
            changed.emit();
        };
        if (listed.value("ok", false) != true)
            return end(text_of(listed, "reason") == "server_update" ? "La restauration de l’âge nécessite une mise à jour du service."
                                                                    : ROSTER_UNAVAILABLE);
        const auto& value = listed["value"];
        const bool has_deleted = value.value("has_deleted", false);
        const auto cloud = value["pilots"];
        // Restoring cloud copies that this device lacks needs the cloud pilot copies, which
        // are not part of this build: such a roster is reported incomplete, nothing is removed.
        if (!cloud.empty() && profiles::ids().size() < cloud.size()) return end("Impossible de charger tous tes pilotes. Réessaie.");
        if (access_gate().recovering()) {
            pilot_roster_ready = uid;
            if (profiles::ids().empty()) {
                const auto written = profiles::update_registry([&](ConfigFile& r) {
                    r.set_value("pilots", "recovered_empty_account", has_deleted ? std::string() : uid);
                    return Status::Ok;
                });
                if (!ok(written)) return end("Impossible d’enregistrer le pilote. Réessaie.");
            } else if (profiles::active() == profiles::PENDING &&
                       !ok(profiles::finish_onboarding(profiles::ids().front()))) {
                return end("Impossible de sélectionner le pilote. Réessaie.");
            }
            syncing_pilots = false;
            access_gate().end_recovery();
            changed.emit();
            return;
        }
        const bool intentional = profiles::registry().get_bool("pilots", "empty_intentional");
        if (profiles::active() == profiles::PENDING && cloud.empty() && !has_deleted && !intentional) {
            pilot_sync_stage = "creating";
            changed.emit();
        }
        if (profiles::ids().empty() && !has_deleted && !intentional && profiles::create_default().empty())
            return end("Impossible de créer le pilote sur cet appareil. Réessaie.");
        pilot_roster_ready = uid;
        if (profiles::active() == profiles::PENDING && !profiles::ids().empty() &&
            !ok(profiles::finish_onboarding(profiles::ids().front())))
            return end("Impossible de sélectionner le pilote. Réessaie.");
        end("");
    });
}

}  // namespace velkstra::game
