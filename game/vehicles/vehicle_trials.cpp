/*
 * Accepts only whole numbers from 5 to 10; testing the range first keeps the integer cast defined.
 */
#include "game/vehicles/vehicle_trials.hpp"

namespace velkstra::vehicle_trials {

bool reward_trial(const Record& model, const Record&) {
    if (!model.is_number()) return false;
    const double m = model.get<double>();
    return m >= 5 && m <= 10 && m == static_cast<double>(static_cast<int>(m));
}

}  // namespace velkstra::vehicle_trials
