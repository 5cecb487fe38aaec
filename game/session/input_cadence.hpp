// InputCadence: when a guest sends its controls. Every change goes at once; an unchanged state
// goes again every INTERVAL seconds, so that a lost realtime packet costs at most one interval
// and the host can tell a quiet guest from a gone one.
#pragma once

#include <vector>

namespace velkstra::game {

struct InputCadence {
    static constexpr double INTERVAL = 1.0 / 30.0 - 1e-6;
    std::vector<double> last_state;
    double elapsed = 0.0;
    bool changed = false;  ///< whether the last sample differed from the one sent before
    void reset();
    // True when `state` is to be sent now (`action_pending`: send whatever the cadence says).
    bool sample(const std::vector<double>& state, double seconds, bool action_pending = false);
};

}  // namespace velkstra::game
