/*
 * Builds the arena's colliders: a ground body, a ring of wall boxes shared out over several
 * bodies, and the relief of the chosen surface. build creates the bodies, leaves their pointers in
 * the host and ends with update_surface, which can later be called alone to swap the relief. The
 * host only points at the bodies; the scene tree owns them.
 */
#include "game/coliseum/coliseum_world.hpp"

#include <cmath>
#include <memory>

#include "engine/core/node3d.hpp"
#include "engine/math/basis.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum/dunes.hpp"
#include "game/coliseum/promontoire_build.hpp"

namespace velkstra::game::coliseum_world {

namespace cfg = coliseum_config;

// The angle is the parameter of the ellipse, not the bearing seen from the centre. Angle 0 gives
// (RADIUS_X + grow, 0, 0), and a quarter turn gives z = RADIUS_Z + grow with x about 0.
Vector3 ellipse(double angle, double grow) {
    return Vector3(static_cast<float>(std::cos(angle) * (cfg::RADIUS_X + grow)), 0.0f,
                   static_cast<float>(std::sin(angle) * (cfg::RADIUS_Z + grow)));
}

// Box i of the wall: centre, orientation (local z along the chord) and size.
Transform3D wall_pose(int i, Vector3& size) {
    const Vector3 a = ellipse(2.0 * M_PI * i / WALL_BOXES, WALL_OFFSET);
    const Vector3 b = ellipse(2.0 * M_PI * (i + 1) / WALL_BOXES, WALL_OFFSET);
    // The extra 0.16 makes each box stick out 0.08 beyond its chord at both ends, which closes the
    // wedge-shaped gaps where neighbours meet at an angle.
    size = Vector3(static_cast<float>(WALL_THICKNESS), static_cast<float>(WALL_HEIGHT), (b - a).length() + 0.16f);
    Vector3 centre = (a + b) * 0.5f;
    centre.y = static_cast<float>(WALL_HEIGHT / 2.0);
    const Vector3 along = (b - a).normalized();
    // Up cross along gives the horizontal side axis that completes a right-handed basis.
    const Vector3 x = Vector3(0, 1, 0).cross(along).normalized();
    return Transform3D(Basis::from_columns(x, Vector3(0, 1, 0), along), centre);
}

namespace {

void remove_relief(StaticBody3D& ground) {
    // Matches are collected first, because removing a child while looping over the child list
    // would invalidate the loop. "GroundBox" matches no name here and stays.
    std::vector<Node*> doomed;
    for (const auto& child : ground.children()) {
        const std::string& name = child->name();
        if (name == "DuneRelief" || name == "Promontoire" || name.rfind("DuneCollider", 0) == 0 ||
            name.rfind("PromontoireCollider", 0) == 0)
            doomed.push_back(child.get());
    }
    for (Node* node : doomed) ground.remove_child(node);  // destroyed here, not at the frame's end
}

}  // namespace

void build(ArenaWorldHost& host) {
    Node3D& arena = *host.arena;
    auto* ground = arena.emplace_child<StaticBody3D>("ColiseumEarth");
    host.ground = ground;
    // The box is 1 high and centred at -0.5, so its top lies at y = 0, where the wall boxes stand.
    ground->add(std::make_unique<CollisionShape3D>(BoxShape3D::make(Vector3(110, 1, 94)),
                                                   Transform3D::from_origin(Vector3(0, -0.5f, 0)), "GroundBox"));
    auto* wall = arena.emplace_child<Node3D>("ContinuousArenaBoundary");
    host.boundary = wall;
    host.boundary_segments.clear();
    // With 128 boxes and 32 bodies, box 127 goes to body 127 / 4 = 31. An uneven split such as 130
    // boxes would send box 129 to body 32, past the end of the list.
    static_assert(WALL_BOXES % WALL_SEGMENTS == 0);
    for (int k = 0; k < WALL_SEGMENTS; ++k) {
        auto* segment = wall->emplace_child<StaticBody3D>("BoundarySegment" + std::to_string(k));
        segment->set_meta(BOUNDARY_MARK, true);
        host.boundary_segments.push_back(segment);
    }
    for (int i = 0; i < WALL_BOXES; ++i) {
        Vector3 size;
        const Transform3D pose = wall_pose(i, size);
        host.boundary_segments[i / (WALL_BOXES / WALL_SEGMENTS)]->add(
            std::make_unique<CollisionShape3D>(BoxShape3D::make(size), pose, "WallBox" + std::to_string(i)));
    }
    update_surface(host);
}

void update_surface(ArenaWorldHost& host) {
    if (!host.ground) return;
    // The old relief goes first, so applying the same surface twice does not stack colliders. A
    // surface name not handled below leaves the flat ground.
    remove_relief(*host.ground);
    if (host.surface == "dune") {
        dunes::build(*host.ground);
    } else if (host.surface == "promontoire") {
        promontoire_build::build(*host.ground);
    }
}

}  // namespace velkstra::game::coliseum_world
