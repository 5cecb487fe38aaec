// cloud_progression: renaming and deleting a pilot from the pilots page, server copy first
// (pilot_cloud_edit). Without an account service a pilot without a cloud copy is renamed or
// deleted on this device, and one whose cloud copy is recorded ("cloud_<id>.cfg" with a version)
// is refused as offline, so a copy on the server is never left behind unseen.
//
// Results: those of pilot_cloud_edit; without a service {ok true, local} or {ok false, reason,
// message} with reasons `invalid`, `offline`, `changed`, `disk`. A deletion whose registry was saved but some of whose files stayed on disk
// answers {ok false, reason "disk", removed true}: the pilot is gone from the roster, its files
// are swept at the next start, and the player is told so rather than told it all went well.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game {
class AccountService;
}

namespace velkstra::game::cloud_progression {

using Done = std::function<void(Record)>;

inline constexpr std::string_view RENAME_OFFLINE = "Connecte-toi pour confirmer le changement de nom de ce pilote.";
inline constexpr std::string_view RENAME_DISK = "Le nouveau nom n’a pas pu être enregistré sur cet appareil. Réessaie.";
inline constexpr std::string_view DELETE_OFFLINE = "Connecte-toi au compte de ce pilote pour supprimer aussi sa sauvegarde.";
inline constexpr std::string_view DELETE_CHANGED = "Le compte ou le pilote a changé. Relance la suppression.";
inline constexpr std::string_view DELETE_DISK = "La suppression n’a pas pu être enregistrée sur cet appareil. Réessaie.";
inline constexpr std::string_view DELETE_LEFTOVERS =
    "Le pilote a été retiré, mais certains de ses fichiers n’ont pas pu être effacés. Ils le seront au prochain démarrage.";

// Whether the pilot has a copy on the server (a recorded cloud version).
bool has_cloud_copy(std::string_view pilot);
void rename(AccountService* account, std::string_view pilot, std::string_view name, Done done);
void delete_pilot(AccountService* account, std::string_view pilot, Done done);

}  // namespace velkstra::game::cloud_progression
