#include "game/weekly_local/local_result.hpp"

#include <algorithm>
#include <cmath>

#include "game/coliseum/arena_match.hpp"
#include "game/round/king_round.hpp"

namespace velkstra::game::local_result {
namespace {

constexpr double HOLD_LIMIT = 5.0;

std::int64_t centiseconds(double seconds) {
    return std::isfinite(seconds) ? static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * 100.0)) : 0;
}

double finite(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

Record king(const KingRound& scene, bool abandoned) {
    const RoundScore& score = scene.round_score;
    Record rows = Record::array();
    for (const DriverRow& d : score.drivers) {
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
    const Combat& c = arena.combat;
    Record rows = Record::array();
    for (int slot = 0; slot < c.count(); ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        Record victims = Record::array();
        if (s < c.credited_victims.size())
            for (int v : c.credited_victims[s]) victims.push_back(v);
        rows.push_back({{"distance", s < arena.distances.size() ? finite(arena.distances[s]) : 0.0},
                        {"damage", s < c.dealt.size() ? finite(c.dealt[s]) : 0.0},
                        {"kills", s < c.kills.size() ? c.kills[s] : 0},
                        {"assists", s < c.assists.size() ? c.assists[s] : 0},
                        {"health", std::max(0.0, finite(c.health[s]))},
                        {"survival", s < c.survived.size() ? finite(c.survived[s]) : 0.0},
                        {"victims", victims}});
    }
    Record eliminated = Record::array();
    for (int slot : c.eliminated) eliminated.push_back(slot);
    return {{"version", 1},
            {"mode", "coliseum"},
            {"elapsed_cs", centiseconds(arena.elapsed_seconds)},
            {"finish_reason", abandoned ? std::string("abandoned") : c.finish_reason},
            {"participants", rows},
            {"eliminated", eliminated},
            {"abandoned", abandoned}};
}

std::string text(const Record& result) { return records::canonical_json(result); }

}  // namespace velkstra::game::local_result
