// King replication: the host's race scene as two records, and a guest's mirror of them.
//
//   "snapshot" {epoch, tick, state}      every 1/30 s while racing: the scene's snapshot record
//                                        (KingSnapshot) without its match state, realtime; a full
//                                        one (match state included) after "go", reliable
//   "race_aux" {epoch, tick, match}      every 0.2 s: the match state (scores, phase, rows of the
//                                        last round), realtime
//
// A guest keeps the newest eight snapshots (ticks only rise), takes the match state of the newest
// auxiliary record, and at every frame puts into its scene the newest snapshot at or before the
// render clock's cursor (3 to 6 ticks behind the newest received). Every record is checked by the
// scene's own restore before anything changes; a record that fails it is dropped and counted.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/core/record.hpp"
#include "game/room/render_timeline.hpp"

namespace velkstra::game {

class RaceSimulation;

class KingReplica {
public:
    static constexpr std::size_t KEPT = 8;

    struct Held {
        std::int64_t tick = 0;
        Record state;
    };
    std::deque<Held> snapshots;
    Record match = Record::object();  // newest match state (full snapshot or auxiliary record)
    std::int64_t last_tick = -1;
    std::int64_t auxiliary_tick = -1;
    std::int64_t applied_tick = -1;
    int rendered_count = 0;
    int refused = 0;
    RenderTimeline timeline;

    // Host side.
    static Record snapshot(const RaceSimulation& scene, std::int64_t epoch, std::int64_t tick, bool full);
    static Record auxiliary(const RaceSimulation& scene, std::int64_t epoch, std::int64_t tick);

    // Guest side; false when the record was dropped.
    bool receive(const Record& message, double stamp);
    bool receive_aux(const Record& message);
    // Draws the newest held snapshot at or before the render cursor into `scene`; true when a
    // frame was drawn.
    bool render(RaceSimulation& scene, double delta, double stamp, bool paused);
    // Puts the newest snapshot into the scene at once (a result's final state).
    bool snap_latest(RaceSimulation& scene);
    void clear();

private:
    bool apply(RaceSimulation& scene, const Held& held);
};

}  // namespace velkstra::game
