// The pieces of a ray-wheel driving model that every car drive shares: the drive frame on the
// ground, the brake's hand-over to reverse, the reverse's build-up, the yaw wanted from the
// steering, the tyres' numbers on the ground read at the wheels, and the wheel looks. The King cars' drive and the Fugitif pursuers' lighter drive use
// them, so both turn, brake and reverse by the same rules.
#pragma once

#include "engine/math/transform3d.hpp"
#include "game/tracks/route_types.hpp"
#include "game/vehicles/terrain_balance.hpp"

namespace velkstra {
class Node;
class Node3D;
}

namespace velkstra::game {
class VehicleBody;
}

namespace velkstra::game::drive_rules {

inline constexpr double REVERSE_LIMIT = 12.5;
inline constexpr double REVERSE_RAMP = 0.65;
inline constexpr double FRONT_STEER_ANGLE = 0.44;
// How fast the steering follows the stick, per second.
inline constexpr double STEER_RATE = 12.0;
// The wheel rays start this high above a wheel's point; a hit counts as support only on ground
// whose normal rises above MIN_SUPPORT_NORMAL, and the tyres drive only while the body's up axis
// rises above MIN_DRIVE_UP.
inline constexpr double RAY_HEIGHT = 0.12;
inline constexpr double MIN_SUPPORT_NORMAL = 0.55;
inline constexpr double MIN_DRIVE_UP = 0.35;

// The car's axes on the ground: forward and right laid in the plane of the wheels' mean normal
// when grounded (`normal` then that normal), else the body's own axes and a zero normal.
struct DriveFrame {
    Vector3 forward;
    Vector3 right;
    Vector3 normal;
};
DriveFrame frame(const Transform3D& pose, const Vector3& normal_sum, bool grounded);

// What the wheels standing on the course's ground read of it, summed; a non-finite speed factor
// or drag reads as the road's (1 and 0).
struct GroundSums {
    double grip = 0, traction = 0, brake = 0, rolling = 0, speed_factor = 0, drag = 0;
    int wheels = 0;
    void add(const SurfaceSample& surface, const terrain_balance::Affinity& affinity);
};

// The tyres' sideways grip and its limit, the engine's traction and the brake's deceleration.
// `carried`: the wheels stand on the trailer's deck or another car, so the course's ground
// counts for nothing (no dirt, no snow, no averages); else `sums` averages the wheels on it.
struct Tyres {
    bool dirt = false;  // the quarry's or the forest's ground
    bool snow = false;  // the glacier's
    double grip_gain = 0, limit = 0, traction = 0, brake_decel = 0;
};
Tyres tyres(int track, bool carried, double surface_grip, double car_grip, double dirt_traction, const GroundSums& sums);
// A shaken deck (`disturbance` 0-1) loosens the tyres' hold on it.
void shake_on_deck(Tyres& tyres, double disturbance);

// Sets the pedals the surface effects read (`play.pedals`) on the car's body.
void hold_pedals(VehicleBody& body, bool gas, bool brake);

// Brake held: after 0.06 s at or below 0.35 m/s the brake drives backwards, and the reverse
// builds up over REVERSE_RAMP; released, all of it stops at once.
struct ReverseState {
    double& brake_hold;
    double& reverse_hold;
    bool& reverse_engaged;
    void step(bool brake, double speed, double delta) const;
};

// The acceleration along forward while reversing at `power` (0-1 of the build-up).
double reverse_acceleration(double power, double speed, double speed_factor, bool snow, bool on_trailer);

// The yaw rate the steering asks for at `speed` (relative to what carries the wheels).
double wanted_yaw_rate(double steering, double sensitivity, double agility, double speed);

// The child of a wheel pivot that rolls ("Roll…"), or null.
Node3D* roll_child(Node3D& pivot);

}  // namespace velkstra::game::drive_rules
