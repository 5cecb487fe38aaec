/*
 * Maps phases to names and back by scanning one shared table, so both directions agree.
 */
#include "game/match/match_phase.hpp"

#include <array>
#include <utility>

namespace velkstra::game {
namespace {

constexpr std::array<std::pair<MatchPhase, std::string_view>, 4> NAMES = {{
    {MatchPhase::Idle, "idle"},
    {MatchPhase::Countdown, "countdown"},
    {MatchPhase::Racing, "racing"},
    {MatchPhase::Finished, "finished"},
}};

}  // namespace

std::string_view phase_name(MatchPhase phase) {
    for (const auto& [value, name] : NAMES)
        if (value == phase) return name;
    // Reached only by an enum value outside the table; phase_from_name refuses an unknown name
    // instead of falling back to idle.
    return "idle";
}

std::optional<MatchPhase> phase_from_name(std::string_view name) {
    for (const auto& [value, text] : NAMES)
        if (text == name) return value;
    return std::nullopt;
}

}  // namespace velkstra::game
