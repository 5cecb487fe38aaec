// Sprung roll of the placed trailer. The round loop poses the trailer on the route every step;
// this gives it a roll from its sideways acceleration, from the weight of the cars on its deck
// and from side blows, and finds the smallest lift of its rear about the hitch that keeps the
// wheels and the ramp lip out of the ground. The round score reads `lateral_acceleration` to void
// deck defences while the truck swerves hard.
//
// Trailer frame: x right, y up, z toward the rear; origin on the road under the deck centre, the
// hitch ahead of it at negative z. Radians, metres, seconds.
#pragma once

#include "engine/math/transform3d.hpp"

namespace velkstra::game {

class TrailerSuspension {
public:
    static constexpr double ROLL_LIMIT = 0.25;         // rad
    static constexpr double ROLL_RATE_LIMIT = 0.65;    // rad/s
    static constexpr double TARGET_LIMIT = 0.22;       // rad
    static constexpr double ACCELERATION_LIMIT = 12.0; // m/s²
    static constexpr double IMPACT_THRESHOLD = 180.0;  // N·s
    static constexpr double WHEEL_RADIUS = 0.41;
    static constexpr double HUB_HEIGHT = 0.41;
    static constexpr double HITCH_HEIGHT = 0.73;
    static constexpr double LIP_HEIGHT = 0.035;
    static constexpr double MAX_LIFT = 0.18;           // rad

    double roll = 0.0;                  // positive raises the right side
    double roll_rate = 0.0;
    double lateral_acceleration = 0.0;  // smoothed, trailer's x axis
    Vector3 previous_velocity;
    bool initialized = false;

    void reset();
    // A car struck the trailer: `side_impulse` is the x part of the impulse the trailer received,
    // in its own frame; `height` the contact's height in that frame. Weak blows are ignored.
    void impact(double side_impulse, double height = 0.75);
    // One roll step. `velocity` is the reference point's velocity, `yaw` the trailer's heading
    // frame, `load_moment` the sum of trailer-frame x × mass of the cars on the deck. A step of
    // zero or less changes nothing.
    void step(double delta, const Vector3& velocity, const Basis& yaw, double load_moment);
    // The trailer transform on the terrain frame (heading, pitch, roll), tilted by the roll and
    // lifted about the hitch just enough that every wheel and lip corner clears the ground plane.
    Transform3D grounded_transform(const Vector3& origin, double heading, double axle_x, double ramp_half,
                                   double ramp_z, double terrain_pitch = 0.0, double hitch_distance = 3.1,
                                   double terrain_roll = 0.0) const;
    // The lift the grounding fit chooses for the current roll (radians, 0 to MAX_LIFT).
    double lift_pitch(double axle_x, double ramp_half, double ramp_z, double hitch_distance) const;
};

}  // namespace velkstra::game
