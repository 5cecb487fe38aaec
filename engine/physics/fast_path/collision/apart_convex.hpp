// Private to the fast path: convex pairs that skip Bullet's closest-point search while they lie
// clearly apart, and run ours first where they do not (apart_convex.cpp).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>

namespace velkstra::physics_detail {

// The convex pairs' algorithm, registered for the convex kinds the game builds in place of
// Bullet's convex-convex one (whose depth solver and settings it takes over); box against box and
// the pairs Bullet answers otherwise keep their own.
class ApartConvexPairs {
public:
    ApartConvexPairs();
    ~ApartConvexPairs();
    // `config`: the configuration the dispatcher was made with, whose convex pairs' settings the
    // algorithm takes.
    void install(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);
    // Whether the pairs made from now on try our closest-point search before Bullet's.
    void set_own_search(bool on);
    // The room the algorithm takes in the dispatcher's pool of algorithms.
    static int algorithm_size();

private:
    std::unique_ptr<btCollisionAlgorithmCreateFunc> func_;
};

// Whether two convex colliders so placed lie farther apart than `reach`, margins included, by
// their local bounding boxes turned with them: apart along one of the boxes' face axes by more
// than `reach` and a slack. False when unsure.
bool parts_clearly_apart(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b, const btTransform& tb,
                         btScalar reach);
// The same given each collider's box in its own frame (its getAabb at the identity).
bool boxes_clearly_apart(const btVector3& a_low, const btVector3& a_high, const btTransform& ta, const btVector3& b_low,
                         const btVector3& b_high, const btTransform& tb, btScalar reach);
// The same by their own extents along `axis` (pointing from b towards a), as the closest-point
// search sees them: a's lowest and b's highest point along it, margins added.
bool apart_along(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb, const btVector3& axis,
                 btScalar reach);

}  // namespace velkstra::physics_detail
