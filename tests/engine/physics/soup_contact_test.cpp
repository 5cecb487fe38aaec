// Convex bodies resting on and running into triangle soups: the contacts the world makes there.
#include <gtest/gtest.h>

#include <cmath>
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

// Landing across a crest, where two sloping faces meet, a body first touches the crest's edge
// alone: each face's plane runs through the body there, but past the face. The edge holds it.
TEST(SoupContacts, BodiesLandingAcrossACrestStopOnIt) {
    // Two 20° slopes falling away from a crest along x at height 0, each cut in a few triangles.
    const float fall = 5.0f * std::tan(0.349f);
    std::vector<Vector3> faces;
    for (const float x0 : {-5.0f, 0.0f}) {
        const float x1 = x0 + 5.0f;
        faces.insert(faces.end(), {{x0, 0, 0}, {x0, -fall, 5}, {x1, 0, 0}});
        faces.insert(faces.end(), {{x1, 0, 0}, {x0, -fall, 5}, {x1, -fall, 5}});
        faces.insert(faces.end(), {{x0, -fall, -5}, {x0, 0, 0}, {x1, -fall, -5}});
        faces.insert(faces.end(), {{x1, -fall, -5}, {x0, 0, 0}, {x1, 0, 0}});
    }
    struct Body {
        const char* name;
        std::shared_ptr<Shape3D> shape;
        Basis basis;
        float lowest;  // from its centre to its lowest point, as posed
    };
    const float half_diagonal = 0.2f * std::sqrt(2.0f);
    const Body bodies[] = {
        // Rolled 45° about z: one edge runs down along z, across the crest.
        {"box on its edge", BoxShape3D::make({0.4f, 0.4f, 2.0f}), Basis(Vector3(0, 0, 1), 0.785398f), half_diagonal},
        {"wheel along the slopes", CylinderShape3D::make(0.38f, 0.32f, Axis::Z), Basis(), 0.38f},
    };
    for (const Body& b : bodies) {
        PhysicsScene s;
        auto ground = std::make_unique<StaticBody3D>("Ground");
        ground->emplace_child<CollisionShape3D>("Mesh", ConcavePolygonShape3D::make(faces));
        s.add(std::move(ground));
        RigidBody3D* body = drop(s, b.shape, Transform3D(b.basis, {0.3f, b.lowest + 0.02f, 0.0f}));
        s.steps(12);
        // Fallen through the crest, it would sink at a metre a second by now.
        EXPECT_GT(body->global_transform().origin.y, b.lowest - 0.02f) << b.name;
        EXPECT_GT(body->contact_count(), 0) << b.name;
    }
}

// Every part of a body made of several colliders rests on the ground, however far apart: a
// long frame on three feet, lying across ground cut fine, comes to rest level on all three.
TEST(SoupContacts, ABodyOfSeveralPartsRestsOnEachOfThem) {
    PhysicsScene s;
    s.ground(20.0f, 80);
    auto body = std::make_unique<RigidBody3D>("Frame");
    body->set_transform(Transform3D(Basis::from_yaw(0.6), {0.4f, 0.55f, -0.3f}));
    body->set_mass(20.0f);
    body->set_contact_monitor(true);
    body->set_max_contacts_reported(32);
    body->emplace_child<CollisionShape3D>(ConvexPolygonShape3D::make({{-0.1f, 0.3f, -3}, {0.1f, 0.3f, -3}, {-0.1f, 0.3f, 3},
                                                                      {0.1f, 0.3f, 3}, {0, 0.5f, -3}, {0, 0.5f, 3}}),
                                          Transform3D(), "Beam");
    body->emplace_child<CollisionShape3D>(BoxShape3D::make({0.6f, 0.3f, 0.6f}), Transform3D::from_origin({0, 0, -2.8f}),
                                          "Front");
    body->emplace_child<CollisionShape3D>(CylinderShape3D::make(0.15f, 0.8f, Axis::X),
                                          Transform3D::from_origin({0, 0.0f, 2.8f}), "Back");
    body->emplace_child<CollisionShape3D>(BoxShape3D::make({0.5f, 0.3f, 0.5f}), Transform3D::from_origin({0, 0, 0}),
                                          "Middle");
    RigidBody3D* frame = s.add(std::move(body));
    s.steps(150);
    const Transform3D pose = frame->global_transform();
    EXPECT_NEAR(pose.origin.y, 0.15f, 0.012f);
    EXPECT_GT(pose.basis.xform(Vector3::up()).y, 0.9999f) << "level";
    EXPECT_LT(frame->linear_velocity().length(), 0.05f);
    // Contacts at the three feet, not only at some.
    bool front = false, back = false, middle = false;
    for (const BodyContact& c : frame->contacts()) {
        const Vector3 local = pose.xform_inv(c.self_point);
        front = front || local.z < -2.4f;
        back = back || local.z > 2.4f;
        middle = middle || std::abs(local.z) < 0.4f;
    }
    EXPECT_TRUE(front && back && middle);
}

