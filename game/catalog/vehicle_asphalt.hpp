// Per-model grip on asphalt (docks and canyon only) and its 1-10 garage rating.
#pragma once

#include <array>
#include <string_view>

namespace velkstra::game::vehicle_asphalt {

// Nine thresholds; a coefficient earns one rating point per threshold it reaches.
extern const std::array<double, 9> RATING_BANDS;

// The asphalt coefficient of a model key; 1.0 for an unknown key.
double grip(std::string_view key);
int rating(std::string_view key);
int rating_of(double coefficient);
// 1 on the deck or off the paved tracks (0 docks, 2 canyon); otherwise the blend from 1 to the
// coefficient by the paved fraction under the wheels (clamped to 0-1).
double multiplier(double coefficient, int track, double paved_fraction, bool on_deck);

}  // namespace velkstra::game::vehicle_asphalt
