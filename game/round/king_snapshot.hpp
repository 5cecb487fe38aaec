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
//              "follow_rate": r, "speed": m/s, "stage": name, "maneuver": name, "warning": bool,
//              "cue": caption},
//    "cars":  [{"pose": pose, "velocity": [3], "spin": [3], "steering": s, "speed": m/s,
//               "reverse_hold": s, "reverse_engaged": bool, "road_contact": bool, "on_trailer": bool,
//               "recovery_idle": s, "outside_time": s, "draft_boost": s, "boost_used": bool,
//               "boost_left": s, "impact": contact-impact packet, "grid": position}, ...],
//    "rows":  [{"hold": s, "best_hold": s, "bonus": p, "occupied": s, "defenses": n, "attempts": n}, ...],
//    "events": [{"driver": slot, "kind": award, "points": p, "time": s, "metric": text, "shared": bool}, ...]}
// One car and one row per taking part slot, in slot order. The truck's stage to its caption, every
// field a car has after "speed", and "events" are optional: an older peer sends none, and what is
// missing stays as the reader had it. The cars' "grid" fields together are the grid order (each
// position once); "events" are the round's awards.
//
// Each car carries what a guest shows of it: its reverse, road and deck contact, how long it has
// lain overturned or below the canyon road (the recovery countdowns), its slipstream and round
// boost, and its last impact. What it leaves out is the host's own business, which a guest never
// steps: the bots' plans, the deck-hold trackers, the slipstream's wake and charge, and the
// physics solver's contact cache.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/result.hpp"
#include "engine/math/transform3d.hpp"
#include "game/match/snapshot_fields.hpp"
#include "game/round/round_rows.hpp"

namespace velkstra::game {

class KingRound;

struct CarSnapshot {
    Transform3D pose;
    Vector3 velocity;
    Vector3 spin;
    double steering = 0.0;
    double speed = 0.0;
    double reverse_hold = 0.0;
    bool reverse_engaged = false;
    bool road_contact = false;
    bool on_trailer = false;
    double recovery_idle = 0.0;
    double outside_time = 0.0;
    double draft_boost = 0.0;
    bool boost_used = false;
    double boost_left = 0.0;
    Record impact = Record::array({0});
    std::int64_t grid = -1;  // -1: not known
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
    std::string stage = "calm";
    std::string maneuver;
    bool warning = false;
    std::string cue;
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
    // The round's award events; unset when the record had none (the reader's stay).
    std::optional<std::vector<AwardEvent>> events;

    Record to_record() const;
    // Reasons: "not_an_object", "version", "match", "clock", "truck", "cars", "rows".
    static Result<KingSnapshot> from_record(const Record& record);

    // The two parts of the packed form each record's fields travel in (KingReplica::packed): the
    // motion, which older builds read too, and after it what a guest shows beyond the motion.
    // The truck's caption and the cars' grid positions travel in the record form only.
    static constexpr int PACKED_MOTION = 0;
    static constexpr int PACKED_SHOWN = 1;

    // The fields of each record, in the order they are written, each with its packing.
    static std::span<const snapshot_fields::Field<KingSnapshot>> clock_fields();
    static std::span<const snapshot_fields::Field<TruckSnapshot>> truck_fields();
    static std::span<const snapshot_fields::Field<CarSnapshot>> car_fields();
    static std::span<const snapshot_fields::Field<ScoreRowSnapshot>> row_fields();
    static std::span<const snapshot_fields::Field<AwardEvent>> event_fields();
    // A received list of award events for `count` cars, each through event_fields (at most
    // MAX_EVENTS); nothing when anything of it fails.
    static std::optional<std::vector<AwardEvent>> read_events(const Record& list, std::size_t count);
    static Record events_record(const std::vector<AwardEvent>& events);
    static constexpr std::size_t MAX_EVENTS = 64;

    // `with_match` false leaves out the match state and the award events (`match` null, no
    // `events`): a realtime snapshot does not carry them, and making the match state, last round
    // telemetry included, thirty times a second only to drop it was most of a snapshot's cost.
    static KingSnapshot capture(const KingRound& match, bool with_match = true);
    // Puts the snapshot into a match holding the same number of taking part cars; on any fault
    // (reason "car_count", "match") nothing changes. `baseline`: the cars' impacts are taken as
    // already shown (a guest's first snapshot after a clear shows no stale impact).
    Result<bool> apply(KingRound& match, bool baseline = false) const;
};

}  // namespace velkstra::game
