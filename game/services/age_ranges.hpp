// Age ranges: the ranges a player picks from on the age screen, the older ranges still read from
// files and the cloud, and the rule from a range to the band the age gate decides from.
//
// Invariants: range ids are unique across both tables; `band` of an id that names no range is
// "unknown"; the offered list is in the order the screen shows it. Labels use an en dash.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velkstra::game::age_ranges {

struct AgeRange {
    std::string_view id;
    std::string_view label;  // French, shown on the age screen
    int min = 0;             // whole years, inclusive
    int max = 0;
};

inline constexpr std::string_view UNKNOWN = "unknown";
inline constexpr std::string_view UNDER12 = "under12";
inline constexpr std::string_view TWELVE_PENDING = "twelve_pending";
inline constexpr std::string_view OLDER = "older";

// The nine ranges offered, in screen order.
std::span<const AgeRange> offered();
// Ranges of older versions: recognised when read, never offered.
std::span<const AgeRange> legacy();
// The range of that id in either table, or null.
const AgeRange* find(std::string_view id);
// "unknown", "twelve_pending" (min and max 12), "under12" (max at most 12) or "older".
std::string_view band(std::string_view id);
// The range an age in years stored by the oldest files stands for: 12 gives the legacy "12",
// any other age the offered range holding it; "" outside 0 to 120.
std::string range_for_age(std::int64_t years);

}  // namespace velkstra::game::age_ranges
