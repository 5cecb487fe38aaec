// MatchPhase: where a match's current round stands. Records and the wire carry the names
// ("idle", "countdown", "racing", "finished"); code compares the enum.
#pragma once

#include <optional>
#include <string_view>

namespace velkstra::game {

enum class MatchPhase { Idle, Countdown, Racing, Finished };

std::string_view phase_name(MatchPhase phase);
// Nothing for a name that is not a phase.
std::optional<MatchPhase> phase_from_name(std::string_view name);

}  // namespace velkstra::game
