// ColiseumReplica: a phone's copy of an online Coliseum round. The arena there does not simulate;
// the server's snapshots (ColiseumOnlineSnapshot::read checks them whole first) are written
// into it car by car in local order (`mapping[i]` is the seat local car i shows, the own seat
// first), and every frame the cars move toward the server's state: through the pose buffer when
// snapshots carry the server's physics tick over the game server's link, otherwise by
// exponential smoothing (weight 1 - e^(-25 × frame time)). The round's first snapshot places the
// cars at once and replays no contact impact that was already running at the server; an impact
// batch is played once, its seats turned into local cars, events naming no seat of the match
// dropped. The arena never steps there, so the replica also draws what its step would: the boost
// flames, the wheels, the surface effects and the camera's move off an eliminated car.
//
// It is the room guest's ColiseumMirror's form over the match server's link (session/
// coliseum_mirror): the mirror hands it the snapshots and the frames.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/vector3.hpp"
#include "game/coliseum/impact_event.hpp"
#include "game/online/pose_buffer.hpp"
#include "game/session/coliseum_mirror.hpp"

namespace velkstra::game {

class ArenaMatch;
class SurfaceEffects;

class ColiseumReplica : public ArenaForm {
public:
    static constexpr double SMOOTHING = 25.0;
    static constexpr std::size_t MAX_IMPACTS = 12;

    std::vector<int> mapping;
    int race_count = 0;
    std::vector<ActorRow> targets;  ///< local order
    std::int64_t last_snapshot = -1;
    std::int64_t received_impact = 0;
    PoseBuffer pose_buffer;
    bool global_link = true;
    /// The round's surface effects for this frame; none (or null) holds them back.
    std::function<SurfaceEffects*()> effects;

    bool take(ArenaMatch& arena, const Record& snapshot, double now) override { return accept(arena, snapshot, now); }
    void take_last(ArenaMatch& arena, const Record& snapshot, double now) override;
    /// Draws once a snapshot placed the cars.
    void follow(ArenaMatch& arena, double delta, double now) override;

    /// Checks and applies one snapshot; `now` is the monotonic clock in seconds.
    bool accept(ArenaMatch& arena, const Record& snapshot, double now);
    /// An event with its seats as local cars; null when refused.
    Record remap_impact(const Record& event) const;
    /// Moves every car toward its target by `weight` (0..1).
    void interpolate(ArenaMatch& arena, double weight) const;
    /// One frame's drawing; the round's surface effects advance when given (the caller holds
    /// them back under a personal pause or a result).
    void draw(ArenaMatch& arena, double delta, double now, SurfaceEffects* effects = nullptr);
    /// The wheels from the replicated drives: the server's velocity along the body's forward
    /// axis (a replica's frozen bodies report none of their own), the fronts steered, every
    /// wheel rolled by `delta`.
    void animate_cars(ArenaMatch& arena, double delta) const;
    void reset();

private:
    int local_of(int seat) const;
    // The server's velocities of local car `car` (which has a target row).
    Vector3 target_linear(std::size_t car) const;
    Vector3 target_angular(std::size_t car) const;
};

}  // namespace velkstra::game
