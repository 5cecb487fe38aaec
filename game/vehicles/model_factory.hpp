// ModelFactory: builds what the game makes in code for a vehicle: colliders (box, convex,
// capsule, and one cylinder per wheel), wheel pivots, and the physical bodies of
// the fourteen cars and of the tow truck (their colliders, wheel centres and metas are those of
// vehicle_colliders). Everything a player sees of a car comes from its
// cartoon model file: the builder leaves colliders, geometry metas (the racing number among them)
// and the procedural wheel pivots, then hands the body to the cartoon step, which puts the model
// on and answers the model's own pivots. Without a cartoon step (a headless host) nothing is drawn.
//
// Body axes: x right, y up, front towards −z. Every car's wheels touch y = −0.5 of its body
// frame; the tow truck's origin is at ground level.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/math/color.hpp"
#include "engine/math/transform3d.hpp"
#include "game/vehicles/vehicle_parts.hpp"

namespace velkstra {
class CollisionObject3D;
class CollisionShape3D;
class Node;
class Node3D;
}  // namespace velkstra

namespace velkstra::game {

// The vehicle bodies a round builds: colliders, pivots and metas. It draws nothing itself; the
// views' mesh kit (world_view/mesh_kit) draws what they see.
class ModelFactory {
public:
    // The cartoon step: given the body, the procedural parts, the model id and the paint, it
    // attaches the drawn model and answers the parts to animate. Unset, the procedural parts stay.
    using CartoonStep = std::function<VehicleParts(Node3D& body, const VehicleParts& procedural, int model_id,
                                                   const Color& paint)>;
    using TruckCartoonStep = std::function<std::vector<Node3D*>(Node3D& body, const std::vector<Node3D*>& procedural)>;

    CartoonStep cartoon_step;
    TruckCartoonStep truck_cartoon_step;

    // --- colliders (positions in the body frame) ---
    static CollisionShape3D* solid_box(Node& body, const Vector3& size, const Vector3& position);
    static CollisionShape3D* solid_box(Node& body, const Vector3& size, const Transform3D& placement);
    static CollisionShape3D* convex(Node& body, std::vector<Vector3> points, std::string name = "Convex");
    // A capsule whose axis runs from a to b, height |b − a| + 2 · radius.
    static CollisionShape3D* tube(Node& body, const Vector3& a, const Vector3& b, double radius,
                                  std::string name = "Tube");
    // A wheel cylinder of the radius, height = tyre width, axis along x.
    static CollisionShape3D* wheel_collider(Node& body, const Vector3& centre, double radius, double width);
    // `rod` with collision: the capsule only when `parent` is a collision body (no mesh here).
    static void rod(Node& parent, const Vector3& a, const Vector3& b, double radius, bool collision);
    // The 32-point rings of a rounded-rectangle profile (half width, height, half length).
    static std::vector<Vector3> profile_ring(double half_width, double height, double half_length, double chamfer);
    // One convex collider through every ring point of the profiles.
    static void hull(Node& body, const std::vector<Vector3>& profiles, double chamfer);
    // One convex collider through the four lower and four upper corners.
    static void cabin(Node& body, const std::vector<Vector3>& lower, const std::vector<Vector3>& upper);
    // A wheel pivot at the position with its "Roll" child; its `wheel_radius` key holds the radius.
    static Node3D* wheel(Node& parent, const Vector3& position, double radius, double width = 0.28);

    // --- vehicles ---
    // Turns an empty collision body into vehicle `model_id` (0-13; any other id builds 0).
    // `racing_number` 0 takes the seat number `driver_id`.
    VehicleParts car_model(Node3D& body, const Color& color, int model_id = 0, int driver_id = 1,
                           int racing_number = 0);
    // The tow truck: two box colliders and four wheel pivots under "TowTruckVisual".
    std::vector<Node3D*> truck_model(Node3D& body, const Vector3& origin = {});

    // Ids 0-4, built here before the cartoon step.
    static VehicleParts build_base(Node3D& body, int model_id, int driver_id, int racing_number);
    // What every builder does with its vehicle's entry of vehicle_colliders: the colliders, the
    // racing number `number_label` (vehicle_metas::RACE_NUMBER), a procedural pivot at each wheel centre (wheel
    // order) and the geometry metas. Returns the pivots; the fronts are those of slots 0 and 2.
    static VehicleParts build_body(Node3D& body, int model_id, const std::string& number_label);

    // Hands the body to the cartoon step (or keeps the procedural parts).
    VehicleParts finish(Node3D& body, const VehicleParts& procedural, int model_id, const Color& color);

};

// Vehicle ids from outside (profiles, peers) are checked here before they index a table:
// an unknown id becomes 0, and the fault is logged.
int checked_model_id(int model_id);

}  // namespace velkstra::game
