/*
 * Runs a short series by comparing how many results are stored with the number of the round in
 * play. When they are equal the round is over, and when the results are one behind it is still
 * open, so there is no separate state flag.
 */
#include "game/match/solo_series.hpp"

#include <algorithm>

#include "engine/core/random.hpp"

namespace velkstra::game {

int SoloSeries::clean(const Record& value) {
    if (!value.is_number_integer()) return 1;
    const auto v = value.get<std::int64_t>();
    // The search compares 64-bit values, so a huge integer cannot wrap into an allowed count
    // before the cast.
    return std::find(COUNTS.begin(), COUNTS.end(), v) != COUNTS.end() ? static_cast<int>(v) : 1;
}

std::string SoloSeries::count_label(int amount, bool english) {
    if (english) return std::to_string(amount) + (amount == 1 ? " round" : " rounds");
    return std::to_string(amount) + (amount == 1 ? " manche" : " manches");
}

std::array<std::string, 4> SoloSeries::captions(bool english) {
    std::array<std::string, 4> out;
    for (std::size_t i = 0; i < COUNTS.size(); ++i) out[i] = count_label(COUNTS[i], english);
    return out;
}

void SoloSeries::configure(int amount) {
    total = clean(Record(amount));
    number = 1;
    results.clear();
    id = random::secure_hex(12);
}

bool SoloSeries::record(const Record& value) {
    if (value.is_null() || (value.is_object() && value.empty()) || (value.is_array() && value.empty())) return false;
    // In round 2 one result is stored, so 1 == 2 - 1 passes. A second call finds 2 and is refused.
    if (static_cast<int>(results.size()) != number - 1) return false;
    results.push_back(value);
    return true;
}

bool SoloSeries::has_next() const { return static_cast<int>(results.size()) == number && number < total; }
bool SoloSeries::complete() const { return static_cast<int>(results.size()) == total; }

bool SoloSeries::advance() {
    if (!has_next()) return false;
    ++number;
    return true;
}

}  // namespace velkstra::game
