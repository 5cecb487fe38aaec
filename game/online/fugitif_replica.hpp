// FugitifReplica: a phone's copy of an online Fugitif round. The server's snapshots go to the
// Fugitif snapshot codec bound to the phone's match (its own checks, targets, resources, holds),
// with `paused` replaced by the driver's own pause so the server never pauses or resumes the
// local view; a snapshot with a damaged physics tick is refused first. Every frame the bodies
// (pursuers, then tractor and trailer of each truck) move toward the server's state through the
// pose buffer when snapshots carry the physics tick over the game server's link, otherwise by
// the codec's smoothing (weight 1 - e^(-25 × frame time)). The match never steps there, so the
// trucks' wheels, speed and lamps advance here.
#pragma once

#include <cstdint>

#include "engine/core/record.hpp"
#include "game/fugitif/duel_snapshot.hpp"
#include "game/online/pose_buffer.hpp"

namespace velkstra::game {

class FugitifReplica {
public:
    static constexpr double SMOOTHING = 25.0;
    // The codec's whole-number encoding.
    static constexpr double POSITION_SCALE = 0.01;
    static constexpr double ANGULAR_SCALE = 0.001;

    explicit FugitifReplica(FugitifMatch* match) : codec(match) {}

    DuelSnapshot codec;
    PoseBuffer pose_buffer;
    bool global_link = true;
    std::int64_t last_snapshot = -1;

    bool accept(const Record& snapshot, bool personal_pause, double now);
    /// One frame: the bodies move, then every truck's looks advance by `delta` (by 0 while the
    /// driver's own pause is on: the lamps and speed still follow the server).
    void draw(double delta, double now, bool personal_pause = false);
};

}  // namespace velkstra::game
