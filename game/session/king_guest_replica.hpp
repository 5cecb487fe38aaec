// KingGuestReplica: what a King guest keeps of its host's round, and how it draws it. The records
// themselves (the snapshot, the auxiliary record, the packed online form) are the host's side,
// `network/king_replica`; a transport whose snapshots are not the room's record gives its form.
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
#include <functional>

#include "engine/core/record.hpp"
#include "game/session/render_timeline.hpp"

namespace velkstra::game {

class KingRound;

/// A transport's snapshot form when it is not the room's record (the match server's packed one).
class KingForm {
public:
    virtual ~KingForm() = default;
    /// The room's record of a snapshot in this form; any other message unchanged; an empty
    /// record when the form's content is malformed.
    virtual Record plain(const Record& message) const = 0;
};

class KingGuestReplica {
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

    // --- set by the owner ---
    /// The transport's snapshot form; none: the room's record only.
    const KingForm* form = nullptr;
    /// Each drawn frame's age of the newest snapshot (milliseconds), for the link's metrics.
    std::function<void(double age_ms)> snapshot_age;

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
    // The clock that also covers a coarser cadence: the server relays King snapshots to codec
    // phones 15 times a second; at a room's 30 it draws as the room's clock does.
    OnlineRenderTimeline timeline;

    // False when the record was dropped.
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
