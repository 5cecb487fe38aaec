// Private to engine/physics: the ray walk the world's ray queries answer as, for the tests that
// hold them to it (physics_queries.cpp).
#pragma once

#include "engine/physics/physics_query.hpp"

namespace velkstra {
class PhysicsWorld;
}

namespace velkstra::physics_detail {

// `query` cast by Bullet's own walk of the broadphase (each node it passes met by the ray's slab
// test, in Bullet's order), each body it reaches met as the queries meet it, with no window and no
// batch: what intersect_ray and intersect_rays answer, bit for bit. The world's pending changes
// must have been taken in (by any query) first.
RayResult ray_by_broadphase_walk(PhysicsWorld& world, const RayQuery& query);

}  // namespace velkstra::physics_detail
