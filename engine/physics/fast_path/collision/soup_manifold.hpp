// Private to engine/physics: the points a face of a soup gives a part, handed to the pair's
// manifold (soup_manifold.cpp, for soup_contact.cpp).
#pragma once

#include <btBulletDynamicsCommon.h>

namespace velkstra::physics_detail {

// Adds points that share one normal to `result`'s manifold, each exactly as `result.addContactPoint`
// would add it, in the same order: the depth checked against the manifold's breaking threshold,
// both points taken into their bodies' frames, the nearest kept point replaced or the point
// added (four kept at most, as the manifold sorts them), the combined friction and restitution
// from the world's callbacks, the contact-added and contact-started callbacks. What every point
// of the batch shares (the bodies, their frames, the normal's friction directions, the part and
// triangle numbers) is looked up once. A result of another class than Bullet's own (whose
// `addContactPoint` may do otherwise) gets each point through its own call.
class SoupManifoldPoints {
public:
    // `result` holds the manifold, both bodies' wrappers and the shape numbers the points get.
    SoupManifoldPoints(btManifoldResult& result, const btVector3& normal_on_b);

    void add(const btVector3& point_in_world, btScalar depth);

private:
    btManifoldResult& result_;
    btPersistentManifold* manifold_;
    bool plain_;  // whether result_ is Bullet's own class, whose work this does
    bool swapped_;
    const btCollisionObjectWrapper* wrap0_;
    const btCollisionObjectWrapper* wrap1_;
    const btCollisionObject* object0_;
    const btCollisionObject* object1_;
    const btTransform* frame_a_;  // where the manifold's first body is, and its second
    const btTransform* frame_b_;
    btScalar breaking_;
    btVector3 normal_;
    btVector3 across_, along_;  // the normal's friction directions
    int part0_, part1_, index0_, index1_;  // as the manifold's points name them
};

// Bullet's btManifoldResult::refreshContactPoints with the manifold's own refresh inline, step for
// step: the points moved with their bodies and their depths measured again, last point first,
// then those now beyond reach (along the normal or across it) dropped, last first, by the
// manifold's own removal. It is asked of every manifold with points several times a step, and
// Bullet's sits behind two calls out of line for each point. With a contact-processed callback
// set, Bullet's own call runs it.
inline void refresh_manifold(btManifoldResult& result) {
    btPersistentManifold& manifold = *result.getPersistentManifold();
    const int count = manifold.getNumContacts();
    if (!count) return;
    const bool swapped = manifold.getBody0() != result.getBody0Wrap()->getCollisionObject();
    if (gContactProcessedCallback) {
        result.refreshContactPoints();
        return;
    }
    const btTransform& a = (swapped ? result.getBody1Wrap() : result.getBody0Wrap())->getCollisionObject()->getWorldTransform();
    const btTransform& b = (swapped ? result.getBody0Wrap() : result.getBody1Wrap())->getCollisionObject()->getWorldTransform();
    for (int i = count - 1; i >= 0; --i) {
        btManifoldPoint& point = manifold.getContactPoint(i);
        point.m_positionWorldOnA = a(point.m_localPointA);
        point.m_positionWorldOnB = b(point.m_localPointB);
        point.m_distance1 = (point.m_positionWorldOnA - point.m_positionWorldOnB).dot(point.m_normalWorldOnB);
        point.m_lifeTime++;
    }
    const btScalar breaking = manifold.getContactBreakingThreshold();
    for (int i = manifold.getNumContacts() - 1; i >= 0; --i) {
        const btManifoldPoint& point = manifold.getContactPoint(i);
        if (!(point.m_distance1 <= breaking)) {
            manifold.removeContactPoint(i);
            continue;
        }
        const btVector3 projected = point.m_positionWorldOnA - point.m_normalWorldOnB * point.m_distance1;
        const btVector3 difference = point.m_positionWorldOnB - projected;
        if (difference.dot(difference) > breaking * breaking) manifold.removeContactPoint(i);
    }
}

}  // namespace velkstra::physics_detail
