/*
 * Renames or deletes a pilot and reports the outcome through one Record given to `done`. With an
 * account service the whole job goes to pilot_cloud_sync. Without one, the checks run as a chain
 * in which the first failure sets the reason, the local change comes last, and `done` is called
 * before the function returns; an empty `done` is skipped.
 */
#include "game/menu/cloud_progression.hpp"

#include "game/account/pilot_cloud_edit.hpp"
#include "game/core/status.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game::cloud_progression {

namespace {
Record failure(std::string_view reason, std::string_view message) {
    return Record{{"ok", false}, {"reason", std::string(reason)}, {"message", std::string(message)}};
}
}  // namespace

bool has_cloud_copy(std::string_view pilot) {
    // A missing copy shows as an empty version text; no request is sent to find out.
    return !records::get_text(cloud_binding::state(pilot), "version").empty();
}

void rename(AccountService* account, std::string_view pilot, std::string_view name, Done done) {
    if (account) return pilot_cloud_sync::rename(*account, std::string(pilot), std::string(name), std::move(done));
    // Without an account service only a pilot that has no cloud copy can change its name.
    Record result;
    // The name is checked first, and the text returned by name_error becomes the message shown to
    // the player. Nothing is written until the later checks pass too.
    if (const std::string refused = profiles::name_error(name, pilot); !refused.empty())
        result = failure("invalid", refused);
    else if (!profiles::listed(pilot))
        result = failure("changed", "Le compte ou le pilote a changé. Relance le renommage.");
    else if (has_cloud_copy(pilot))
        result = failure("offline", RENAME_OFFLINE);
    else if (!ok(profiles::rename(pilot, name)))
        result = failure("disk", RENAME_DISK);
    else
        result = Record{{"ok", true}, {"local", true}, {"pilot", std::string(pilot)}};
    if (done) done(std::move(result));
}

void delete_pilot(AccountService* account, std::string_view pilot, Done done) {
    if (account) return pilot_cloud_sync::delete_pilot(*account, std::string(pilot), std::move(done));
    Record result;
    if (!profiles::listed(pilot)) {
        result = failure("changed", DELETE_CHANGED);
    } else if (has_cloud_copy(pilot)) {
        result = failure("offline", DELETE_OFFLINE);
    } else {
        bool leftovers = false;
        const Status removed = profiles::remove_local(pilot, &leftovers);
        if (!ok(removed)) {
            // The roster is read again after a failure: a pilot still listed means the removal
            // could not be saved, while one no longer listed means the roster changed meanwhile.
            result = profiles::listed(pilot) ? failure("disk", DELETE_DISK) : failure("changed", DELETE_CHANGED);
        } else if (leftovers) {
            result = failure("disk", DELETE_LEFTOVERS);
            result["removed"] = true;
        } else {
            result = Record{{"ok", true}};
        }
    }
    if (done) done(std::move(result));
}

}  // namespace velkstra::game::cloud_progression
