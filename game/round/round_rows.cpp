/*
 * Copies a driver's row and an award event into Record objects without computing anything, so
 * scoring must already have brought the fields up to date. Scalars go in under their own names,
 * maps keyed by slot become nested objects, and vectors become arrays of three numbers. The
 * pending defense changes shape with its state, so a reader has to check which keys are present.
 */
#include "game/round/round_rows.hpp"

namespace velkstra::game {

namespace {
// Record keys are strings, so slot 3 with the value 0.5 is stored under the text 3. An empty map
// still gives an empty object. The values keep their meaning: elapsed seconds for collision_locks,
// round times for victims.
Record seconds_by_slot(const std::map<int, double>& m) {
    Record r = Record::object();
    for (const auto& [slot, v] : m) r[std::to_string(slot)] = v;
    return r;
}
}  // namespace

Record DriverRow::to_record() const {
    Record r = Record::object();
    r["hold"] = hold;
    r["best_hold"] = best_hold;
    r["bonus"] = bonus;
    r["contact"] = contact;
    r["occupied"] = occupied;
    r["boarding"] = boarding;
    r["presence_air"] = presence_air;
    r["qualified"] = qualified;
    r["entry_awarded"] = entry_awarded;
    r["first"] = first;
    r["had_boarded"] = had_boarded;
    r["return_ready"] = return_ready;
    r["fallen_time"] = fallen_time;
    r["returns"] = returns;
    r["reverse_entry"] = reverse_entry;
    r["distance"] = distance;
    r["boardings"] = boardings;
    r["useful_boardings"] = useful_boardings;
    r["boarding_reward_armed"] = boarding_reward_armed;
    r["last_impact"] = last_impact;
    r["attempts"] = attempts;
    r["approach_active"] = approach_active;
    r["approach_away"] = approach_away;
    r["collisions"] = collisions;
    r["collision_locks"] = seconds_by_slot(collision_locks);
    r["peak"] = peak;
    r["peak_kmh"] = peak_kmh;
    Record window = Record::array();
    for (const auto& [s, ratio] : speed_window) window.push_back(Record::array({s, ratio}));
    r["speed_window"] = window;
    r["speed_seconds"] = speed_seconds;
    r["speed_integral"] = speed_integral;
    r["threat"] = threat;
    r["was_hold"] = was_hold;
    r["attempt_clear"] = attempt_clear;
    r["defense_blocked"] = defense_blocked;
    Record cand = Record::object();
    // Without a pending defense cand stays an empty object, so the candidate key exists either
    // way. An ambiguous one writes only its mark and time, because no single defender, position or
    // speed applies once several drivers have pushed.
    if (candidate) {
        cand["ambiguous"] = candidate->ambiguous;
        cand["time"] = candidate->time;
        if (!candidate->ambiguous) {
            cand["defender"] = candidate->defender;
            cand["position"] = Record::array({candidate->position.x, candidate->position.y, candidate->position.z});
            cand["hold"] = candidate->hold;
            cand["approaching"] = candidate->approaching;
            cand["approach_speed"] = candidate->approach_speed;
            cand["outside"] = candidate->outside;
        }
    }
    r["candidate"] = cand;
    Record pressure = Record::object();
    for (const auto& [slot, p] : defense_pressure)
        pressure[std::to_string(slot)] = {{"impulse", Record::array({p.impulse.x, p.impulse.y, p.impulse.z})},
                                          {"last", p.last}};
    r["defense_pressure"] = pressure;
    r["victims"] = seconds_by_slot(victims);
    r["defenses"] = defenses;
    return r;
}

Record AwardEvent::to_record() const {
    return {{"driver", driver}, {"kind", kind}, {"points", points}, {"time", time}, {"metric", metric}, {"shared", shared}};
}

}  // namespace velkstra::game
