// Our own closest-point search between two convex cores (a shape without its margin), for the
// pairs whose cores lie apart and touch, if at all, through their margins: the soup's edge
// contacts and car parts touching. Bullet's search spends most of its time on its general simplex
// bookkeeping and on a virtual call per support point; this one knows the few kinds of core the
// game builds and solves the sub-simplex step in place. Overlapping cores, and anything it does not
// settle cleanly, are left to Bullet's search (with its penetration solver).
#pragma once

#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <LinearMath/btTransform.h>

#include <cstdint>

namespace velkstra::physics_detail {

// A convex's core placed in the world, with what the search's support functions need.
struct ConvexCore {
    enum class Kind : std::uint8_t { Box, Cylinder, Capsule, Triangle, Hull };
    Kind kind = Kind::Box;
    btMatrix3x3 basis;
    btVector3 origin{0, 0, 0};
    btVector3 half{0, 0, 0};  // box: half extents; cylinder: radius (x), half height (y); capsule: half height (y)
    int up = 1;               // cylinder and capsule: the local axis they stand along
    const btVector3* corners = nullptr;  // triangle: its three corners, in its own frame
    const btConvexShape* shape = nullptr;  // hull: its own support search
    btScalar margin = 0;

    // A point inside the core, where the search starts from.
    btVector3 centre() const;
};

// Describes `shape` placed at `pose` (a triangle's corners are read where they lie: keep the
// shape alive and unchanged while the core is used). False for a kind the search does not know,
// or one Bullet answers by other means (a sphere, a hull with polyhedral features).
bool describe_core(const btConvexShape& shape, const btTransform& pose, ConvexCore& out);

enum class CoreVerdict : std::uint8_t {
    Apart,     // farther apart than the reach, margins included: no point
    Touching,  // the point below
    Unsure,    // the cores overlap, or nearly: Bullet's search is to answer
};

// The closest points as Bullet's search gives them: the normal (unit) from b towards a, the points
// on the shapes' surfaces (margins included), the distance between those (negative: overlap).
struct CoreDistance {
    btVector3 normal{0, 0, 0};
    btVector3 on_a{0, 0, 0};
    btVector3 on_b{0, 0, 0};
    btScalar distance = 0;
    btVector3 axis{0, 0, 0};  // Apart: an axis from b towards a that parts them
};

// The search between two cores, margins added. `reach` is the farthest distance (margins
// included, as Bullet's `m_maximumDistanceSquared` holds it, unsquared) that still gives a point.
CoreVerdict core_distance(const ConvexCore& a, const ConvexCore& b, btScalar reach, CoreDistance& out);

// The same for a convex against a soup's triangle: a cylinder (a tyre) is answered exactly in
// closed form, where the search creeps along its curved rim; other kinds go to core_distance.
CoreVerdict core_distance_to_triangle(const ConvexCore& convex, const ConvexCore& triangle, btScalar reach,
                                      CoreDistance& out);

}  // namespace velkstra::physics_detail
