// Range checks for numbers that arrive from records, peers or older files: a value counts only
// when it is a finite number inside int64 (for counts) and, for dates, inside years 1..9999.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::numbers {

// A finite number that is at least 0 (booleans and texts never are).
bool non_negative(const Record& v);
// A whole finite number inside int64.
std::optional<std::int64_t> whole(const Record& v);
// A finite number, else nullopt.
std::optional<double> finite(const Record& v);
// The value as a finite non-negative real, 0 otherwise, capped at `cap`.
double non_negative_or_zero(const Record& v, double cap = 1e15);
// A whole number from 0 to 10^12 (a tick, a count or an epoch a peer sends), else `fallback`.
std::int64_t count_or(const Record& v, std::int64_t fallback);
// The integer part of a finite number inside int64, else `fallback`.
std::int64_t int_or(const Record& v, std::int64_t fallback);
// `value` to the nearest multiple of `unit` (a power of ten below 1), 0 when not finite: wire
// numbers keep what a replica can use, the rest only costs bytes.
double rounded(double value, double unit);

// "YYYY-MM-DDTHH:MM:SS" (no zone) of a Unix time, in local time.
std::string local_iso(double unix_seconds);
// The current local date and time in that form (the engine clock, so tests can fake it).
std::string now_local_iso();
// Parses that form (read as UTC) into Unix seconds; nullopt when malformed or outside 1..9999.
std::optional<std::int64_t> parse_iso(std::string_view text);

}  // namespace velkstra::game::numbers
