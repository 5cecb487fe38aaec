/*
 * Stores server body states by tick and blends two of them for the time being drawn. push() checks
 * a snapshot completely before touching the buffer, then gives its tick and arrival stamp to the
 * timeline. render() asks that timeline for a target tick, finds the frames around it and writes
 * pose and velocities to the bodies. Both calls must use the same clock for their stamps, since
 * staleness is the difference between them.
 */
#include "game/online/pose_buffer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/basis.hpp"
#include "engine/math/transform3d.hpp"
#include "engine/physics/rigid_body3d.hpp"

namespace velkstra::game {

bool PoseBuffer::valid_clock(const Record& message) {
    if (!message.is_object() || !message.contains("physics_tick")) return true;
    const auto tick = records::as_integer(message["physics_tick"]);
    return tick && *tick >= 0 && *tick <= MAX_TICK;
}

void PoseBuffer::clear() {
    frames.clear();
    timeline.clear();
    received_at = 0.0;
}

bool PoseBuffer::push(long long tick, std::span<const ActorRow> actors, double stamp, double position_scale,
                      double velocity_scale, double angular_scale) {
    // Ticks must rise strictly, so repeated or late snapshots are refused and frames stays sorted
    // for the search in render().
    if (tick < 0 || tick <= timeline.latest || actors.empty()) return false;
    Frame frame;
    frame.tick = tick;
    frame.poses.reserve(actors.size());
    for (const ActorRow& row : actors) {
        // Refusal is still free here: the rows go into a local frame, so a bad last row leaves the
        // earlier series untouched.
        if (!std::all_of(row.begin(), row.end(), [](double v) { return std::isfinite(v); })) return false;
        const Quat rotation = Quat(static_cast<float>(row[3]), static_cast<float>(row[4]), static_cast<float>(row[5]),
                                   static_cast<float>(row[6]));
        const float length = rotation.length();
        if (!(length > 0.0f) || !std::isfinite(length)) return false;
        const auto scaled = [](const ActorRow& r, std::size_t first, double scale) {
            return Vector3(static_cast<float>(r[first] * scale), static_cast<float>(r[first + 1] * scale),
                           static_cast<float>(r[first + 2] * scale));
        };
        frame.poses.push_back({rotation.normalized(), scaled(row, 0, position_scale)});
        frame.velocities.push_back(scaled(row, 7, velocity_scale));
        frame.angular.push_back(scaled(row, 10, angular_scale));
    }
    // Clearing comes after validation, so a damaged snapshot cannot wipe a usable series. Equal
    // body counts within a series let render() index two frames alike.
    if (!frames.empty() && (stamp - received_at > STALE_SECONDS || tick - timeline.latest > OnlineRenderTimeline::MAX_INTERVAL ||
                            actors.size() != frames.back().poses.size()))
        clear();  // a new series: what is held no longer joins up with this frame
    frames.push_back(std::move(frame));
    while (frames.size() > CAPACITY) frames.pop_front();
    received_at = stamp;
    timeline.receive(tick, stamp);
    return true;
}

bool PoseBuffer::render(std::span<RigidBody3D* const> bodies, double delta, double stamp) {
    if (frames.empty() || bodies.size() != frames.back().poses.size() || stamp - received_at > STALE_SECONDS) return false;
    // Frames passed by the target are then dropped, keeping at least two. With ticks 100, 104, 108
    // and target 105, 100 goes and the blend runs from 104 to 108 at 0.25.
    const double target = timeline.advance(delta, stamp);
    while (frames.size() > 2 && static_cast<double>(frames[1].tick) <= target) frames.pop_front();
    std::size_t first = 0, second = 0;
    for (std::size_t i = 0; i + 1 < frames.size(); ++i)
        if (target >= static_cast<double>(frames[i].tick)) first = i, second = i + 1;
    // At or past the newest tick both ends are the newest frame, so the bodies hold there. A
    // target before the oldest leaves both at index 0 and shows the oldest.
    if (target >= static_cast<double>(frames.back().tick)) first = second = frames.size() - 1;
    const Frame& a = frames[first];
    const Frame& b = frames[second];
    // The minimum of 1 avoids dividing by zero when both ends are the same frame.
    const double span = std::max(1.0, static_cast<double>(b.tick - a.tick));
    const float fraction = static_cast<float>(std::clamp((target - static_cast<double>(a.tick)) / span, 0.0, 1.0));
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        RigidBody3D* body = bodies[i];
        // A missing body is skipped, but its row still counts, so the others keep their own rows.
        if (!body) continue;
        const Pose& from = a.poses[i];
        const Pose& to = b.poses[i];
        // Weight 1 takes rotation and velocities from the later frame as well, so a jumping body
        // is not left with a mixed state.
        const float weight = from.position.distance_to(to.position) > TELEPORT_METRES ? 1.0f : fraction;
        const Quat rotation = from.rotation.slerp(to.rotation, weight);
        body->set_global_transform(Transform3D(Basis(rotation), from.position.lerp(to.position, weight)));
        body->set_linear_velocity(a.velocities[i].lerp(b.velocities[i], weight));
        body->set_angular_velocity(a.angular[i].lerp(b.angular[i], weight));
    }
    return true;
}

}  // namespace velkstra::game
