// Display states of each slot's hold, derived from the deck-hold trackers and the round score.
// The host sends them to guests in every snapshot under "hold_states"; the hold badges show them.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/record.hpp"
#include "game/trailer/deck_hold.hpp"
#include "game/round/round_score.hpp"

namespace velkstra::game::hold_state {

inline constexpr int NONE = 0;       // no hold, no settling
inline constexpr int SETTLING = 1;   // deck support, but the score's hold is still 0
inline constexpr int RUNNING = 2;    // the score's hold is positive and the car is in contact
inline constexpr int SUSPENDED = 3;  // the score's hold is positive but contact is lost

// One state per slot; `trackers` in slot order, null where a car has no tracker.
std::vector<int> local_states(const std::vector<const DeckHold*>& trackers, const RoundScore& score);

// A received list: exactly `participants` whole numbers 0-3, else refused whole.
std::optional<std::vector<int>> valid_states(const Record& value, int participants);
Record to_record(const std::vector<int>& states);

// A receiver without a list for every taking part car: RUNNING for a positive hold, else NONE.
std::vector<int> from_holds(const std::vector<double>& holds);

}  // namespace velkstra::game::hold_state