// The ground's mesh replaced under a body resting on it, by a lower one or by one of several
// soups: the body meets the new ground, never what it remembered of the old.
TEST(SoupContacts, ABodyMeetsTheGroundThatReplacedTheOneItRestedOn) {
    const struct {
        const char* name;
        float height;  // of the new ground
        bool two_soups;
    } cases[] = {{"lower mesh", -0.6f, false}, {"two lower soups", -0.4f, true}};
    for (const auto& c : cases) {
        PhysicsScene s;
        StaticBody3D* ground = s.ground(20.0f, 40);
        RigidBody3D* box = s.box({1.0f, 0.5f, 1.0f}, {0.3f, 0.3f, 0.2f}, 5.0f);
        box->set_can_sleep(false);  // a sleeping body would hang where the old ground held it
        s.steps(60);
        ASSERT_NEAR(box->global_transform().origin.y, 0.25f, 0.01f) << c.name;
        auto* mesh = static_cast<CollisionShape3D*>(ground->child(0));
        if (c.two_soups) {
            // Two soups on one body share one tree of both.
            mesh->set_shape(ConcavePolygonShape3D::make(flat_faces(20.0f, 40, c.height)));
            ground->emplace_child<CollisionShape3D>(ConcavePolygonShape3D::make(flat_faces(5.0f, 4, c.height)),
                                                    Transform3D::from_origin({40, 0, 0}), "Far");
        } else {
            mesh->set_shape(ConcavePolygonShape3D::make(flat_faces(20.0f, 40, c.height)));
        }
        s.steps(90);
        EXPECT_NEAR(box->global_transform().origin.y, c.height + 0.25f, 0.01f) << c.name;
        EXPECT_LT(box->linear_velocity().length(), 0.05f) << c.name;
    }
}

// A wheel touching the lone edge of a kerb (nothing beyond it), from beside it to nearly on top:
// whichever way it leans over the edge, the edge holds it, along the line from the edge to the
// wheel's axle. Cheap tests that rule a triangle out of reach must never rule out this one.
TEST(SoupContacts, AWheelTouchingAKerbsEdgeFromAnySideIsHeldByIt) {
    const float radius = 0.38f;
    for (const float degrees : {15.0f, 30.0f, 45.0f, 60.0f, 75.0f}) {
        PhysicsScene s;
        // The kerb's top, x from -3 to 0: its edge runs along z at x = 0.
        auto kerb = std::make_unique<StaticBody3D>("Kerb");
        kerb->emplace_child<CollisionShape3D>(
            "Top", ConcavePolygonShape3D::make({{-3, 0, -2}, {-3, 0, 2}, {0, 0, -2}, {0, 0, -2}, {-3, 0, 2}, {0, 0, 2}}));
        s.add(std::move(kerb));
        const float lean = degrees * 3.14159265f / 180.0f;
        const Vector3 towards(std::cos(lean), std::sin(lean), 0.0f);
        auto body = std::make_unique<RigidBody3D>("Wheel");
        body->set_position(towards * (radius - 0.004f));
        body->set_mass(10.0f);
        body->set_gravity_scale(0.0f);
        body->set_contact_monitor(true);
        body->set_max_contacts_reported(8);
        body->emplace_child<CollisionShape3D>("Tyre", CylinderShape3D::make(radius, 0.3f, Axis::Z));
        RigidBody3D* wheel = s.add(std::move(body));
        s.steps(1);
        const std::string label = std::to_string(static_cast<int>(degrees)) + "°";
        ASSERT_GT(wheel->contact_count(), 0) << label;
        for (const BodyContact& c : wheel->contacts()) {
            EXPECT_NEAR(c.point.x, 0.0f, 0.01f) << label;
            EXPECT_NEAR(c.point.y, 0.0f, 0.01f) << label;
            EXPECT_GT(c.normal.dot(towards), 0.97f) << label;
        }
    }
}
