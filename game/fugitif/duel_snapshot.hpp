// DuelSnapshot codec: what a Fugitif guest mirrors of the host's round, and how it mirrors it. The
// host's `snapshot` writes the match's state; a guest's `accept_snapshot` checks a received one
// whole (`valid_snapshot`) and applies it, then `interpolate` moves the bodies toward it every
// frame. Used by the two-phone duel and by the room and online sessions for their Fugitif rounds.
//
// Wire format (message type "snapshot", JSON): {type, ruleset, match, seq (1, 2, … per snapshot
// built), actors [one body record per body of `all_bodies`: 13 integers — position × 100,
// quaternion x y z w × 10000, linear velocity × 100, angular velocity × 1000, rounded half away
// from zero], contact_impacts [one impact packet per body], resources [per truck the gauge's
// ResourceSnapshot, times and energy rounded to 0.001], elapsed, countdown, paused, phase
// "countdown"|"racing"|"finished", distances, holds, ejections, hud_defenses [per truck],
// bot_holds [per pursuer, 0.01 s], brakes [per truck, bool]}.
//
// A snapshot that fails any check is dropped whole and changes nothing; a late or repeated one
// (seq not above the last applied) is dropped silently; after a result none is applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/transform3d.hpp"
#include "game/match/match_phase.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class FugitifMatch;

class DuelSnapshot {
public:
    static constexpr double MAX_SERIAL = 1e12;
    static constexpr double MAX_ROW_VALUE = 100000.0;
    static constexpr double MAX_BOT_HOLD = 6.0;

    explicit DuelSnapshot(FugitifMatch* match = nullptr) : scene(match) {}

    // A snapshot typed: one column per body, per truck or per pursuer, in the order of
    // `all_bodies`, of the trucks' slots and of the pursuers; everything rounded as it travels.
    struct Wire {
        std::int64_t seq = 0;
        std::vector<Record> actors;     // body_record rows
        std::vector<Record> impacts;    // contact-impact packets; none from older hosts
        std::vector<Record> resources;  // the gauges
        double elapsed = 0.0;
        double countdown = 0.0;
        bool paused = false;
        MatchPhase phase = MatchPhase::Countdown;
        std::vector<double> distances;
        std::vector<double> holds;
        std::vector<std::int64_t> ejections;
        std::vector<std::int64_t> defenses;  // the HUD's counts; none from older hosts
        std::vector<double> bot_holds;
        std::vector<bool> brakes;
    };
    // How many bodies, trucks and pursuers a round fields: the lengths of the columns.
    struct Counts {
        std::int64_t bodies = 0;
        std::int64_t trucks = 0;
        std::int64_t pursuers = 0;
    };
    // The message of `wire` for the match `session`.
    static Record message(const Wire& wire, const std::string& session);
    // The wire of a received message, if every value of it is one a real host could send to a
    // round of `counts`, and its seq is above `last`.
    static std::optional<Wire> read(const Record& msg, Counts counts, std::int64_t last);

    FugitifMatch* scene = nullptr;
    std::int64_t built = 0;          // host: seq of the last snapshot built
    std::int64_t last_snapshot = -1; // guest: seq of the last snapshot applied
    Record target_states = Record::array();

    // An integer or real, finite, ≥ 0, below 10^12 and whole.
    static bool valid_serial(const Record& value);
    // The 13 integers of a body's state: its fields packed (FugitifSnapshot::body_fields). A
    // number that is not finite or past the packed limit is left out, and the short row refused
    // by every guest.
    static Record body_record(const Transform3D& pose, const Vector3& velocity, const Vector3& spin);

    Record snapshot();
    bool valid_snapshot(const Record& msg) const;
    bool accept_snapshot(const Record& msg);
    // Moves every body toward the last accepted state by `weight` (0..1); velocities are set.
    void interpolate(double weight);
    // The last accepted velocity of `body` (a guest's frozen bodies report none); none before
    // a snapshot or for a body not of the match.
    std::optional<Vector3> target_velocity(const RigidBody3D* body) const;
};

}  // namespace velkstra::game
