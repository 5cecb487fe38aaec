// ColiseumSnapshot: the state of a Coliseum round as a room guest or a restored round needs it,
// typed, with its checked record form.
//
// Record form (version 1; every number finite; poses are 12 numbers: basis rows then origin):
//   {"version": 1, "phase": "menu"|"countdown"|"racing"|"finished", "countdown": s, "elapsed": s,
//    "combat": {"time": s, "overtime": bool, "winner": -2..count-1,
//               "finish_reason": ""|"last_survivor"|"double_ko"|"time_limit", "eliminated": [slot, ...]},
//    "cars": [{"pose": pose, "velocity": [3], "spin": [3], "health": h, "dealt": d, "kills": n,
//              "assists": n, "survived": s, "shield": [used, remaining], "boost": [used, remaining]}, ...]}
// One car per slot, in slot order. Left out, and started afresh by a restored round: the bots'
// plans, pair and wall locks, Titan accumulations, fall states, contributions and the physics
// solver's contacts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/result.hpp"
#include "engine/math/transform3d.hpp"
#include "game/match/match_phase.hpp"

namespace velkstra::game {

class ArenaMatch;

// The Coliseum's names of its phases on the wire and in the diagnostics: the idle phase, while
// the arena's menu shows, is "menu"; the others are the match phases' own names.
std::string_view arena_phase_name(MatchPhase phase);
// Nothing for a name that is not a Coliseum phase ("idle" included).
std::optional<MatchPhase> arena_phase_from_name(std::string_view name);

struct ColiseumSnapshot {
    static constexpr int VERSION = 1;
    static constexpr double MAX_COORDINATE = 1.0e5;
    static constexpr double MAX_SPEED = 1.0e3;

    struct Car {
        Transform3D pose;
        Vector3 velocity;
        Vector3 spin;
        double health = 0.0;
        double dealt = 0.0;
        int kills = 0;
        int assists = 0;
        double survived = 0.0;
        Record shield = Record::array({0, 0.0});
        Record boost = Record::array({0, 0.0});
    };

    MatchPhase phase = MatchPhase::Idle;
    double countdown = 0.0;
    double elapsed = 0.0;
    double time = 0.0;
    bool overtime = false;
    int winner = -2;
    std::string finish_reason;
    std::vector<int> eliminated;
    std::vector<Car> cars;

    Record to_record() const;
    // Reasons: "not_an_object", "version", "clock", "combat", "cars".
    static Result<ColiseumSnapshot> from_record(const Record& record);
    static ColiseumSnapshot capture(const ArenaMatch& match);
    // Into a round fielding the same cars; on any fault ("car_count", "health") nothing changes.
    Result<bool> apply(ArenaMatch& match) const;
};

}  // namespace velkstra::game
