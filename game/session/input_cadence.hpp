// InputCadence: when a guest sends its controls. Every change goes at once (a request count that
// went up among them); an unchanged input goes again every INTERVAL seconds, so that a lost
// realtime packet costs at most one interval and the host can tell a quiet guest from a gone one.
#pragma once

#include <optional>

#include "game/match/slot_input.hpp"

namespace velkstra::game {

struct InputCadence {
    static constexpr double INTERVAL = 1.0 / 30.0 - 1e-6;
    std::optional<SlotInput> last_sent;
    double elapsed = 0.0;
    bool changed = false;  ///< whether the last sample differed from the one sent before
    void reset();
    // True when `input` is to be sent now.
    bool sample(const SlotInput& input, double seconds);
};

}  // namespace velkstra::game
