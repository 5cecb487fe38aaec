// Convex bodies resting on and running into triangle soups: the contacts the world makes there.
#include <gtest/gtest.h>

#include <optional>

#include "engine/physics/shape3d.hpp"
#include "tests/engine/physics/physics_scene.hpp"

using namespace velkstra;
using velkstra::test_support::flat_faces;
using velkstra::test_support::PhysicsScene;

namespace {

// A body of one collider dropped from just above the ground, with its contacts reported.
RigidBody3D* drop(PhysicsScene& s, std::shared_ptr<Shape3D> shape, const Transform3D& pose) {
    auto body = std::make_unique<RigidBody3D>("Body");
    body->set_transform(pose);
    body->set_mass(5.0f);
    body->set_contact_monitor(true);
    body->set_max_contacts_reported(16);
    body->emplace_child<CollisionShape3D>("Shape", std::move(shape));
    return s.add(std::move(body));
}

}  // namespace

// However finely the ground is cut into triangles, a box or a wheel lying on it comes to rest at
// the same height, level, pushed straight up only: no contact catches on the edges between the
// triangles, and a body lying across several rests on all of them.
TEST(SoupContacts, BodiesRestAlikeOnGroundCutCoarseOrFine) {
    struct Body {
        const char* name;
        std::shared_ptr<Shape3D> shape;
        Basis basis;
        float rest_y;  // its centre's height at rest
    };
    const Body bodies[] = {
        {"box", BoxShape3D::make({1.2f, 0.4f, 2.0f}), Basis::from_yaw(0.4), 0.2f},
        {"wheel", CylinderShape3D::make(0.38f, 0.32f, Axis::X), Basis::from_yaw(-0.7), 0.38f},
        {"hull", ConvexPolygonShape3D::make({{-0.6f, -0.2f, -1}, {0.6f, -0.2f, -1}, {-0.6f, -0.2f, 1}, {0.6f, -0.2f, 1},
                                             {-0.4f, 0.3f, -0.6f}, {0.4f, 0.3f, -0.6f}, {-0.4f, 0.3f, 0.6f}, {0.4f, 0.3f, 0.6f}}),
         Basis::from_yaw(1.1), 0.21f},
    };
    for (const Body& b : bodies) {
        std::optional<Transform3D> coarse;
        for (const int cells : {1, 40, 160}) {
            PhysicsScene s;
            auto ground = std::make_unique<StaticBody3D>("Ground");
            ground->emplace_child<CollisionShape3D>("Mesh", ConcavePolygonShape3D::make(flat_faces(20.0f, cells)));
            s.add(std::move(ground));
            // Near the diagonal of the coarsest ground's two triangles: it lies across both.
            RigidBody3D* body = drop(s, b.shape, Transform3D(b.basis, {0.13f, b.rest_y + 0.05f, -0.21f}));
            s.steps(120);
            const std::string label = std::string(b.name) + " on " + std::to_string(cells) + " cells";
            const Transform3D pose = body->global_transform();
            EXPECT_NEAR(pose.origin.y, b.rest_y, 0.012f) << label;
            EXPECT_LT(body->linear_velocity().length(), 0.05f) << label;
            ASSERT_GT(body->contact_count(), 0) << label;
            for (const BodyContact& c : body->contacts()) EXPECT_GT(c.normal.y, 0.999f) << label;
            if (!coarse) coarse = pose;
            EXPECT_LT(pose.origin.distance_to(coarse->origin), 0.002f) << label;
            EXPECT_TRUE(pose.basis.is_equal_approx(coarse->basis, 2e-3f)) << label;
        }
    }
}
