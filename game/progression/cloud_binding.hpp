// The cloud sync state of a pilot, "cloud_<id>.cfg", section `sync`, key `state`: a map with
// `version` (of the pilot's cloud copy, "" until its first backup), `account`, `pilot` (the cloud
// pilot id), `ledger_hash` and `statistics_restore_pending`.
//
// Written only through the atomic settings writer (`persist`).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game::cloud_binding {

// "cloud_<id>.cfg", or "" for an invalid pilot id.
std::string path(std::string_view pilot);
// The `sync`/`state` map from the file or its backup; an empty map when neither reads.
Record state(std::string_view pilot);
// Whether the main file exists at all (readable or not).
bool exists(std::string_view pilot);
// Writes `state` as the pilot's binding (temporary file, backup, rename).
Status persist(std::string_view pilot, const Record& state);

}  // namespace velkstra::game::cloud_binding
