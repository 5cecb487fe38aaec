/*
 * Compares each sampled input with the last one sent and keeps the time since that send, which
 * restarts whenever sample returns true.
 */
#include "game/session/input_cadence.hpp"

namespace velkstra::game {

void InputCadence::reset() {
    last_sent.reset();
    elapsed = 0.0;
    changed = false;
}

bool InputCadence::sample(const SlotInput& input, double seconds) {
    elapsed += seconds;
    changed = !last_sent || !(input == *last_sent);
    if (!changed && elapsed < INTERVAL) return false;
    last_sent = input;
    elapsed = 0.0;
    return true;
}

}  // namespace velkstra::game
