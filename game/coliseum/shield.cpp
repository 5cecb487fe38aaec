/*
 * Spends a one-time timer on request, counts it down, and packs it into a record that is checked
 * as a whole list before single entries are applied.
 */
#include "game/coliseum/shield.hpp"

#include <algorithm>
#include <cmath>

namespace velkstra::game {

bool Shield::request(std::int64_t serial, bool allowed) {
    if (serial <= last_request || serial < 1 || serial > MAX_SERIAL) return false;
    // The serial is spent before `allowed` is looked at: if 5 is refused, repeating 5 later does
    // nothing and the next try needs at least 6.
    last_request = serial;
    if (!allowed || used) return false;
    used = true;
    remaining = DURATION;
    return true;
}

void Shield::step(double dt) {
    if (!std::isfinite(dt)) return;
    // A negative dt counts as zero, so the time left can't grow here.
    remaining = std::max(0.0, remaining - std::max(0.0, dt));
}

Record Shield::snapshot() const {
    return Record::array({used ? 1 : 0, std::round(remaining * 1000.0) / 1000.0});
}

bool Shield::valid_states(const Record& value, int count) {
    if (!value.is_array() || static_cast<int>(value.size()) != count) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const Record& entry = value.at(i);
        if (!entry.is_array() || entry.size() != 2) return false;
        const auto used_value = records::as_number(entry.at(0));
        const auto remaining_value = records::as_number(entry.at(1));
        if (!used_value || !remaining_value) return false;
        const double used = *used_value;
        const double remaining = *remaining_value;
        if (used != 0.0 && used != 1.0) return false;
        if (remaining < 0.0 || remaining > DURATION) return false;
        // An unused shield can't have time left, so [0, 1.2] fails the whole list.
        if (used == 0.0 && remaining != 0.0) return false;
    }
    return true;
}

void Shield::accept(const Record& value) {
    if (!value.is_array() || value.size() != 2) return;
    // An entry that isn't a number reads as 0, which means unused or expired.
    used = records::as_number(value.at(0)).value_or(0.0) == 1.0;
    remaining = std::clamp(records::as_number(value.at(1)).value_or(0.0), 0.0, DURATION);
}

}  // namespace velkstra::game
