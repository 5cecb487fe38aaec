/*
 * Turns a finished or abandoned arena into the plain record that the outbox stores and the server
 * receives. King rows are built here from the round score, with non-finite numbers replaced, while
 * the Coliseum record comes from its launch code and is cut down to the accepted fields. Both then
 * take the same canonical text form.
 */
#include "game/weekly_local/local_result.hpp"

#include <algorithm>
#include <cmath>

#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_preparation.hpp"
#include "game/round/king_round.hpp"

namespace velkstra::game::local_result {
namespace {

constexpr double HOLD_LIMIT = 5.0;

// Rounds to the nearest hundredth, so 61.239 s becomes 6124. Negative times give 0, and so do NaN
// and infinity, which llround could not convert.
std::int64_t centiseconds(double seconds) {
    return std::isfinite(seconds) ? static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * 100.0)) : 0;
}

// JSON has no form for NaN or infinity, so they become 0 before the record is written as text.
double finite(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

Record king(const KingRound& scene, bool abandoned) {
    const RoundScore& score = scene.round_score();
    Record rows = Record::array();
    for (const DriverRow& d : score.drivers) {
        // Rows carry no driver id: their order in score.drivers is what ties a row to its seat.
        // For the holds, finite runs before the limit, so 5.3 becomes 5 but an infinite hold
        // becomes 0.
        rows.push_back({{"distance", finite(d.distance)},
                        {"occupied", finite(d.occupied)},
                        {"defenses", d.defenses},
                        {"returns", d.returns},
                        {"attempts", d.attempts},
                        {"boardings", d.boardings},
                        {"useful_boardings", d.useful_boardings},
                        {"collisions", d.collisions},
                        {"best_hold", std::min(HOLD_LIMIT, finite(d.best_hold))},
                        {"hold", std::min(HOLD_LIMIT, finite(d.hold))},
                        {"first", d.first ? 1 : 0},
                        {"speed_ratio", finite(d.peak)},
                        {"speed_kmh", finite(d.peak_kmh)},
                        {"reverse", d.reverse_entry}});
    }
    return {{"version", 1},
            {"mode", "king"},
            {"elapsed_cs", centiseconds(score.time)},
            {"finish_reason", abandoned ? std::string("abandoned") : score.finish_reason},
            {"participants", rows},
            {"abandoned", abandoned}};
}

Record coliseum(const ArenaMatch& arena, bool abandoned) {
    return submitted(coliseum_launch::weekly_result(arena, abandoned));
}

Record submitted(const Record& result) {
    if (!result.is_object()) return Record::object();
    Record out = Record::object();
    // A field the record lacks is left out rather than filled in, and filtering twice changes
    // nothing.
    for (const char* key : {"version", "mode", "elapsed_cs", "finish_reason", "participants", "eliminated", "abandoned"})
        if (result.contains(key)) out[key] = result[key];
    return out;
}

std::string text(const Record& result) { return records::canonical_json(result); }

}  // namespace velkstra::game::local_result
