// King replication: the host's race scene as two records, and a guest's mirror of them.
//
//   "snapshot" {epoch, tick, state,      every 1/30 s while racing: the scene's snapshot record
//               corrections, hold_states, (KingSnapshot) without its match state and award events,
//               audio_events}            realtime; a full one (match state, events, and the host's
//                                        relayed sound cues `audio_events`) after "go", reliable.
//                                        `corrections`: per seat, the count of recoveries so far;
//                                        `hold_states`: per seat, the hold badge's state (both
//                                        optional; an older host sends none)
//   "race_aux" {epoch, tick, match,      every 0.2 s: the match state (scores, phase, rows of the
//               events, audio_events}    last round), the award events and the relayed sound
//                                        cues, realtime. Online, each of the three only when it
//                                        changed (a guest keeps the last one it was given)
//
// Online, the realtime snapshots travel packed: "packed" in place of "state", "corrections" and
// "hold_states", one flat list of whole numbers
//   version, car count n,
//   clock     countdown, lead, elapsed, round_time (ms), steps, overtime, overtime_started,
//   truck     station (cm), forest, selene, tractor pose, trailer pose, velocity, spin (tenths),
//             yaw_rate, tractor_yaw, trailer_yaw, follow_rate (thousandths), speed (tenths),
//   n cars    pose, velocity, spin (tenths), steering (hundredths), speed (tenths), recoveries,
//   n rows    hold, best_hold, bonus, occupied (cs), defenses, attempts,
//   n cars    reverse_hold (cs), reverse_engaged, road_contact, on_trailer, recovery_idle,
//             outside_time, draft_boost (cs), boost_used, boost_left (cs), hold state, impact
//             serial, impact remaining (ms) and, only while it shows, its point (dm) and power (cs),
//   truck     stage, maneuver (indices in their sets), warning,
// a pose being its origin in cm and its rotation as a unit quaternion x, y, z, w (w >= 0) in
// thousandths. That is finer than a phone can show and under a third of the ordinary text,
// which keeps a client's downstream within what a mobile link carries. The list of an older
// build ends after the rows. The room on a LAN keeps the ordinary form; a guest reads both.
//
// A guest keeps the newest eight snapshots (ticks only rise), takes the match state of the newest
// auxiliary record, and at every frame draws the moment of the render clock's cursor (3 to 6
// ticks behind the newest received): the two kept snapshots around it, every car, the truck and
// the trailer between their two poses. A pose more than 6 m from its other one, or a car whose
// recovery count changed between the two, takes the second pose: a jump is never swept through.
// With no snapshot for more than 0.5 s nothing is drawn and the scene's meta `network_notice`
// holds the stall line (the presentation shows it where the recovery line goes). Every record
// is checked by the scene's own restore before anything changes; a record that fails it is
// dropped and counted. Each drawn snapshot also gives the scene the host's hold states, the
// cars' looks (slipstream streaks, boost flames, steered and rolling wheels) and the driving
// lines of the HUD; the relayed sound cues go to the scene's `host_cues_received` (the first
// snapshot's only as a baseline).
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/core/record.hpp"
#include "game/room/render_timeline.hpp"
#include "game/session/king_authority.hpp"

namespace velkstra::game {

class KingRound;
class TrafficMetrics;

class KingReplica {
public:
    static constexpr std::size_t KEPT = 8;
    /// Seconds without a snapshot after which the guest stops drawing and says so.
    static constexpr double STALL_SECONDS = 0.5;
    /// Two poses further apart than this (metres) are a jump: the second is taken as it is.
    static constexpr double JUMP_METRES = 6.0;
    static constexpr const char* STALL_LINE = "Connexion interrompue · attente de l’hôte…";

    /// Longest list of relayed sound cues taken (the host's ring).
    static constexpr std::size_t MAX_CUES = 32;

