/*
 * Reduces hold data to one display code per slot, from live trackers and scores, from a received
 * list, or from hold times alone. Each route keeps slot order, so an index means the same car in
 * all of them.
 */
#include "game/round/hold_state.hpp"

#include <cmath>

namespace velkstra::game::hold_state {

std::vector<int> local_states(const std::vector<const DeckHold*>& trackers, const RoundScore& score) {
    std::vector<int> states;
    states.reserve(trackers.size());
    for (std::size_t i = 0; i < trackers.size(); ++i) {
        const double held = i < score.drivers.size() ? score.drivers[i].hold : 0.0;
        const DeckHold* t = trackers[i];
        // The score picks the branch and the tracker refines it: a hold of 2.5 without a tracker
        // is SUSPENDED, while a hold of 0 with contact and an entry time of 0.2 is SETTLING.
        if (held > 0.0) states.push_back(t && t->contact ? RUNNING : SUSPENDED);
        else states.push_back(t && t->contact && t->entry_time > 0.0 ? SETTLING : NONE);
    }
    return states;
}

std::optional<std::vector<int>> valid_states(const Record& value, int participants) {
    if (!value.is_array() || participants < 0 || value.size() != static_cast<std::size_t>(participants))
        return std::nullopt;
    std::vector<int> states;
    for (const Record& v : value) {
        if (!v.is_number() || v.is_boolean()) return std::nullopt;
        const auto i = records::as_integer(v);
        if (!i || *i < NONE || *i > SUSPENDED) return std::nullopt;
        states.push_back(static_cast<int>(*i));
    }
    return states;
}

Record to_record(const std::vector<int>& states) {
    Record r = Record::array();
    for (int s : states) r.push_back(s);
    return r;
}

std::vector<int> from_holds(const std::vector<double>& holds) {
    std::vector<int> states;
    // Hold times carry no contact information, so SETTLING and SUSPENDED cannot result.
    for (double h : holds) states.push_back(std::isfinite(h) && h > 0.0 ? RUNNING : NONE);
    return states;
}

}  // namespace velkstra::game::hold_state
