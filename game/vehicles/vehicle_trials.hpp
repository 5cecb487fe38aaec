// Trial vehicles: models 5 to 10 are driven on trial until the pilot has earned them, and a round
// driven in an unearned trial vehicle earns no XP.
//
// Earning goes through the store's ownership rules, which are not built yet: no trial vehicle
// counts as earned here.
#pragma once

#include "engine/core/record.hpp"

namespace velkstra::vehicle_trials {

bool reward_trial(const Record& model, const Record& ledger);

}  // namespace velkstra::vehicle_trials
