/*
 * Takes in server snapshots and moves the phone's bodies toward them each frame. `accept` picks
 * the way they move by filling or emptying the pose buffer, and `draw` reads that choice from
 * whether the buffer holds frames.
 */
#include "game/online/fugitif_replica.hpp"

#include <cmath>
#include <vector>

#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/truck_rig.hpp"

namespace velkstra::game {

bool FugitifReplica::accept(const Record& snapshot, bool personal_pause, double now) {
    if (!snapshot.is_object() || !PoseBuffer::valid_clock(snapshot)) return false;
    Record copy = snapshot;
    copy["paused"] = personal_pause;
    if (!codec.accept_snapshot(copy)) return false;
    last_snapshot = codec.last_snapshot;
    if (!global_link || !snapshot.contains("physics_tick")) {
        // Frames kept here would go on being rendered, since `draw` falls back to smoothing on an
        // empty buffer.
        pose_buffer.clear();
        return true;
    }
    std::vector<ActorRow> rows;
    for (const Record& state : codec.target_states) {
        ActorRow row{};
        // A short state leaves the rest of the row at zero.
        for (std::size_t k = 0; k < 13 && k < state.size(); ++k) row[k] = state[k].get<double>();
        rows.push_back(row);
    }
    pose_buffer.push(static_cast<long long>(snapshot["physics_tick"].get<double>()), rows, now, POSITION_SCALE, POSITION_SCALE,
                     ANGULAR_SCALE);
    return true;
}

void FugitifReplica::draw(double delta, double now, bool personal_pause) {
    if (!codec.scene) return;
    if (pose_buffer.frames.empty()) {
        // At 60 frames a second the weight is about 0.34.
        codec.interpolate(1.0 - std::exp(-SMOOTHING * delta));
    } else {
        const std::vector<RigidBody3D*> bodies = codec.scene->all_bodies();
        pose_buffer.render(bodies, delta, now);
    }
    for (TruckRig* rig : codec.scene->rigs())
        if (rig) rig->update_visuals(personal_pause ? 0.0 : delta, codec.target_velocity(rig->tractor));
}

}  // namespace velkstra::game
