// The season table: one row per season, and the two calendar tests every season rule asks.
// A season exists for the program only when its row says `enabled` exactly true and it has
// dates (`starts_at` > 0, `ends_at` after it, Unix seconds, the end exclusive). In this build
// season 1 is switched off and has no dates, so no season has started.
//
// Invariants: ids are unique; `CURRENT` names a row; `policy` hands out copies, so nothing
// changes the table at run time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::season_config {

struct SeasonRow {
    std::string_view id;          ///< the catalogue's season offers are this id + "_free" / "_premium"
    bool enabled = false;
    std::int64_t starts_at = 0;   ///< 0: no date
    std::int64_t ends_at = 0;     ///< exclusive
    std::int64_t revision = 1;    ///< bindings of another revision are refused
    std::int64_t catalog_version = 2;
};

extern const std::array<SeasonRow, 1> SEASONS;
inline constexpr std::string_view CURRENT = "season1";

// The season's row as a record {id, enabled, starts_at, ends_at, revision, catalog_version};
// an empty record for an id not in the table.
Record policy(std::string_view id = CURRENT);
bool known(std::string_view id);

// `enabled` exactly true, valid dates, and `now` at or after the start (an ended season is
// still started). A negative `now` means the current Unix time in whole seconds.
bool started(const Record& policy, double now = -1);
// Started and `now` before the end.
bool active(const Record& policy, double now = -1);
// The `now` every season rule reads: the given time, or the current Unix second when negative
// or not finite.
double resolve_now(double now);

}  // namespace velkstra::game::season_config
