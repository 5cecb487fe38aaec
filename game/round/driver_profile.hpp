// The driver profile of a King round: the string-keyed record the garage builds and rooms
// exchange. Every use goes through `clean`, which keeps exactly the known keys and makes every
// value safe (clamped numbers, known ids, a name of 1 to 18 characters), so nothing a pilot file
// or a peer holds can start an impossible round. The vehicle TITAN never reaches a King grid.
#pragma once

#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::driver_profile {

inline constexpr std::string_view DEFAULT_NAME = "Pilote";
inline constexpr std::size_t NAME_LIMIT = 18;
inline constexpr int LEVEL_LIMIT = 1666667;

// The profile before its first cleaning.
Record defaults();
// A whole number from a record value: a finite number cut toward zero; anything else (texts,
// flags, non-finite numbers) gives the fallback.
int whole(const Record& value, int fallback);
// The cleaned profile. `preset` is the competition preset in play (empty when none): with mode
// "king", a vehicle equal to the preset's stands even where the catalogue would refuse it,
// except TITAN.
Record clean(const Record& value, const Record& preset = Record::object());

}  // namespace velkstra::game::driver_profile
