// State of one King match: the current round's phase, which round of how many, the points and
// round victories of every slot, the last round's winners, the champions, the last round's rows
// and the history of the rounds played. The round score decides when a round ends and who won;
// this turns it into points (award points + VICTORY_POINTS per winner), victories and, after the
// last round, champions. The field names and value kinds are a wire contract (to_record).
//
// Champions: most points; between nearly equal points the most round victories; slots still
// equal share the title; a match in which nobody scored has no champion. Slots are scanned in
// order, never sorted: "nearly equal" is not an ordering.
#pragma once

#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/match/match_phase.hpp"
#include "game/round/round_score.hpp"

namespace velkstra::game {

class MatchState {
public:
    MatchPhase phase = MatchPhase::Idle;
    int round_number = 1;
    int target_wins = 3;         // the number of rounds of the match, 1-5
    std::vector<double> scores;
    std::vector<int> victories;
    int round_winner = -1;
    int champion = -1;
    std::vector<int> round_winners;
    std::vector<int> champions;
    Record last_round = Record::array();  // one round row per slot
    Record history = Record::array();     // one entry per closed round, oldest first

    // A new match of `target` rounds (1-5) for `participants` slots (1-6), in "countdown".
    void start(int target, int participants = 6);
    // Closes the current round from a finished score; false, nothing changed, unless "racing".
    bool close_round(RoundScore& points);
    bool is_complete() const;
    // To the next round; false, nothing changed, unless "finished" and not complete.
    bool advance();

    Record to_record() const;

    struct Restored {
        bool ok = false;
        std::string reason;  // snake_case when not ok
    };
    // Takes a record received from the host (the form of to_record): every field checked, every
    // row rebuilt from whitelisted keys; on any fault nothing changes.
    Restored restore(const Record& record);

private:
    void choose_champions();
};

}  // namespace velkstra::game
