// FugitifSnapshot: the state of a Fugitif round a restored round needs to go on from, typed, with
// its checked record form. (The guest's wire mirror is DuelSnapshot, rounded for the network;
// this one keeps every number as it is, so two rounds restored from it step alike.)
//
// Record form (version 1; every number finite; a body is {"pose": 12 numbers, basis rows then
// origin, "velocity": [3], "spin": [3]}):
//   {"version": 1, "phase": "countdown"|"racing"|"finished", "countdown": s, "elapsed": s, "frame": n,
//    "rigs": [{"tractor": body, "trailer": body, "resources": ResourceSnapshot, "alive": bool,
//              "reason": ""|"captured"|"overturned"|"fall", "distance": {"initialized": bool,
//              "last_station": x, "last_position": [3], "cursor": x, "furthest": x, "total": m},
//              "ejections": n, "flipped": s, "steer": x, "brake_hold": s, "reverse": bool,
//              "control": {"gas": bool, "brake": bool, "steer": x},
//              "holds": [[seconds, airborne, acquired, contact, entry_time] per pursuer]}, ...],
//    "pursuers": [{"body": body, "target": slot, "lock": s}, ...]}
// One rig per truck slot and one pursuer per bot, in order. Left out, and started afresh by a
// restored round: the pursuers' plans and driving state, their recoveries, the defence ledger and
// observer, the ejection trackers, queued defences and the physics solver's contacts.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/result.hpp"
#include "engine/math/transform3d.hpp"
#include "game/fugitif/resources.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/match/match_phase.hpp"
#include "game/match/snapshot_fields.hpp"
#include "game/trailer/deck_hold.hpp"

namespace velkstra::game {

class FugitifMatch;

struct FugitifSnapshot {
    static constexpr int VERSION = 1;
    static constexpr double MAX_COORDINATE = 1.0e5;
    static constexpr double MAX_SPEED = 1.0e3;
    static constexpr int MAX_PURSUERS = 64;

    struct Body {
        Transform3D pose;
        Vector3 velocity;
        Vector3 spin;
    };
    // A body's fields; packed (part ACTOR_ROW) they are a round's snapshot actor row
    // (DuelSnapshot::body_record).
    static constexpr int ACTOR_ROW = 0;
    static std::span<const snapshot_fields::Field<Body>> body_fields();
    struct Rig {
        Body tractor;
        Body trailer;
        Record resources = ResourceSnapshot().to_record();
        bool alive = true;
        std::string reason;
        UsefulDistance distance;
        int ejections = 0;
        double flipped = 0.0;
        double steer = 0.0;
        double brake_hold = 0.0;
        bool reverse = false;
        DriveInput control;
        std::vector<DeckHold> holds;  // one per pursuer
    };
    struct Chaser {
        Body body;
        int target = 0;
        double lock = 0.0;
    };

    MatchPhase phase = MatchPhase::Countdown;
    double countdown = 0.0;
    double elapsed = 0.0;
    std::int64_t frame = 0;
    std::vector<Rig> rigs;
    std::vector<Chaser> pursuers;

    Record to_record() const;
    // Reasons: "not_an_object", "version", "clock", "rigs", "pursuers".
    static Result<FugitifSnapshot> from_record(const Record& record);
    static FugitifSnapshot capture(const FugitifMatch& match);
    // Into a round fielding as many trucks and pursuers; on any fault nothing changes:
    // "rig_count", "pursuer_count", "finished" (the round already has its result; a finished
    // snapshot is refused too: a finished round goes on as its result, not as its bodies).
    Result<bool> apply(FugitifMatch& match) const;
};

}  // namespace velkstra::game
