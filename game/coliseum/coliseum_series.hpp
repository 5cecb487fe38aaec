// ColiseumSeries: the round series of Coliseum. It records each decided combat round as a
// SeriesRound, sums the rounds per car and ranks the cars over the series: rounds won, then
// eliminations, then damage to the hundredth; `leaders` are the series winners (several on a tie).
//
// SeriesRound record: {"players": [{"wins": 0|1, "kills": n, "damage": d}, ...one per slot],
//                      "comparison": {"round": n, "rows": [{"slot", "kills", "assists", "damage",
//                                     "health", "maximum", "survived", "eliminated"}, ...]}}
#pragma once

#include <array>
#include <vector>

#include "game/coliseum/combat.hpp"
#include "game/match/solo_series.hpp"

namespace velkstra::game {

class ColiseumSeries : public SoloSeries {
public:
    struct Totals {
        int wins = 0;
        int kills = 0;
        double damage = 0.0;
    };

    // False while the combat is undecided, or when the current round is already recorded.
    bool capture(const Combat& combat);
    std::vector<Totals> totals(int count) const;
    static std::array<long long, 3> score(const Totals& value);
    static bool better(const Totals& left, const Totals& right);
    std::vector<int> standings(int count) const;
    std::vector<int> leaders(int count) const;

    static Record round_record(const Combat& combat, int round);
};

}  // namespace velkstra::game
