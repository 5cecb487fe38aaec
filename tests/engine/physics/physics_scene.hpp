// Small scene builders shared by the physics tests: a tree with a scene root, a flat triangle
// mesh ground and boxes, and the comparison of two ray results.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/detail/ray_walk_reference.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"

namespace velkstra::test_support {

// A square grid of triangles at height y, facing up, `half` metres either way from the origin.
inline std::vector<Vector3> flat_faces(float half, int cells, float y = 0.0f) {
    std::vector<Vector3> faces;
    const float step = 2.0f * half / static_cast<float>(cells);
    for (int i = 0; i < cells; ++i)
        for (int k = 0; k < cells; ++k) {
            const float x0 = -half + step * static_cast<float>(i), x1 = x0 + step;
            const float z0 = -half + step * static_cast<float>(k), z1 = z0 + step;
            // Counter-clockwise seen from above.
            faces.insert(faces.end(), {{x0, y, z0}, {x0, y, z1}, {x1, y, z0}});
            faces.insert(faces.end(), {{x1, y, z0}, {x0, y, z1}, {x1, y, z1}});
        }
    return faces;
}

// Two answers to one ray that must agree to the bit (a batched cast against the same ray alone).
inline void expect_same_hit(const RayResult& got, const RayResult& alone) {
    EXPECT_EQ(got.collider.id(), alone.collider.id());
    EXPECT_EQ(got.shape, alone.shape);
    EXPECT_EQ(got.fraction, alone.fraction);
    EXPECT_EQ(got.position, alone.position);
    EXPECT_EQ(got.normal, alone.normal);
}

// A ray cast alone, held to the bit to the same ray cast by Bullet's walk of the broadphase;
// returns that walk's answer, for the batches to be held to in turn.
inline RayResult lone_ray(PhysicsWorld& world, const RayQuery& query) {
    const RayResult alone = world.intersect_ray(query);
    const RayResult walked = physics_detail::ray_by_broadphase_walk(world, query);
    EXPECT_EQ(alone.hit, walked.hit);
    if (alone.hit && walked.hit) expect_same_hit(alone, walked);
    return walked;
}

struct PhysicsScene {
    SceneTree tree;
    Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    PhysicsWorld& world = tree.service<PhysicsWorld>();

    template <typename T>
    T* add(std::unique_ptr<T> node) { return scene->add(std::move(node)); }

    StaticBody3D* ground(float half = 50.0f, int cells = 20) {
        auto body = std::make_unique<StaticBody3D>("Ground");
        body->emplace_child<CollisionShape3D>("Mesh", ConcavePolygonShape3D::make(flat_faces(half, cells)));
        return add(std::move(body));
    }

    template <typename Body = RigidBody3D>
    Body* box(const Vector3& size, const Vector3& at, float mass = 1.0f, std::string name = "Box") {
        auto body = std::make_unique<Body>(std::move(name));
        body->set_position(at);
        if constexpr (std::is_base_of_v<RigidBody3D, Body>) body->set_mass(mass);
        body->template emplace_child<CollisionShape3D>("Shape", BoxShape3D::make(size));
        return add(std::move(body));
    }

    void steps(int n) { tree.step_physics(n); }
};

}  // namespace velkstra::test_support
