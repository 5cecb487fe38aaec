// Reaches into a King round's state, for the tests that set up what play would take long to
// reach (a score, a later round, the truck braking).
#pragma once

#include "game/round/king_round.hpp"

namespace velkstra::game {

struct KingRoundProbe {
    static MatchState& match(KingRound& round) { return round.match_info_; }
    static RoundScore& score(KingRound& round) { return round.round_score_; }
    static TruckDirector& director(KingRound& round) { return round.truck_director_; }
};

}  // namespace velkstra::game
