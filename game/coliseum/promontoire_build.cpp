/*
 * Assembles the plateau's collision from convex pieces, taking all positions from the promontoire
 * geometry so that the solid shapes agree with its point queries. The deck is an upright prism,
 * each ramp a wedge against one of its sides, and each standard base a cylinder on top.
 */
#include "game/coliseum/promontoire_build.hpp"

#include <string>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/coliseum/promontoire.hpp"

namespace velkstra::game::promontoire_build {

using namespace promontoire;

namespace {

const Vector3 UP(0, 1, 0);

}  // namespace

std::vector<Vector3> ramp_points(int ramp) {
    const Vector3 d = DIRECTIONS[ramp];
    // At 5.2 m to each side the wedge fits within the octagon's straight side, which reaches 6.63
    // m.
    const Vector3 s = d.cross(UP) * static_cast<float>(RAMP_HALF_WIDTH);
    const Vector3 a = d * static_cast<float>(HALF) - s;
    const Vector3 b = d * static_cast<float>(HALF) + s;
    const Vector3 c = d * static_cast<float>(RAMP_END) - s;
    const Vector3 e = d * static_cast<float>(RAMP_END) + s;
    const Vector3 h = UP * static_cast<float>(HEIGHT);
    // Only the deck edge is raised, so the hull's upper face slopes straight down to the foot.
    return {a, b, c, e, a + h, b + h};
}

void build(StaticBody3D& ground) {
    ground.emplace_child<Node3D>("Promontoire");
    std::vector<Vector3> prism;
    for (const Vector3& p : polygon()) {
        prism.push_back(p);
        prism.push_back(p + UP * static_cast<float>(HEIGHT));
    }
    ground.add(std::make_unique<CollisionShape3D>("PromontoireCollider0", ConvexPolygonShape3D::make(prism)));
    for (int i = 0; i < RAMPS; ++i) {
        ground.add(std::make_unique<CollisionShape3D>("PromontoireCollider" + std::to_string(i + 1),
                                                      ConvexPolygonShape3D::make(ramp_points(i))));
    }
    for (int i = 0; i < 4; ++i) {
        // Lifts the centre by half the cylinder's 1.1 height, so the base rests on the deck at 3.6
        // and ends at 4.7.
        Vector3 at = standard_position(i);
        at.y += 0.55f;
        ground.add(std::make_unique<CollisionShape3D>(CylinderShape3D::make(0.59f, 1.1f), Transform3D::from_origin(at),
                                                      "PromontoireCollider" + std::to_string(i + 5)));
    }
}

}  // namespace velkstra::game::promontoire_build
