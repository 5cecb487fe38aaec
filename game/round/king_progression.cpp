/*
 * Assembles progression records from the match state and a context, and returns them without
 * storing anything. A closed round starts from the slot's telemetry and gains results worked out
 * across the whole round; an abandoned one starts from its score row. Both get their career stamp
 * from the same function, so the two kinds carry the same stamp layout.
 */
#include "game/round/king_progression.hpp"

#include <algorithm>

#include "engine/math/mathf.hpp"
#include "game/progression/career_result.hpp"

namespace velkstra::game::king_progression {

namespace {

bool contains(const std::vector<int>& list, int slot) { return std::find(list.begin(), list.end(), slot) != list.end(); }

// A missing or non-numeric entry counts as 0.0, so an incomplete row cannot upset the comparison
// of occupied times.
double number(const Record& record, const char* key) {
    if (!record.is_object()) return 0.0;
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

std::string round_id(std::string_view match_id, int round_number) {
    return std::string(match_id) + ":" + std::to_string(round_number);
}

// Completion is passed in, not read from the match, so that abandon_record() can stamp false
// whatever the match state says.
Record career_stamp(const Context& context, const MatchState& match, bool complete, int vehicle) {
    const Record playing = {{"track", std::to_string(context.track)},
                            {"ruleset", RULESET},
                            {"difficulty", context.difficulty},
                            {"vehicle", vehicle},
                            {"humans", context.humans},
                            {"bots", context.participants - context.humans}};
    return career_result::stamp(context.match_id, std::to_string(match.round_number), complete, playing);
}

Record king_metrics(const Context& context, const MatchState& match, int slot, int vehicle,
                    const Record& season_binding) {
    if (!match.last_round.is_array() || slot < 0 || slot >= static_cast<int>(match.last_round.size()))
        return Record::object();
    const Record& row = match.last_round[slot];
    const Record telemetry = row.value("telemetry", Record::object());
    Record out = Record::object();
    for (const char* key : {"occupied", "distance", "defenses", "returns", "speed_ratio", "speed_kmh", "overtime",
                            "reverse", "attempts", "boardings", "useful_boardings", "collisions", "best_hold"})
        out[key] = telemetry.contains(key) ? telemetry[key] : Record(0);
    double most = 0.0;
    for (const auto& other : match.last_round) most = std::max(most, number(other.value("telemetry", Record::object()), "occupied"));
    const double mine = number(telemetry, "occupied");
    const bool won = contains(match.round_winners, slot);
    // Read from telemetry, not from the output, where a missing flag has already been filled with
    // the number 0.
    const bool overtime = telemetry.value("overtime", false);
    const bool reverse = telemetry.value("reverse", false);
    const bool complete = match.is_complete();
    out["vehicle"] = vehicle;
    // Ties share the distinction: with occupied times of 12, 12 and 7.5, both leaders get it. If
    // nobody occupied at all, nobody does.
    out["distinction"] = most > 0.0 && math::nearly_equal(most, mine);
    out["track"] = context.track;
    out["rounds"] = 1;
    out["round_wins"] = won ? 1 : 0;
    out["overtime_wins"] = overtime && won ? 1 : 0;
    out["reverse_wins"] = reverse && won ? 1 : 0;
    out["parties"] = complete ? 1 : 0;
    // Match totals move only on the closing round: winning an earlier round gives round_wins 1 but
    // parties and wins 0.
    out["wins"] = complete && contains(match.champions, slot) ? 1 : 0;
    out["draw"] = match.round_winners.empty();
    out["_career"] = career_stamp(context, match, complete, vehicle);
    out["_season"] = season_binding.is_object() ? season_binding : Record::object();
    return out;
}

Record abandon_record(const Context& context, const MatchState& match, const Record& score_row, int vehicle,
                      const Record& season_binding) {
    Record out = score_row.is_object() ? score_row : Record::object();
    out["abandoned"] = true;
    out["vehicle"] = vehicle;
    out["track"] = context.track;
    out["_career"] = career_stamp(context, match, false, vehicle);
    out["_season"] = season_binding.is_object() ? season_binding : Record::object();
    return out;
}

}  // namespace velkstra::game::king_progression
