// The pose buffer and the online render timeline: how an online client draws the server's bodies
// smoothly a few ticks behind it when snapshots come through the game server's relay, possibly
// coarser than 30 per second and at uneven times.
//
// The buffer draws by OnlineRenderTimeline (session/render_timeline.hpp), the render clock whose
// delay also covers the observed snapshot cadence.
//
// PoseBuffer keeps the last eight frames of body states stamped with the server's physics tick
// and places the client's bodies at the state interpolated for the timeline's cursor. It never
// extrapolates past the newest frame. A body that moved more than 6 m between the two frames
// being blended jumps to the later one. The buffer is stale 0.5 s after its last accepted frame:
// it then moves nothing, and the next accepted frame starts a new series with a fresh timeline,
// as a jump of more than 12 ticks or another number of bodies does.
//
// Actor rows: 13 numbers per body, in the order position x y z, rotation quaternion x y z w,
// linear velocity x y z, angular velocity x y z; the caller gives one scale for each of the
// position, linear and angular groups. A row holding a non-finite number or a zero quaternion
// makes the whole push refused: a damaged pose never reaches a body. Stamps are the client's
// monotonic clock in seconds. Neither object knows the game.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/quat.hpp"
#include "engine/math/vector3.hpp"
#include "game/session/render_timeline.hpp"
#include "game/session/timed_poses.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

using ActorRow = std::array<double, 13>;

class PoseBuffer {
public:
    static constexpr std::size_t CAPACITY = 8;
    static constexpr double STALE_SECONDS = 0.5;
    static constexpr double TELEPORT_METRES = 6.0;
    /// Greatest tick a message's `physics_tick` may carry.
    static constexpr std::int64_t MAX_TICK = 2147483647;

    struct Pose {
        Quat rotation;
        Vector3 position;
    };
    struct Frame {
        long long tick = 0;
        std::vector<Pose> poses;
        std::vector<Vector3> velocities;  ///< metres per second
        std::vector<Vector3> angular;     ///< radians per second
    };

    OnlineRenderTimeline timeline;
    std::deque<Frame> frames;  ///< oldest first
    double received_at = 0.0;  ///< stamp of the last accepted frame, 0 when cleared

    /// True when `message` has no `physics_tick`, or one that is a whole finite number from 0 to
    /// MAX_TICK. Callers refuse a snapshot that fails it.
    static bool valid_clock(const Record& message);

    void clear();
    /// Keeps one snapshot's rows; false (nothing changed) for a negative tick, a tick not above
    /// the timeline's newest, no rows or a damaged row.
    bool push(long long tick, std::span<const ActorRow> actors, double stamp, double position_scale = 1.0,
              double velocity_scale = 1.0, double angular_scale = 1.0);
    /// Places the bodies (in row order) for this frame; false when it moved nothing.
    bool render(std::span<RigidBody3D* const> bodies, double delta, double stamp);
};

// A guest mirror's timed poses over the game server's link: a pose buffer.
class BufferedPoses : public TimedPoses {
public:
    PoseBuffer buffer;

    void push(long long tick, const std::vector<Row>& rows, double now, Scales scales) override {
        (void)buffer.push(tick, rows, now, scales.position, scales.velocity, scales.angular);
    }
    void clear() override { buffer.clear(); }
    bool holds() const override { return !buffer.frames.empty(); }
    void place(const std::vector<RigidBody3D*>& bodies, double delta, double now) override {
        (void)buffer.render(bodies, delta, now);
    }
};

}  // namespace velkstra::game
