// Season calendars for tests: season 1 with dates (running, or already over), or switched off,
// installed in place of the season table's row.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/cosmetics/season_config.hpp"
#include "game/cosmetics/store_access.hpp"

namespace velkstra::game::test_calendar {

// 2020-01-01 to 2100-01-01: running for any test run.
inline constexpr std::int64_t STARTS = 1577836800;
inline constexpr std::int64_t ENDS = 4102444800;

inline Record season1(std::int64_t starts = STARTS, std::int64_t ends = ENDS, bool enabled = true) {
    Record row = season_config::policy("season1");
    row["enabled"] = enabled;
    row["starts_at"] = starts;
    row["ends_at"] = ends;
    return row;
}

// Season 1 started (and running) or not, every other season as the table has it.
inline store_access::Calendar started(bool on = true) {
    return [on](std::string_view season) {
        return season == "season1" ? (on ? season1() : season1(0, 0, false)) : season_config::policy(season);
    };
}

// Season 1 started and already over.
inline store_access::Calendar ended() {
    return [](std::string_view season) {
        return season == "season1" ? season1(STARTS, STARTS + 86400) : season_config::policy(season);
    };
}

}  // namespace velkstra::game::test_calendar
