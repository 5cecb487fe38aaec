// The four per-driver statistics of a King round besides the hold: attempts (approaches to the
// ramp), collisions with other cars, defenses (knocking a threatening rival off its hold or its
// approach) and the speed peak (the best one-second mean of speed over top speed). The round
// score calls these observers in its scoring step; all state lives in the driver rows.
#pragma once

#include <vector>

#include "game/round/round_rows.hpp"

namespace velkstra::game::round_statistics {

// Attempts and collisions; the row's `contact` is still the previous step's.
void observe_attempts(DriverRow& row, const DeckSample& sample, double dt);
void observe_collisions(DriverRow& row, const DeckSample& sample, double dt);

// The one-second window of clean driving; any invalid step restarts it.
void observe_speed_peak(DriverRow& row, const DeckSample& sample, double dt);

// The defender slots whose accumulated push on this victim reached 0.65 m/s sideways or backward.
std::vector<int> pressure_hits(DriverRow& row, const DeckSample& sample, double dt, double time);

// Defense bookkeeping for `victim` (a slot of `rows`); may credit another row's `defenses`.
void observe_defense(std::vector<DriverRow>& rows, int victim, const DeckSample& sample, double dt, double time);

}  // namespace velkstra::game::round_statistics
