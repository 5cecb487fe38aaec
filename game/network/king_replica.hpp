// King replication, the host's side: its race scene as two records, and their packed online form.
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
//                                        changed and in the record after (a guest keeps the
//                                        last one it was given; one record may be lost)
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
// A guest keeps and draws them in its mirror (session/king_guest_replica): this file gives it the
// packed form to read (`packed_form`).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/record.hpp"
#include "game/session/king_guest_replica.hpp"
#include "game/session/king_authority.hpp"

namespace velkstra::game {

class KingRound;

class KingReplica {
public:
    // Host side.
    // `audio_events`: the host's relayed sound cues (its audio's ring), an empty list without
    // one; a full snapshot and every auxiliary record carry them.
    static Record snapshot(const KingRound& scene, std::int64_t epoch, std::int64_t tick, bool full,
                           const Record& audio_events = Record());
    static Record auxiliary(const KingRound& scene, std::int64_t epoch, std::int64_t tick, const Record& audio_events = Record());
    /// The records a changed field of race_aux goes in, the one that changed it first: one of
    /// them may be lost and the guest still holds the change 0.2 s later.
    static constexpr int AUXILIARY_COPIES = 2;
    /// The auxiliary record `aux` as it goes to guests that hold what `sent` holds (the fields of
    /// the records sent before): its epoch and tick, and its match state, award events and
    /// relayed cues only where they differ from those, which `sent` then takes, and again in the
    /// next records up to AUXILIARY_COPIES in all. An empty `sent` (a new round) lets everything
    /// through. The match state weighs kilobytes (the last round's telemetry) and changes a few
    /// times a round; five copies a second cost a phone's downstream more than its snapshots.
    static Record auxiliary_change(Record aux, Record& sent);
    // Each seat's hold display state (hold_state values), as the badges show it.
    static Record hold_states(const KingRound& scene);
    /// The packed form of a realtime `snapshot` (one without its match state, with its recovery
    /// counts); anything else, or a state it cannot read, unchanged.
    static Record packed(const Record& snapshot);
    /// `packed(snapshot(scene, epoch, tick, false))`, the same record, packed from the round's
    /// captured state without making its ordinary form first.
    static Record packed_snapshot(const KingRound& scene, std::int64_t epoch, std::int64_t tick);
    /// The same record made in `into`, which keeps its list's room when it holds the last one.
    static void packed_snapshot_into(const KingRound& scene, std::int64_t epoch, std::int64_t tick, Record& into);
    /// The ordinary form of a packed snapshot; any other message unchanged; an empty record when
    /// the packed state is malformed.
    static Record unpacked(const Record& message);
    /// The texts a King host sends: the room's ordinary form, or (`packed`) the online one.
    static KingWire wire(bool packed);

    /// The packed form as a guest's mirror reads it (`unpacked`); a room guest reads both forms.
    static const KingForm& packed_form();
};

}  // namespace velkstra::game
