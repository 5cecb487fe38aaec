/*
 * Supplies colliders and geometry for solid bodies: boxes attached to a node, an orientation for
 * rods, and hull points moved into place.
 */
#include "game/models/solid_kit.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node.hpp"
#include "engine/math/primitive_shapes.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"

namespace velkstra::game {

CollisionShape3D* solid_box(Node* body, const Vector3& size, const Vector3& position) {
    auto* collider = body->emplace_child<CollisionShape3D>("CollisionShape3D", BoxShape3D::make(size));
    collider->set_position(position);
    return collider;
}

Basis basis_along(const Vector3& dir) {
    const Vector3 y = dir;
    // A dir close to vertical would make its cross product with up almost zero, so from 0.99 on
    // the helper is right instead; dir (0, 1, 0) takes that path.
    const Vector3 helper = std::abs(y.y) < 0.99f ? Vector3::up() : Vector3::right();
    const Vector3 x = helper.cross(y).normalized();
    const Vector3 z = x.cross(y).normalized();
    return Basis::from_columns(x, y, z);
}

std::vector<Vector3> cylinder_points(float top_radius, float bottom_radius, float height, int sides,
                                     const Transform3D& xform) {
    // Fewer than three sides enclose no volume, so a request for 2 is built with 3.
    std::vector<Vector3> points =
        primitive_shapes::cylinder(top_radius, bottom_radius, height, std::max(3, sides)).vertices;
    for (Vector3& p : points) p = xform.xform(p);
    return points;
}

}  // namespace velkstra::game
