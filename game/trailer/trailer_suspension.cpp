/*
 * Simulates the trailer's sideways lean as a damped spring and turns it into a pose resting on the
 * terrain plane. Blows change only the roll rate, which the next step integrates into roll
 * together with cornering and load. The pose functions are const and read just the current roll,
 * so they should follow the step whose lean they are to show. Velocity is remembered between steps
 * to derive acceleration.
 */
#include "game/trailer/trailer_suspension.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/trailer/trailer_pose.hpp"

namespace velkstra::game {

void TrailerSuspension::reset() {
    roll = 0.0;
    roll_rate = 0.0;
    lateral_acceleration = 0.0;
    previous_velocity = Vector3();
    // Makes the next step take zero acceleration, so a jump to a new place or speed does not read
    // as a swerve.
    initialized = false;
}

void TrailerSuspension::impact(double side_impulse, double height) {
    if (!std::isfinite(side_impulse) || !std::isfinite(height)) return;
    if (std::abs(side_impulse) < IMPACT_THRESHOLD) return;
    // A push toward +x above the roll axis dips the right side, hence the minus. An impulse of
    // 2400 at height 0.75 gives -0.375 rad/s.
    const double kick = std::clamp(-side_impulse * std::clamp(height, 0.35, 1.4) / 4800.0, -0.6, 0.6);
    roll_rate = std::clamp(roll_rate + kick, -ROLL_RATE_LIMIT, ROLL_RATE_LIMIT);
}

void TrailerSuspension::step(double delta, const Vector3& velocity, const Basis& yaw, double load_moment) {
    if (!(delta > 0.0)) return;
    if (!std::isfinite(load_moment)) load_moment = 0.0;
    Vector3 acceleration;
    if (initialized) acceleration = (velocity - previous_velocity) / static_cast<float>(delta);
    previous_velocity = velocity;
    initialized = true;
    double sideways = acceleration.dot(yaw.x());
    if (!std::isfinite(sideways)) sideways = 0.0;
    sideways = std::clamp(sideways, -ACCELERATION_LIMIT, ACCELERATION_LIMIT);
    // Capping the blend at 1 keeps a long step from overshooting the new value; at 1/60 s it moves
    // 15% of the way.
    lateral_acceleration += (sideways - lateral_acceleration) * std::min(delta * 9.0, 1.0);
    // An acceleration of 5 with a load moment of 2000 gives -0.09 - 0.032 = -0.122 rad.
    const double target = std::clamp(-lateral_acceleration * 0.018 - load_moment * 0.000016, -TARGET_LIMIT, TARGET_LIMIT);
    roll_rate += ((target - roll) * 32.0 - roll_rate * 10.5) * delta;
    roll_rate = std::clamp(roll_rate, -ROLL_RATE_LIMIT, ROLL_RATE_LIMIT);
    // Uses the rate just updated; integrating roll with the old rate would make the spring less
    // stable.
    roll = std::clamp(roll + roll_rate * delta, -ROLL_LIMIT, ROLL_LIMIT);
    // At the stop, outward speed is dropped so the spring can bring the roll back at once.
    if (std::abs(roll) >= ROLL_LIMIT && roll_rate * roll > 0.0) roll_rate = 0.0;
}

double TrailerSuspension::lift_pitch(double axle_x, double ramp_half, double ramp_z, double hitch_distance) const {
    const Vector3 hinge(0.0f, static_cast<float>(HITCH_HEIGHT), static_cast<float>(-hitch_distance));
    const float ax = static_cast<float>(axle_x), rh = static_cast<float>(ramp_half), rz = static_cast<float>(ramp_z);
    const std::array<Vector3, 4> hubs = {Vector3(-ax, HUB_HEIGHT, -1.0f), Vector3(-ax, HUB_HEIGHT, 1.0f),
                                         Vector3(ax, HUB_HEIGHT, -1.0f), Vector3(ax, HUB_HEIGHT, 1.0f)};
    const std::array<Vector3, 2> lips = {Vector3(-rh, LIP_HEIGHT, rz), Vector3(rh, LIP_HEIGHT, rz)};
    const Basis rolled(Vector3::back(), static_cast<float>(roll));
    // Only heights are tested: the middle row of Basis(right, -p) * rolled is all that is needed,
    // worked out with the very sums of Basis's axis-angle constructor and product.
    const Vector3 axis = Vector3::right().normalized();
    const float ax_x = axis.x, ax_y = axis.y, ax_z = axis.z;
    double low = 0.0, high = MAX_LIFT;
    for (int i = 0; i < 16; ++i) {
        const double p = (low + high) * 0.5;
        const float angle = static_cast<float>(-p);
        const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
        const Vector3 turn_row(t * ax_x * ax_y + s * ax_z, t * ax_y * ax_y + c, t * ax_y * ax_z - s * ax_x);
        Vector3 tilt_row;
        for (int j = 0; j < 3; ++j)
            tilt_row[j] = turn_row[0] * rolled.rows[0][j] + turn_row[1] * rolled.rows[1][j] + turn_row[2] * rolled.rows[2][j];
        double clearance = 1e9;
        for (const auto& hub : hubs) clearance = std::min(clearance, double(tilt_row.dot(hub - hinge) + hinge.y) - WHEEL_RADIUS);
        for (const auto& lip : lips) clearance = std::min(clearance, double(tilt_row.dot(lip - hinge) + hinge.y));
        if (clearance < 0.0) low = p;
        else high = p;
    }
    // Returns the upper bound, which is either a tested clear lift or, if none cleared, MAX_LIFT.
    return high;
}

Transform3D TrailerSuspension::grounded_transform(const Vector3& origin, double heading, double axle_x, double ramp_half,
                                                  double ramp_z, double terrain_pitch, double hitch_distance,
                                                  double terrain_roll) const {
    const Basis terrain = trailer_pose::orientation(heading, terrain_pitch, terrain_roll);
    const double lift = lift_pitch(axle_x, ramp_half, ramp_z, hitch_distance);
    // Lift then roll must match the product used in lift_pitch, or the chosen lift would not fit
    // this pose.
    const Basis basis = terrain * Basis(Vector3::right(), static_cast<float>(-lift)) *
                        Basis(Vector3::back(), static_cast<float>(roll));
    const Vector3 hinge(0.0f, static_cast<float>(HITCH_HEIGHT), static_cast<float>(-hitch_distance));
    // Places the origin so the hinge stays where the unlifted, unrolled terrain frame puts it.
    return Transform3D(basis, origin + terrain.xform(hinge) - basis.xform(hinge));
}

}  // namespace velkstra::game
