#include "game/session/input_cadence.hpp"

namespace velkstra::game {

void InputCadence::reset() {
    last_state.clear();
    elapsed = 0.0;
    changed = false;
}

bool InputCadence::sample(const std::vector<double>& state, double seconds, bool action_pending) {
    elapsed += seconds;
    changed = state != last_state;
    if (!changed && elapsed < INTERVAL && !action_pending) return false;
    last_state = state;
    elapsed = 0.0;
    return true;
}

}  // namespace velkstra::game
