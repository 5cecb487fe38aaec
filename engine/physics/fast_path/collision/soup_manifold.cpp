// Bullet's own steps for a new contact point (btManifoldResult::addContactPoint), kept in its
// order and with its arithmetic; only what the points of one face share is worked out once.
#include "engine/physics/fast_path/collision/soup_manifold.hpp"

#include <typeinfo>

#include "engine/physics/fast_path/collision/soup_part_math.hpp"

namespace velkstra::physics_detail {
namespace {

// The shape numbers a result hands its points, which Bullet keeps to its class and those under it.
struct ResultNumbers : btManifoldResult {
    // Naming the members through the derived struct satisfies their protected access, yet each
    // pointer keeps the base class's type, so it reads straight from a plain btManifoldResult
    // without a cast. No ResultNumbers object is ever made.
    static constexpr int btManifoldResult::*part0 = &ResultNumbers::m_partId0;
    static constexpr int btManifoldResult::*part1 = &ResultNumbers::m_partId1;
    static constexpr int btManifoldResult::*index0 = &ResultNumbers::m_index0;
    static constexpr int btManifoldResult::*index1 = &ResultNumbers::m_index1;
};

}  // namespace

SoupManifoldPoints::SoupManifoldPoints(btManifoldResult& result, const btVector3& normal_on_b)
    : result_(result), manifold_(result.getPersistentManifold()), plain_(typeid(result) == typeid(btManifoldResult)) {
    if (!plain_) return;
    wrap0_ = result.getBody0Wrap();
    wrap1_ = result.getBody1Wrap();
    object0_ = wrap0_->getCollisionObject();
    object1_ = wrap1_->getCollisionObject();
    // The manifold may hold the two bodies in the opposite order to the result. From here on,
    // frame a and the stored numbers follow the manifold's order, while wrap0_ and object0_ stay
    // in the result's.
    swapped_ = manifold_->getBody0() != object0_;
    // Pointers into the bodies, not copies: both collision objects must outlive this batch, and
    // each add reads the pose as it then stands.
    frame_a_ = &(swapped_ ? object1_ : object0_)->getWorldTransform();
    frame_b_ = &(swapped_ ? object0_ : object1_)->getWorldTransform();
    breaking_ = manifold_->getContactBreakingThreshold();
    normal_ = normal_on_b;
    btPlaneSpace1(normal_, across_, along_);
    const int p0 = result.*ResultNumbers::part0, p1 = result.*ResultNumbers::part1;
    const int i0 = result.*ResultNumbers::index0, i1 = result.*ResultNumbers::index1;
    // The numbers cross over with the bodies: if the result has part 0 and 5 but the manifold's
    // first body is the result's second, part0_ becomes 5 and part1_ 0.
    part0_ = swapped_ ? p1 : p0;
    part1_ = swapped_ ? p0 : p1;
    index0_ = swapped_ ? i1 : i0;
    index1_ = swapped_ ? i0 : i1;
}

void SoupManifoldPoints::add(const btVector3& point_in_world, btScalar depth) {
    if (!plain_) {
        result_.addContactPoint(normal_, point_in_world, depth);
        return;
    }
    // Depth is a signed gap, negative when the bodies overlap. With a threshold of 0.02, depths of
    // 0.01 and -0.05 go on and 0.03 is dropped.
    if (depth > breaking_) return;
    // Read before the point goes in, since the count can't tell afterwards whether the manifold
    // was empty.
    const bool first_point = manifold_->getNumContacts() == 0;
    // With a normal of (0, 1, 0), a point at height 0 and a depth of -0.05, A's point lies at
    // height -0.05.
    const btVector3 point_a = point_in_world + normal_ * depth;
    // Bullet's `invXform`: the point less the origin, times the basis's transpose.
    const btVector3 local_a = turned_by_columns(frame_a_->getBasis(), point_a - frame_a_->getOrigin());
    const btVector3 local_b = turned_by_columns(frame_b_->getBasis(), point_in_world - frame_b_->getOrigin());
    btManifoldPoint point(local_a, local_b, normal_, depth);
    point.m_positionWorldOnA = point_a;
    point.m_positionWorldOnB = point_in_world;
    // The search compares points in A's own frame, so local_a must be set by now; a negative
    // result means no kept point is near enough.
    int at = manifold_->getCacheEntry(point);
    point.m_combinedFriction = gCalculateCombinedFrictionCallback(object0_, object1_);
    point.m_combinedRestitution = gCalculateCombinedRestitutionCallback(object0_, object1_);
    point.m_combinedRollingFriction = gCalculateCombinedRollingFrictionCallback(object0_, object1_);
    point.m_combinedSpinningFriction = gCalculateCombinedSpinningFrictionCallback(object0_, object1_);
    const int flags0 = object0_->getCollisionFlags(), flags1 = object1_->getCollisionFlags();
    if ((flags0 & btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING) ||
        (flags1 & btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING)) {
        point.m_combinedContactDamping1 = gCalculateCombinedContactDampingCallback(object0_, object1_);
        point.m_combinedContactStiffness1 = gCalculateCombinedContactStiffnessCallback(object0_, object1_);
        point.m_contactPointFlags |= BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING;
    }
    if ((flags0 & btCollisionObject::CF_HAS_FRICTION_ANCHOR) || (flags1 & btCollisionObject::CF_HAS_FRICTION_ANCHOR))
        point.m_contactPointFlags |= BT_CONTACT_FLAG_FRICTION_ANCHOR;
    point.m_lateralFrictionDir1 = across_;
    point.m_lateralFrictionDir2 = along_;
    point.m_partId0 = part0_;
    point.m_partId1 = part1_;
    point.m_index0 = index0_;
    point.m_index1 = index1_;
    // Replacing carries the old point's accumulated impulses over to the new one, which keeps
    // resting contacts steady.
    if (at >= 0)
        manifold_->replaceContactPoint(point, at);
    else
        at = manifold_->addManifoldPoint(point);
    // The callback gets the stored point rather than the local one, so what it changes reaches the
    // solver.
    if (gContactAddedCallback && ((flags0 & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK) ||
                                  (flags1 & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK))) {
        // Put back in the manifold's order, to match the part and triangle numbers passed beside
        // them.
        const btCollisionObjectWrapper* first = swapped_ ? wrap1_ : wrap0_;
        const btCollisionObjectWrapper* second = swapped_ ? wrap0_ : wrap1_;
        (*gContactAddedCallback)(manifold_->getContactPoint(at), first, point.m_partId0, point.m_index0, second,
                                 point.m_partId1, point.m_index1);
    }
    if (gContactStartedCallback && first_point) gContactStartedCallback(manifold_);
}

}  // namespace velkstra::physics_detail
