// Ownership and lock texts: the single rule that says whether a pilot owns a vehicle or a
// cosmetic, and what a locked item shows. Ownership is computed, never stored: every base item
// and every pack item is owned by every pilot; a season reward once the pilot's season XP
// reaches its threshold in a started season; the basic avatars, the plain livery and the "none"
// sticker always. An id is owned or known only under its own kind.
//
// The season calendar decides whether a season has started; in this build season 1 is off in
// the season table, so no season reward is owned and season items show "Verrouillé". The ledger is only read for its
// `seasons` entry: {"season1": {"xp": int}}.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::store_access {

bool known(std::string_view kind, std::string_view id);
// A known id of the kind, else the basic cleaning (helmet, plain, none, or "" for any other kind).
std::string clean(std::string_view kind, const Record& value);
bool owned(const Record& data, std::string_view kind, std::string_view id);
// The item is of that kind, of a season offer, and that season has started.
bool seasonal(std::string_view kind, std::string_view id);
// The French lock text ("Premium · 2125 XP de saison", "1000 XP de saison", "Niv. 1",
// "Verrouillé"); `translate` turns each French template into the display language before it
// is filled. Callers show it only for items that are not owned.
std::string requirement(std::string_view kind, std::string_view id,
                        const std::function<std::string(std::string_view)>& translate = {});

// The season calendar: a season's settings are its row of the season table (`season_config`),
// read at the current time unless `now` is given (Unix seconds). A replacement calendar hands
// out other settings (a season with dates, one that ended) and is for tests; an empty one
// restores the table.
using Calendar = std::function<Record(std::string_view season)>;
void set_calendar(Calendar calendar);
Record season_policy(std::string_view season);
// The season has started (and counts as started after its end).
bool season_started(std::string_view season, double now = -1);
// The season has started and has not ended yet.
bool season_running(std::string_view season, double now = -1);

}  // namespace velkstra::game::store_access
