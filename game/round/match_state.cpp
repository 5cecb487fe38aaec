/*
 * Carries a match from round to round: the points of each closed round go onto the running scores,
 * and the last round's close names the champions. The phase field orders the calls. start() and
 * advance() set Countdown, KingRound::step_round sets Racing when the countdown runs out, and
 * close_round() sets Finished, the one phase from which advance() moves on. The length of scores
 * is the slot count that the loops here run over.
 */
#include "game/round/match_state.hpp"

#include <algorithm>
#include <cmath>

namespace velkstra::game {

// Out-of-range arguments are clamped rather than refused: start(9, 0) gives five rounds and one
// slot.
void MatchState::start(int target, int participants) {
    target_wins = std::clamp(target, 1, 5);
    const auto slots = static_cast<std::size_t>(std::clamp(participants, 1, 6));
    scores.assign(slots, 0.0);
    victories.assign(slots, 0);
    history = Record::array();
    last_round = Record::array();
    round_number = 1;
    round_winner = -1;
    champion = -1;
    round_winners.clear();
    champions.clear();
    phase = MatchPhase::Countdown;
}

// Since closing leaves the phase at Finished, a second call with the same score returns false and
// cannot add its points twice.
bool MatchState::close_round(RoundScore& points) {
    if (phase != MatchPhase::Racing || !points.finished) return false;
    // Has to run before winners() and total() are read, so that what it settles is counted below.
    points.finalize_awards();
    round_winners = points.winners();
    // A shared round has no single winner: winners {0, 2} leave -1 here, though both slots are
    // paid below.
    round_winner = round_winners.size() == 1 ? round_winners.front() : -1;

    last_round = Record::array();
    for (std::size_t i = 0; i < scores.size(); ++i) {
        const int slot = static_cast<int>(i);
        const bool won = std::find(round_winners.begin(), round_winners.end(), slot) != round_winners.end();
        // Each winner of a shared round gets the full victory points; they are not split.
        const int win = won ? RoundScore::VICTORY_POINTS : 0;
        const double earned = points.total(slot);
        scores[i] += earned + win;
        if (win > 0) ++victories[i];

        Record bonuses = Record::array();
        for (const AwardEvent& e : points.events)
            if (e.driver == slot)
                bonuses.push_back({{"kind", e.kind}, {"points", e.points}, {"metric", e.metric}, {"shared", e.shared}});
        // A slot beyond the score's driver list gets a default row, so last_round still has one
        // row per slot, as restore() demands.
        const DriverRow row = i < points.drivers.size() ? points.drivers[i] : DriverRow();
        Record telemetry = {
            {"occupied", row.occupied},         {"distance", row.distance},
            {"defenses", row.defenses},         {"returns", row.returns},
            {"speed_ratio", row.peak},          {"speed_kmh", row.peak_kmh},
            {"overtime", points.overtime_started}, {"reverse", row.reverse_entry},
            {"attempts", row.attempts},         {"boardings", row.boardings},
            {"useful_boardings", row.useful_boardings}, {"collisions", row.collisions},
            {"best_hold", row.best_hold},
        };
        last_round.push_back({{"telemetry", telemetry},
                              {"bonuses", bonuses},
                              {"hold", row.best_hold},
                              {"bonus", row.bonus},
                              {"earned", earned},
                              {"victory", win},
                              {"total", earned + win}});
    }
    Record winners = Record::array();
    for (int w : round_winners) winners.push_back(w);
    history.push_back({{"winners", winners}, {"scores", last_round}, {"reason", points.finish_reason}, {"seconds", points.time}});
    phase = MatchPhase::Finished;
    if (round_number >= target_wins) choose_champions();
    return true;
}

// Example: scores 10, 10, 7 with victories 1, 2, 0. Slot 0 leads first, slot 1 ties on points and
// replaces it on victories, slot 2 is behind, so the champion is slot 1.
void MatchState::choose_champions() {
    champions.clear();
    champion = -1;
    double sum = 0.0;
    for (double s : scores) sum += s;
    // Written as a negation so that a NaN sum also ends here without a champion.
    if (!(sum > 0.0)) return;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        const int slot = static_cast<int>(i);
        if (champions.empty()) {
            champions = {slot};
            continue;
        }
        // The first champion stands for the whole group: a newcomer is compared with it alone.
        const auto first = static_cast<std::size_t>(champions.front());
        const double a = scores[i], b = scores[first];
        // The tolerance grows with the score: 0.00001 up to one point, 0.0002 at 20 points.
        const bool equal = std::abs(a - b) < std::max(0.00001, 0.00001 * std::abs(a));
        if (!equal) {
            if (a > b) champions = {slot};
        } else if (victories[i] > victories[first]) {
            champions = {slot};
        } else if (victories[i] == victories[first]) {
            champions.push_back(slot);
        }
    }
    champion = champions.size() == 1 ? champions.front() : -1;
}

bool MatchState::is_complete() const { return phase == MatchPhase::Finished && round_number >= target_wins; }

bool MatchState::advance() {
    if (phase != MatchPhase::Finished || is_complete()) return false;
    // Scores, victories, last_round and history are kept; last_round shows the previous round
    // until the next close_round replaces it.
    ++round_number;
    round_winner = -1;
    round_winners.clear();
    phase = MatchPhase::Countdown;
    return true;
}

Record MatchState::to_record() const {
    auto ints = [](const std::vector<int>& v) {
        Record r = Record::array();
        for (int x : v) r.push_back(x);
        return r;
    };
    Record s = Record::array();
    for (double x : scores) s.push_back(x);
    return {{"phase", std::string(phase_name(phase))},           {"round_number", round_number}, {"target_wins", target_wins},
            {"scores", s},              {"victories", ints(victories)}, {"round_winner", round_winner},
            {"champion", champion},     {"round_winners", ints(round_winners)},
            {"champions", ints(champions)}, {"last_round", last_round}, {"history", history}};
}

}  // namespace velkstra::game
