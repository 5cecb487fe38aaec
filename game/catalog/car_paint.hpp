// Paints a pilot may choose for a car. Any stored or received paint value is turned into one of
// the ids below, so a paint that one screen or peer accepts means the same colour everywhere.
// Ids 0-9 are the base paints; the others are cosmetic items whose ownership the store decides.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/math/color.hpp"

namespace velkstra::game::car_paint {

inline constexpr int COUNT = 19;
inline constexpr int BASE_COUNT = 10;

extern const std::array<std::string_view, COUNT> IDS;
extern const std::array<std::string_view, COUNT> NAMES;   // French names shown to the player
extern const std::array<std::string_view, COUNT> COLORS;  // "#RRGGBB", opaque

// A known id unchanged; "gold" (an id older builds sent) reads as "pink"; anything else "orange".
std::string clean(const Record& value);
std::string clean(std::string_view value);
// Index of clean(value) in IDS.
int index_of(const Record& value);
Color color(const Record& value);
bool is_base(std::string_view id);

}  // namespace velkstra::game::car_paint
