/*
 * Registers the fast path's pair handling with a Bullet dispatcher and makes the solver, world and
 * hulls that go with it. What it makes belongs to the caller; only the world is remembered, by a
 * plain pointer that update_box goes through.
 */
#include "engine/physics/fast_path/fast_path.hpp"

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/fast_path/collision/laned_hull_shape.hpp"
#include "engine/physics/fast_path/dynamics/contact_solver.hpp"
#include "engine/physics/fast_path/dynamics/lean_dynamics_world.hpp"

namespace velkstra::physics_detail {

FastPath::FastPath() = default;
FastPath::~FastPath() = default;

btDefaultCollisionConstructionInfo FastPath::configuration() { return SoupContacts::configuration(); }

void FastPath::install(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config) {
    soup_contacts_.install(dispatcher);
    compound_pairs.install(dispatcher);
    convex_pairs_.install(dispatcher, config);
}

std::unique_ptr<btConstraintSolver> FastPath::make_solver() { return std::make_unique<ContactRowSolver>(); }

std::unique_ptr<btDiscreteDynamicsWorld> FastPath::make_world(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                                              btConstraintSolver* solver, btCollisionConfiguration* config) {
    auto world = std::make_unique<LeanDynamicsWorld>(dispatcher, broadphase, solver, config);
    // Taken before the return moves ownership to the caller: the pointer is good only while the
    // caller keeps that world, and another call repoints it to the newer one.
    world_ = world.get();
    return world;
}

void FastPath::update_box(btCollisionObject& object) {
    // With no world set the request is dropped; otherwise the box is refreshed at once, not at the
    // next updateAabbs.
    if (world_) world_->update_box(object);
}

std::unique_ptr<btConvexHullShape> FastPath::make_hull() {
    return fast_path_default() ? make_laned_hull() : std::make_unique<btConvexHullShape>();
}

void FastPath::finish_hull(btConvexHullShape& hull) { lay_out_lanes(hull); }

void FastPath::own_convex_search(bool on) {
    // Both are switched together, so the two never run with different settings after this call.
    convex_pairs_.set_own_search(on);
    soup_contacts_.set_own_search(on);
}

}  // namespace velkstra::physics_detail
