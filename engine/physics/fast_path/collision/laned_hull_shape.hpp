// Private to the fast path: a convex hull whose support search runs four points at a time
// (where the build has SSE2; elsewhere Bullet's own hull stands in).
#pragma once

#include <btBulletCollisionCommon.h>

#include <memory>

namespace velkstra::physics_detail {

// A hull to add points to: the laned one where the build has it, else Bullet's.
std::unique_ptr<btConvexHullShape> make_laned_hull();
// Once its points are final: lays the points of a hull make_laned_hull made out in lanes (a no-op
// for Bullet's own hull).
void lay_out_lanes(btConvexHullShape& hull);

}  // namespace velkstra::physics_detail
