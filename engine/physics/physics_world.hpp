// PhysicsWorld: the tree's Bullet world (single precision), a TreeService obtained with
// `tree.service<PhysicsWorld>()`. It steps once per fixed step, after every node's
// physics_process: exactly one Bullet step of the fixed delta, with no interpolation, so two
// worlds built the same way give bit-identical results.
//
// Inside a step nothing is removed: a body that leaves the tree (or a joint) while the world is
// stepping keeps its engine object until the step is over. Bodies added or changed since the
// last step are (re)built at the start of the next step or query.
//
// Queries see the world as it stands: bodies moved by code are moved at once.
//
// A world steps on the fast path (engine/physics/fast_path: our own copies of Bullet's inner
// loops, Bullet's bits kept) or on Bullet's own code, chosen once, when it is made, by the
// process-wide setting below; the seeded-round pins hold the fast path's results.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_query.hpp"

namespace velkstra {

class CollisionObject3D;
class Generic6DOFJoint3D;

namespace physics_detail {
struct WorldAccess;
struct WorldImpl;
}

class PhysicsWorld : public TreeService {
public:
    explicit PhysicsWorld(SceneTree& tree);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void physics_step(double delta) override;

    /// Whether worlds made from now on take the fast path (on unless turned off: tests and
    /// developers compare against Bullet's own code with it off). A made world keeps its choice.
    static void set_fast_path_default(bool on);
    static bool fast_path_default();
    /// Whether this world steps on the fast path.
    bool fast_path() const;

    // Default 9.8 m/s² down.
    Vector3 gravity() const { return gravity_; }
    void set_gravity(const Vector3& gravity);

    // Leaves out the step of the current physics frame: a node's physics_process (which runs
    // before the world steps) asks it for a frame in which nothing should move, such as a scene
    // that nobody plays or sees. Bodies keep their poses, velocities and sleep; queries still
    // answer. Asked outside a physics frame, it leaves out the next step. Holds for one step only.
    void skip_step() { skip_step_ = true; }
    // Steps left out so far.
    std::uint64_t skipped_steps() const { return skipped_steps_; }

    bool is_stepping() const { return stepping_; }
    std::uint64_t steps() const { return steps_; }
    int body_count() const;

    // --- queries ---
    RayResult intersect_ray(const RayQuery& query);
    RayResult intersect_ray(const Vector3& from, const Vector3& to, std::uint32_t collision_mask = ALL_LAYERS,
                            const std::vector<ObjectId>& exclude = {}, bool collide_with_bodies = true);
    // Rays cast together (a car's wheels): each result is exactly what intersect_ray gives for
    // that query alone, colliders met in the same order, but the broadphase is walked once, for
    // the box around them all. When the batch names a body to pass through (its caller), the
    // still triangle soups under it are met through a window of their trees' leaves kept for
    // that caller until its rays leave it. `results` holds `count` entries.
    void intersect_rays(const RayQuery* queries, RayResult* results, std::size_t count);
    // How many such windows have been read from a soup's tree so far, and rays cast through
    // them, for the tests.
    SoupRayWindowCounts soup_ray_windows() const;
    // Every (collider, shape) the placed shape overlaps, at most `max_results`.
    std::vector<ShapeOverlap> intersect_shape(const ShapeQuery& query, int max_results = 32);
    // Sweeps a convex shape from query.transform along `motion`.
    MotionResult cast_motion(const ShapeQuery& query, const Vector3& motion);

private:
    friend struct physics_detail::WorldAccess;

    void flush_changes();

    SceneTree& tree_;
    std::unique_ptr<physics_detail::WorldImpl> impl_;
    Vector3 gravity_{0.0f, -9.8f, 0.0f};
    bool stepping_ = false;
    bool skip_step_ = false;
    std::uint64_t steps_ = 0;
    std::uint64_t skipped_steps_ = 0;
};

}  // namespace velkstra