    struct Held {
        std::int64_t tick = 0;
        Record state;
        Record corrections;  // per seat recovery counts, or null when the host sent none
        Record hold_states;  // per seat hold display state, or null when the host sent none
    };
    // Relayed sound cues not yet handed to the scene, oldest first.
    struct Cues {
        Record events;
        std::int64_t epoch = 0;
        bool baseline = false;
    };
    std::deque<Held> snapshots;
    Record match = Record::object();  // newest match state (full snapshot or auxiliary record)
    Record events;                    // newest award events (likewise); null until some came
    std::deque<Cues> cues;
    std::int64_t last_tick = -1;
    std::int64_t auxiliary_tick = -1;
    std::int64_t applied_tick = -1;
    double applied_cursor = -1.0;  // the render moment last drawn
    double received_at = 0.0;      // caller's clock at the last accepted snapshot
    int rendered_count = 0;
    int refused = 0;
    RenderTimeline timeline;
    // The transport's traffic metrics, if any: each drawn frame adds the newest snapshot's age.
    TrafficMetrics* traffic = nullptr;

    // Host side.
    // `audio_events`: the host's relayed sound cues (its audio's ring), an empty list without
    // one; a full snapshot and every auxiliary record carry them.
    static Record snapshot(const KingRound& scene, std::int64_t epoch, std::int64_t tick, bool full,
                           const Record& audio_events = Record());
    static Record auxiliary(const KingRound& scene, std::int64_t epoch, std::int64_t tick, const Record& audio_events = Record());
    /// The auxiliary record `aux` as it goes to guests that hold what `sent` holds (the fields of
    /// the records sent before): its epoch and tick, and its match state, award events and
    /// relayed cues only where they differ from those, which `sent` then takes. An empty `sent`
    /// (a new round) lets everything through. The match state weighs kilobytes (the last round's
    /// telemetry) and changes a few times a round; five copies a second cost a phone's downstream
    /// more than its snapshots.
    static Record auxiliary_change(const Record& aux, Record& sent);
    // Each seat's hold display state (hold_state values), as the badges show it.
    static Record hold_states(const KingRound& scene);
    /// The packed form of a realtime `snapshot` (one without its match state, with its recovery
    /// counts); anything else, or a state it cannot read, unchanged.
    static Record packed(const Record& snapshot);
    /// `packed(snapshot(scene, epoch, tick, false))`, the same record, packed from the round's
    /// captured state without making its ordinary form first.
    static Record packed_snapshot(const KingRound& scene, std::int64_t epoch, std::int64_t tick);
    /// The ordinary form of a packed snapshot; any other message unchanged; an empty record when
    /// the packed state is malformed.
    static Record unpacked(const Record& message);
    /// The texts a King host sends: the room's ordinary form, or (`packed`) the online one.
    static KingWire wire(bool packed);

    // Guest side; false when the record was dropped.
    bool receive(const Record& message, double stamp);
    bool receive_aux(const Record& message);
    // Draws the render cursor's moment into `scene`, between the two held snapshots around it;
    // true when a frame was drawn. Draws nothing, and sets the stall line, once no snapshot
    // came for more than STALL_SECONDS or while the guest is `reconnecting` to its host.
    bool render(KingRound& scene, double delta, double stamp, bool paused, bool reconnecting = false);
    // The state drawn at `fraction` (0..1) of the way from `first` to `second`: the second's,
    // with each pose between the two (or the second's across a jump or a recovery).
    static Record blend(const Held& first, const Held& second, double fraction);
    // Puts the newest snapshot into the scene at once (a result's final state).
    bool snap_latest(KingRound& scene);
    void clear();

    // A guest's round, built as its host's: before the scene's start, seeded as the host's and
    // marked a guest's (nothing of the start unfreezes a car; the guest never steps its round);
    // after it, the host's match state, everything frozen until the host's go, and mirrored
    // bodies that push nothing (their poses come only from the host).
    static void prepare_mirror(KingRound& scene, std::uint64_t seed);
    static void finish_mirror(KingRound& scene, const Record& match);
    // A host's result into the mirrored scene: its match state checked before anything changes,
    // then its final snapshot drawn at once and the cars frozen. False, nothing changed, when the
    // match state does not restore.
    bool restore_result(KingRound& scene, const Record& message, double stamp);

private:
    // Draws `state` (the moment between `drawn` and the one before it) into the scene; `step`:
    // seconds the wheels turn for.
    bool apply(KingRound& scene, const Held& drawn, const Record& state, double step);
    // What the cars' looks take from their drawn state: slipstream streaks, boost flames, the
    // front wheels' steering and the wheels' roll.
    static void show_cars(KingRound& scene, double step);
    void queue_cues(const Record& events, std::int64_t epoch, bool baseline);
    std::size_t car_count() const;
};

}  // namespace velkstra::game
