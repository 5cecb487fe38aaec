// Statistics of rounds played on this phone (alone or in a LAN room) and the one-time import of
// the rounds already in a pilot's experience ledger.
//
// `record_local` takes the very payload the mode hands to the ledger writer, measures it by the
// rules of its mode into a StatisticsEvent (id "<source>:<mode>:<round id>") and commits it; a
// second report of the same round is a duplicate. Reasons: "profile", "disk", "unmeasured",
// "conflict" and the round check's words.
#pragma once

#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::player_statistics {

inline constexpr std::size_t ROUND_ID_LIMIT = 512;

Record record_local(std::string_view profile, std::string_view mode, std::string_view id, const Record& payload,
                    std::string_view source = "solo");
// The measured round, or an empty map when it is not measured.
Record normalize_local(std::string_view profile, std::string_view mode, std::string_view id, const Record& payload,
                       std::string_view source, std::string_view at = "");
// The one-time import, run by `data` while the ledger is not `imported`.
Record bootstrap(std::string_view profile, const Record& ledger);
// Older per-mode totals of an experience ledger as StatisticsTotals.
Record legacy_totals(const Record& raw);

}  // namespace velkstra::game::player_statistics
