// The age declaration backup: when the player edits the declaration of a pilot bound to the
// signed-in account, the new declaration is sent to that pilot's cloud copy once the edit ends.
// It goes straight through the client with the session reserved at the edit, inside the gate's
// 15 s backup window: network use may still be closed while the declaration is new. Nothing of
// it is shown; a failure is not retried, the next cloud sync reconciles the declarations.
#include "game/account/account_service.hpp"

#include "engine/core/clock.hpp"
#include "game/account/access_gate.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/profiles.hpp"
#include "game/account/account_rosters.hpp"
#include "game/services/age_access.hpp"

namespace velkstra::game {

namespace {

constexpr double TOKEN_MARGIN_S = 15.0;

std::string text_of(const Record& r, const char* key) {
    if (!r.is_object()) return {};
    const auto v = r.value(key, Record());
    return v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace

void AccountService::reserve_age_backup(const std::string& profile) {
    if (!session) return;
    const auto binding = cloud_binding::state(profile);
    const auto pilot = text_of(binding, "pilot");
    if (text_of(binding, "account") != session->user_id || pilot.empty()) return;
    age_backup_ = AgeBackup{*session, profile, pilot};
}

void AccountService::capture_age_backup() {
    AccessGate& gate = access_gate();
    if (session && gate.editing() && gate.profile() == profiles::active()) reserve_age_backup(gate.profile());
    if (!age_backup_) return;
    if (gate.profile() != age_backup_->profile || profiles::owner() != age_backup_->session.user_id) {
        age_backup_.reset();
        return;
    }
    if (!gate.editing() && !gate.recovering() && !gate.cloud_declaration(age_backup_->profile).empty())
        later([this] { save_age_declaration(); });
}

void AccountService::save_age_declaration() {
    if (!age_backup_) return;
    const auto backup = *age_backup_;
    age_backup_.reset();
    AccessGate& gate = access_gate();
    const auto& uid = backup.session.user_id;
    const auto binding = cloud_binding::state(backup.profile);
    const auto declaration = gate.cloud_declaration(backup.profile);
    if (declaration.empty() || text_of(binding, "account") != uid || text_of(binding, "pilot") != backup.pilot ||
        profiles::owner() != uid || profiles::active() != backup.profile)
        return;
    const auto stored = age_access::valid_cloud_declaration(binding.value("age_declaration", Record()));
    if (stored == declaration) return;
    if (!client || backup.session.expires_within(clock::unix_seconds(), TOKEN_MARGIN_S)) return;
    if (!gate.begin_age_backup(backup.profile, backup.pilot)) return;
    const Record payload{{"action", "age_save"},
                         {"pilot", backup.pilot},
                         {"age_declaration", declaration},
                         {"baseline", stored.empty() ? Record() : stored}};
    client->rpc(backup.session, "qz_online", payload.dump(), [backup, payload, declaration](net::TextReply reply) {
        AccessGate& gate = access_gate();
        const auto& uid = backup.session.user_id;
        const bool counts = gate.age_backup_request(payload) && profiles::owner() == uid && profiles::active() == backup.profile;
        gate.end_age_backup();
            if (!counts || !reply.ok) return;
        const auto answer = records::parse_json(reply.value, 64 * 1024);
        if (!answer || !answer->is_object() || answer->value("saved", Record()) != Record(true) ||
            text_of(*answer, "pilot") != backup.pilot ||
            age_access::valid_cloud_declaration(answer->value("age_declaration", Record())) != declaration)
            return;
        auto binding = cloud_binding::state(backup.profile);
        if (text_of(binding, "account") != uid || text_of(binding, "pilot") != backup.pilot) return;
        binding["age_declaration"] = declaration;
        cloud_binding::persist(backup.profile, binding);
    });
}

}  // namespace velkstra::game
