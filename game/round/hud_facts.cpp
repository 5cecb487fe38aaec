/*
 * Checks counter lists by exact length and number range, answering yes or no without repairing
 * values; both public checks rest on in_range(), whose flag decides whether fractions pass.
 */
#include "game/round/hud_facts.hpp"

#include <cmath>

namespace velkstra::game::hud_facts {

namespace {
bool in_range(const Record& v, bool whole) {
    if (!v.is_number() || v.is_boolean()) return false;
    const auto d = records::as_number(v);
    if (!d || *d < 0.0 || *d > MAX_COUNT) return false;
    return !whole || *d == std::floor(*d);
}
}  // namespace

bool valid_counts(const Record& value, int count) {
    if (!value.is_array() || count < 0 || value.size() != static_cast<std::size_t>(count)) return false;
    for (const Record& v : value)
        if (!in_range(v, true)) return false;
    return true;
}

bool valid_king(const Record& value, int count) {
    if (!value.is_array() || count < 0 || value.size() != static_cast<std::size_t>(count)) return false;
    for (const Record& row : value) {
        if (!row.is_array() || row.size() != 3) return false;
        // The first two cells are repacked as a list to reuse the whole-number rule: [3, 5, 1.5]
        // passes, [3.5, 5, 1] does not.
        if (!valid_counts(Record::array({row[0], row[1]}), 2)) return false;
        if (!in_range(row[2], false)) return false;
    }
    return true;
}

}  // namespace velkstra::game::hud_facts
