// The collision envelope of every vehicle as plain data: the colliders of each catalogue car
// (ids 0-13) and of the tow truck, in body space, with the wheel centres and the geometry metas.
// This is the one table of them; everything that shapes a vehicle reads it, so nothing can drift:
//   - the vehicle builders (ModelFactory::car_model and the special builders), which give a body
//     these colliders, pivots at these wheel centres and these metas;
//   - collision_assets, which does the same when a match runs without rendering;
//   - the model generator (tools/model_gen), which shapes each cartoon model inside them.
//
// Body axes: x right, y up, front towards -z. Every car's wheels touch y = -0.5; the tow truck's
// origin is on the ground. TURBO, MANTA and NÉON are laid out in a wider frame and then reshaped
// (narrowed, lowered or shortened), so the table holds the final shapes. Stateless; the table is
// built once on first use.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/math/transform3d.hpp"

namespace velkstra {
class Node;
}

namespace velkstra::game::vehicle_colliders {

enum class ShapeKind { Box, Convex, Capsule, Cylinder };

// What a collider stands for on the vehicle; the model generator dresses each part its own way.
enum class Part { Body, Cabin, Wing, Bumper, Frame, Tube, Arch, Wheel };

struct Collider {
    ShapeKind kind = ShapeKind::Box;
    Part part = Part::Body;
    // The name of the collider node the builders add.
    std::string name;
    // The collider's placement in body space. Convex points are already in body space, so a
    // convex collider keeps the identity; a capsule lies along its local y, a wheel cylinder
    // along x.
    Transform3D transform;
    Vector3 size;                 // Box: full size
    std::vector<Vector3> points;  // Convex
    float radius = 0.0f;          // Capsule, Cylinder
    float height = 0.0f;          // Capsule (caps included), Cylinder (tyre width)
};

struct Wheel {
    Vector3 center;
    float radius = 0.0f;
    float width = 0.0f;
};

// Wheel order everywhere: front left, rear left, front right, rear right.
inline constexpr std::array<const char*, 4> WHEEL_NAMES = {"Wheel_FL", "Wheel_RL", "Wheel_FR", "Wheel_RR"};

struct VehicleShape {
    int model_id = 0;
    std::vector<Collider> colliders;  // body colliders and the four wheel cylinders
    std::array<Wheel, 4> wheels;
    // The builders' geometry metas: model_id, half_width, half_length, axle, wheelbase,
    // roof_height and, where the vehicle has them, wheel_radius, wheel_contact_positions,
    // wheel_contact_radii.
    Record metas = Record::object();
};

struct TruckShape {
    std::vector<Collider> colliders;  // no wheel colliders: the truck rides on its kinematic pose
    // Same order as the cars' wheels.
    std::array<Wheel, 4> wheels;
};

inline constexpr int COUNT = 14;

// The envelope of a catalogue id; ids outside 0-13 give vehicle 0.
const VehicleShape& vehicle(int model_id);
const TruckShape& truck();

// The reshaping TURBO, MANTA and NÉON (11-13) receive after being laid out in their wide frame:
// narrower, TURBO and MANTA lower on top, NÉON shorter at both ends. Other ids: unchanged.
Vector3 reshape(const Vector3& p, int model_id);

// The width scale of that reshaping (TURBO 2.28 / 2.417, MANTA 2.42 / 2.7188, NÉON 2.32 / 2.45);
// 1 for other ids.
double width_scale(int model_id);
// Reshapes one collider as the table's own are: a wheel cylinder gets the narrower tyre, a
// capsule is laid between its reshaped end centres, an unturned box stays a box spanning its
// reshaped corners, a turned box or a convex collider becomes a convex collider through its
// reshaped points with the identity transform.
void conform(Collider& collider, int model_id);

// Adds one collision-shape node per collider to `body` (a wheel's cylinder along x), each placed
// at its transform moved by `offset`, in table order.
void add_colliders(Node& body, const std::vector<Collider>& colliders, const Vector3& offset = {});

// Corners of a box collider and the two sphere centres of a capsule, in body space.
std::array<Vector3, 8> box_corners(const Collider& box);
std::array<Vector3, 2> capsule_ends(const Collider& capsule);
// Axis-aligned bounds of a collider in body space.
void extend_bounds(const Collider& collider, Vector3& low, Vector3& high);

}  // namespace velkstra::game::vehicle_colliders
