// Ownership and lock texts: the single rule that says whether a pilot owns a vehicle or a
// cosmetic, and what a locked item shows. Ownership is computed, never stored: every base item
// and every pack item is owned by every pilot; a season reward once the pilot's season XP
// reaches its threshold in a started season; the basic avatars, the plain livery and the "none"
// sticker always. An id is owned or known only under its own kind.
//
// The season calendar decides whether a season has started; in this build season 1 is off, so
// no season reward is owned and season items show "Verrouillé". The ledger is only read for its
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

// Whether a season ("season1") has started: the calendar's answer (false in this build). A
// replacement calendar is for tests and for the season subsystem.
using Calendar = std::function<bool(std::string_view season)>;
void set_calendar(Calendar calendar);
bool season_started(std::string_view season);

}  // namespace velkstra::game::store_access
