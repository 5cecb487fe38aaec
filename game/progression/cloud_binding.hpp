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
// The `sync`/`state` map from the file or its backup; an empty map when neither reads. A file
// that parses but lost keys or holds wrong types is read as it is, with a warning.
Record state(std::string_view pilot);
// Whether the main file exists at all (readable or not).
bool exists(std::string_view pilot);
// The binding as `read` finds it. `damaged`: the main file exists but did not give a whole
// binding (it does not parse, lost keys, holds wrong types or nothing at all), so what it
// says, or what its backup says, may be older than the pilot's copy on the server; `state` is
// then the backup's binding when that one is whole, else empty. `salvaged_account` and
// `salvaged_pilot` are the account and the cloud pilot id the damaged file or its backup still
// names, when they name one.
struct BindingRead {
    Record state = Record::object();
    bool damaged = false;
    std::string salvaged_account;
    std::string salvaged_pilot;
};
BindingRead read(std::string_view pilot);
// Whether `state` holds every key a binding always holds, each of its type.
bool whole(const Record& state);
// Writes `state` as the pilot's binding (temporary file, backup, rename).
Status persist(std::string_view pilot, const Record& state);

}  // namespace velkstra::game::cloud_binding
