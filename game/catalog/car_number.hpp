// Racing numbers: any stored or received value becomes a number from 1 to 99 (or the caller's
// fallback), shown as two digits with a leading zero.
#pragma once

#include <string>

#include "engine/core/record.hpp"

namespace velkstra::game::car_number {

inline constexpr int MIN = 1;
inline constexpr int MAX = 99;

// Texts count when one or two characters long and a whole number with an optional sign; reals
// when finite and whole; booleans and every other kind never. Counted values outside 1-99 give
// the fallback. The number picker passes 0 as the fallback to spot an unfinished entry.
int clean(const Record& value, int fallback = 1);
// clean(value) with the fallback 1, as "01" to "99".
std::string label(const Record& value);

}  // namespace velkstra::game::car_number
