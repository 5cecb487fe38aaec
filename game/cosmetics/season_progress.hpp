// The season pass's progress record: how far a pilot's season XP has come on the season's reward
// track. The track is the catalogue's season items that are not deferred, by threshold
// (`season_xp`); the record is what the home page's pass meter and the pass view read.
//
// Invariants: `xp` is the ledger's season XP only while the season is active, else 0 (a season
// not started shows no progress, whatever the ledger holds); `total` is the track's last
// threshold, 1 for an empty track; 0 <= `level` <= `levels`; `next` is 0 once every threshold is
// reached, and then `remaining`, `current` and `needed` are 0 too. The ledger is only read for
// its `seasons` entry ({"season1": {"xp": int}}); a damaged entry reads as no XP.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::season_progress {

inline constexpr std::string_view CURRENT_SEASON = "season1";

/// The thresholds of the season's track, ascending (one per reward; equal thresholds repeat).
std::vector<int> thresholds(std::string_view season = CURRENT_SEASON);

/// {active, running, xp, total, next, level, levels, remaining, current, needed} at `now` (Unix
/// seconds; the current time when negative). `active` forced when given, else whether the
/// season has started (`store_access::season_started`); `running`: active and not ended yet.
Record view(const Record& ledger, std::optional<bool> active = std::nullopt, std::string_view season = CURRENT_SEASON,
            double now = -1);

/// The French state text of a reward of the track (an item record with `id`, `kind`, `ready`,
/// `season_xp`) for a pilot's ledger and the progress record above: "Indisponible",
/// "Débloqué", "Déjà acquis", "À venir" or "Verrouillée".
std::string state(const Record& ledger, const Record& reward, const Record& progress);

}  // namespace velkstra::game::season_progress
