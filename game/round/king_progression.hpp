// What a King round leaves in the local player's progression: the record of a closed round
// (`king_metrics`), the record of a round abandoned while racing, and the career stamp both carry.
// Building them is separate from handing them over, so the records can be checked without a
// ledger; the main scene hands them to the single ledger writer.
//
// Round ids: "<match id>:<round number>" in solo play. The series key of the career stamp is the
// match id, humans 1 and bots the other slots.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/round/match_state.hpp"

namespace velkstra::game::king_progression {

inline constexpr std::string_view RULESET = "king-5s-points-1";
inline constexpr std::string_view MODE = "ramp";

struct Context {
    std::string match_id;  // progression_match_id
    int track = 0;
    int difficulty = 1;
    int participants = 1;  // opponent_count + 1
    int humans = 1;
};

std::string round_id(std::string_view match_id, int round_number);
Record career_stamp(const Context& context, const MatchState& match, bool complete, int vehicle);
// The closed round's record for `slot`; empty when the slot lies outside the last round.
Record king_metrics(const Context& context, const MatchState& match, int slot, int vehicle,
                    const Record& season_binding);
// The abandonment record: a copy of the slot's score row with the abandonment keys set over it.
Record abandon_record(const Context& context, const MatchState& match, const Record& score_row, int vehicle,
                      const Record& season_binding);

}  // namespace velkstra::game::king_progression
