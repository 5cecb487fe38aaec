// The pilot registry and the pilot files.
//
// "pilots.cfg" (section `pilots`): `ids` (the active roster, at most 3, in order of creation),
// `active` (a listed id or "pending"), `owner`, `placeholder`, `empty_intentional`, `removed`
// (every id deleted on this device), `recovered_empty_account`; section `accounts`: `rosters`
// (the saved rosters of other accounts, see account_rosters.hpp).
// A pilot file is "profile.cfg" for `legacy`, "pilot_<id>.cfg" otherwise; a new one holds only
// `driver`/`name` and `identity`/`name_chosen`.
//
// The registry is parsed once per change: a query reuses the last read while neither the file nor
// its backup changed on disk and no save happened, so a change saved by any module is seen at
// once. A zero-byte registry without a backup is unreadable, unless no pilot has a file here (a
// new installation cut short), which `prepare_installation` starts afresh. A registry that exists but cannot be read (nor its backup) reads as an empty
// roster with "pending" active, and every operation that would rewrite it refuses with CantRead,
// so a damaged roster is never replaced by a default one. Ids are checked (pilot_id.hpp) before
// they name a file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/config_file.hpp"
#include "game/core/status.hpp"

namespace velkstra::game::profiles {

inline constexpr std::string_view INDEX = "pilots.cfg";
inline constexpr std::string_view PENDING = "pending";
inline constexpr int MAX_PILOTS = 3;
inline constexpr std::string_view LIMIT_MESSAGE = "Limite de 3 pilotes atteinte. Sélectionne un pilote existant.";
inline constexpr std::string_view DEFAULT_NAME = "Pilote";
inline constexpr std::size_t NAME_LIMIT = 18;

// Called once at start (never on the dedicated server): sweeps the files of removed pilots that
// a failed deletion left, then writes an empty registry on a brand-new installation.
Status prepare_installation();
bool fresh_installation();

// The registry as stored (main file, else backup), else the defaults of this installation.
// For reading; changes go through update_registry so a damaged registry is never overwritten.
ConfigFile registry();
// Read-modify-write of the registry: CantRead when it exists but cannot be read.
Status update_registry(const std::function<Status(ConfigFile&)>& change);
// Whether the registry exists but neither it nor its backup can be read.
bool registry_unreadable();
std::vector<std::string> ids();
bool listed(std::string_view id);
std::string active();

// "profile.cfg", "pilot_<id>.cfg"; the active pilot's for an empty id; "" for an invalid id.
std::string profile_path(std::string_view id = "");
bool can_create();
// The new id, or "" when the roster is full, the name is refused or a save failed.
std::string create(std::string_view pilot_name);
// The first listed id, else a new pilot with a generated name, else "".
std::string create_default();
Status select(std::string_view id);
Status finish_onboarding(std::string_view id);
// Deletes a pilot from this device. Once the registry is saved the pilot is gone and the answer
// is Ok; files that could not be removed are swept at the next start, and `leftovers` (when
// given) says whether any were left.
Status remove_local(std::string_view id, bool* leftovers = nullptr);
// The display name ("Pilote" when absent), at most 18 characters.
std::string title(std::string_view id);

// Deletes the files of every id in `removed` that no roster lists; Ok when nothing is left.
Status sweep_removed();

// Forgets the process-wide flag and the records held for a folder that took no file (tests).
void reset_state();

// The pilot's files that deletion removes (pilot file, ledger, cloud state, each with .bak,
// .tmp and .damaged); empty for an invalid id.
std::vector<std::string> pilot_files(std::string_view id);

}  // namespace velkstra::game::profiles
