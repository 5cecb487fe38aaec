// Builders of the vehicles 5 to 13: the trial cars (5-8), CARROSSE (9), TITAN (10), TURBO and
// MANTA (11, 12) and NÉON (13). Each gives the body the colliders, geometry metas and wheel
// centres of its entry in vehicle_colliders, adds its number label and returns its procedural
// wheel pivots; ModelFactory::car_model hands them on to the cartoon step.
//
// TURBO, MANTA and NÉON are laid out in a wider frame and then reshaped (vehicle_g1): narrowed,
// TURBO and MANTA lowered above the waist, NÉON's ends shortened. The table holds them already
// reshaped; the sticker placement reshapes its decal panels with the same point mapping.
#pragma once

#include <vector>

#include "engine/math/transform3d.hpp"
#include "engine/math/vector2.hpp"
#include "game/vehicles/vehicle_parts.hpp"

namespace velkstra {
class CollisionShape3D;
class Node;
class Node3D;
}  // namespace velkstra

namespace velkstra::game {

namespace special_vehicles {

VehicleParts build_trial(Node3D& body, int model, int driver, int racing_number);
VehicleParts build_pumpkin(Node3D& body, int driver, int racing_number);
VehicleParts build_titan(Node3D& body, int driver, int racing_number);
VehicleParts build_turbo_manta(Node3D& body, int model, int driver, int racing_number);
VehicleParts build_neon(Node3D& body, int driver, int racing_number);

// The row collider: each row (half width, lower, upper, z) gives four points; every point is
// turned by `turn`, then lifted.
struct Row {
    double w, lower, upper, z;
};
CollisionShape3D* convex(Node& body, const std::vector<Row>& rows, const Basis& turn = Basis(),
                         const Vector3& lift = {});

}  // namespace special_vehicles

namespace vehicle_g1 {

inline constexpr int TURBO = 11;
inline constexpr int MANTA = 12;
inline constexpr int NEON = 13;

// Only 11, 12 and 13 are reshaped; any other id leaves the point alone.
double width_scale(int model);
Vector3 point(const Vector3& p, int model);
void conform_colliders(Node& body, int model);
void conform_shape(CollisionShape3D& collider, int model);

// The part of a sticker panel the reshaping touches (the cosmetics layer keeps the rest).
struct StickerPanel {
    Vector3 center;
    Vector3 box;
    Vector2 ink;  // width, height
    Vector3 ink_center;
    Vector3 v;    // unit direction of the ink's height
};
StickerPanel& conform_panel(StickerPanel& panel, int model);

}  // namespace vehicle_g1
}  // namespace velkstra::game
