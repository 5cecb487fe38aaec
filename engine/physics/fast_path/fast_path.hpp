// Private to engine/physics: the fast path, the one entry to every replacement of Bullet's inner
// loops this module makes (see README.md beside this file). A world made with it registers, here
// and nowhere else, the collision algorithms (convex and compound against a triangle soup,
// compound against compound, convex pairs), takes the contact solver and the dynamics world, and
// casts its rays in batches; a world made without it runs Bullet's own algorithms, solver, world
// and ray walk. Both answer the same queries with the same conventions; the fast path keeps
// Bullet's every bit but where README.md says otherwise (the closest-point search of convex cores).
//
// Invariant: the fast path reproduces, operation for operation, code of the one Bullet version
// below; another Bullet stops the build here until the fast path is brought to it.
#pragma once

#include <LinearMath/btScalar.h>

#if BT_BULLET_VERSION != 324
#error "engine/physics/fast_path reproduces Bullet 3.24 operation for operation and this build finds another Bullet: bring the fast path to it as engine/physics/fast_path/README.md says (diff the listed Bullet sources, run the side-by-side tests), then change the version here."
#endif

#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/physics/fast_path/collision/apart_convex.hpp"
#include "engine/physics/fast_path/collision/compound_pair.hpp"
#include "engine/physics/fast_path/collision/soup_contacts.hpp"
#include "engine/physics/fast_path/collision/soup_ray_cache.hpp"

namespace velkstra {
struct RayQuery;
struct RayResult;
}

namespace velkstra::physics_detail {

class LeanDynamicsWorld;
struct WorldImpl;

class FastPath {
public:
    FastPath();
    ~FastPath();
    FastPath(const FastPath&) = delete;
    FastPath& operator=(const FastPath&) = delete;

    // The collision configuration a world on the fast path is made with: its pool of algorithms
    // sized for the fast path's.
    static btDefaultCollisionConstructionInfo configuration();
    // Registers every collision replacement with `dispatcher` (made with `config`, whose convex
    // pairs' settings the fast path's take over).
    void install(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);
    // The solver and the world that stand in Bullet's place; the world is the one update_box moves.
    std::unique_ptr<btConstraintSolver> make_solver();
    std::unique_ptr<btDiscreteDynamicsWorld> make_world(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                                        btConstraintSolver* solver, btCollisionConfiguration* config);
    // Bullet's updateSingleAabb of a body moved by its node, as the fast world's pass makes it.
    void update_box(btCollisionObject& object);
    // Whether the convex pairs made from now on, and the soup's contacts, try our closest-point
    // search before Bullet's (on unless turned off). Its points differ from Bullet's by rounding;
    // off, the pairs answer as Bullet's own do, to the bit.
    void own_convex_search(bool on);

    // A convex hull to add points to: the fast path's laned hull while worlds are made on the fast
    // path (it answers as Bullet's hull to the bit under either way), else Bullet's own.
    // `finish_hull` once its points are final.
    static std::unique_ptr<btConvexHullShape> make_hull();
    static void finish_hull(btConvexHullShape& hull);

    // Casts the castable ones of `count` queries of `world`, each result as if cast alone by the
    // stock ray walk (detail/ray_walk.hpp), through the still soups' windows when
    // `through_windows` (ray_batch.cpp).
    void cast_rays(WorldImpl& world, const RayQuery* queries, RayResult* results, std::size_t count, bool through_windows);

    CompoundPairs compound_pairs;
    SoupRayCache soup_rays;  // the batches' windows over still soups

private:
    SoupContacts soup_contacts_;
    ApartConvexPairs convex_pairs_;
    LeanDynamicsWorld* world_ = nullptr;  // made by make_world, owned by the world's owner
    // Working lists of cast_rays, kept to spare allocations.
    std::vector<const btDbvtNode*> ray_leaves_, ray_stack_;
    std::vector<char> ray_cast_;  // per query of the batch: whether it is a ray at all
    std::vector<const SoupRayWindow*> ray_windows_;  // per leaf of ray_leaves_: its soup's window, if any
    std::vector<char> ray_apart_;  // per leaf of ray_leaves_: whether it lies apart from the batch
    void prepare_soup_windows(const RayQuery* queries, std::size_t count, const RayLine* lines, const bool* as_tree,
                              std::size_t rays);
};

}  // namespace velkstra::physics_detail
