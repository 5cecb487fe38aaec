// How far a pilot has come on a season's reward track, and the state text of each reward.
// The season pass and the home page's pass meter read the same record, so both always agree.
// Static: nothing here keeps state or draws.
//
// Invariants of a view: 0 <= level <= levels; `xp` is 0 unless the season has started (or the
// caller forced `active`); `total` is the highest threshold of the track, 1 for an empty track;
// `next` is 0 exactly when every threshold is reached, and then `remaining`, `current` and
// `needed` are 0 too. In this build the season is off: active false, xp 0, level 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/store/season_config.hpp"

namespace velkstra::game {

struct SeasonPassProgress {
    bool active = false;       ///< the season has started (or the caller said so)
    bool running = false;      ///< the season runs now
    std::int64_t xp = 0;
    std::int64_t total = 1;    ///< the last threshold of the track
    std::int64_t next = 0;     ///< the first threshold above xp, 0 when all are reached
    std::int64_t level = 0;    ///< thresholds at or below xp: the tier
    std::int64_t levels = 0;   ///< rewards on the track
    std::int64_t remaining = 0;
    std::int64_t current = 0;  ///< xp past the highest threshold reached
    std::int64_t needed = 0;   ///< from the highest threshold reached to `next`

    /// {active, running, xp, total, next, level, levels, remaining, current, needed}
    Record to_record() const;
};

namespace season_progress {

// The pilot's progress on the season's track; `active` forced when given, else whether the
// season has started at `now` (negative: the current time).
SeasonPassProgress view(const Record& ledger, std::optional<bool> active = std::nullopt,
                        std::string_view season_id = season_config::CURRENT, double now = -1);
// The French state text of a track reward ("Indisponible", "Débloqué", "Déjà acquis",
// "À venir", "Verrouillée"); `reward` is a catalogue record of the track.
std::string state(const Record& ledger, const Record& reward, const SeasonPassProgress& progress);

}  // namespace season_progress
}  // namespace velkstra::game
