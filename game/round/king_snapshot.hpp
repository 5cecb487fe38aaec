// KingSnapshot: the state of a King match as a room guest or a restored match needs it, typed,
// with its record form for the wire and for tests.
//
// Record form (version 1; every number finite; poses are 12 numbers: basis rows then origin):
//   {"version": 1,
//    "match": <MatchState record>,
//    "clock": {"countdown": s, "lead": s, "elapsed": s, "steps": n, "round_time": s,
//              "overtime": bool, "overtime_started": bool},
//    "truck": {"station": m, "forest": bool, "selene": bool, "tractor": pose, "trailer": pose,
//              "velocity": [3], "spin": [3], "yaw_rate": r, "tractor_yaw": r, "trailer_yaw": r,
//              "follow_rate": r, "speed": m/s},
//    "cars":  [{"pose": pose, "velocity": [3], "spin": [3], "steering": s, "speed": m/s}, ...],
//    "rows":  [{"hold": s, "best_hold": s, "bonus": p, "occupied": s, "defenses": n, "attempts": n}, ...]}
// One car and one row per taking part slot, in slot order.
//
// What it leaves out is the host's own business, which a guest never steps: the bots' plans, the
// truck director's manoeuvre, the deck-hold trackers and recovery timers (a restored match
// starts them afresh), and the physics solver's contact cache.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/result.hpp"
#include "engine/math/transform3d.hpp"
#include "game/match/snapshot_fields.hpp"

namespace velkstra::game {

class KingRound;

struct CarSnapshot {
    Transform3D pose;
    Vector3 velocity;
    Vector3 spin;
    double steering = 0.0;
    double speed = 0.0;
};

struct TruckSnapshot {
    double station = 0.0;
    bool forest = false;
    bool selene = false;
    Transform3D tractor;
    Transform3D trailer;
    Vector3 velocity;
    Vector3 spin;
    double yaw_rate = 0.0;
    double tractor_yaw = 0.0;
    double trailer_yaw = 0.0;
    double follow_rate = 0.0;
    double speed = 0.0;
};

struct ScoreRowSnapshot {
    double hold = 0.0;
    double best_hold = 0.0;
    double bonus = 0.0;
    double occupied = 0.0;
    int defenses = 0;
    int attempts = 0;
};

struct KingSnapshot {
    static constexpr int VERSION = 1;
    /// The scene meta key where a room guest's mirror puts a line about its link to the host
    /// (a stall); the presentation shows it in the recovery line. Absent when there is none.
    static constexpr const char* NETWORK_NOTICE_META = "network_notice";
    // Six cars at most; numbers beyond these bounds are refused, not clamped.
    static constexpr double MAX_COORDINATE = 1.0e5;
    static constexpr double MAX_SPEED = 1.0e3;

    Record match = Record::object();
    double countdown = 0.0;
    double lead = 0.0;
    double elapsed = 0.0;
    std::uint64_t steps = 0;
    double round_time = 0.0;
    bool overtime = false;
    bool overtime_started = false;
    TruckSnapshot truck;
    std::vector<CarSnapshot> cars;
    std::vector<ScoreRowSnapshot> rows;

    Record to_record() const;
    // Reasons: "not_an_object", "version", "match", "clock", "truck", "cars", "rows".
    static Result<KingSnapshot> from_record(const Record& record);

    // The fields of each record, in the order they are written (the packed form reads them too).
    static std::span<const snapshot_fields::Field<KingSnapshot>> clock_fields();
    static std::span<const snapshot_fields::Field<TruckSnapshot>> truck_fields();
    static std::span<const snapshot_fields::Field<CarSnapshot>> car_fields();
    static std::span<const snapshot_fields::Field<ScoreRowSnapshot>> row_fields();

    static KingSnapshot capture(const KingRound& match);
    // Puts the snapshot into a match holding the same number of taking part cars; on any fault
    // (reason "car_count", "match") nothing changes.
    Result<bool> apply(KingRound& match) const;
};

}  // namespace velkstra::game
