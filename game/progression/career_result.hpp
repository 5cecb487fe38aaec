// The stamp `_career` that every solo or local round result carries: the series (session) and
// round it belongs to, whether it closes the series, and a copy of the playing context
// ({track, ruleset, difficulty, vehicle, humans, bots}).
#pragma once

#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::career_result {

inline constexpr std::string_view GENERATION = "qz-career-1";

// {generation, session_id, round_id, complete, context (a copy)}.
Record stamp(std::string_view session, std::string_view round_id, bool complete, const Record& context);

}  // namespace velkstra::game::career_result
