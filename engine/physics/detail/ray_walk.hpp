// Private to engine/physics: the world's ray query as the stock path and the fast path's batches
// both answer it (physics_queries.cpp; fast_path/collision/ray_batch.cpp). A ray walks Bullet's
// broadphase and meets each body its query accepts by Bullet's own ray tests, but for boxes
// (alone or in a compound), which it meets by the exact slab test; a hit names the collider by
// its shape index, and a soup's back face lets the ray through unless the query and the soup
// both take back faces.
#pragma once

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <utility>

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/physics_query.hpp"

namespace velkstra::physics_detail {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    explicit RayCallback(const RayQuery& q) : ClosestRayResultCallback(to_bt(q.from), to_bt(q.to)), query(q) {
        // Unflipped normals tell a face's back from its front.
        m_flags |= btTriangleRaycastCallback::kF_KeepUnflippedNormal;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return query_accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), query.collision_mask,
                             query.exclude, query.collide_with_bodies);
    }

    // Names the collider hit and turns a soup's face towards the ray, or passes through its back.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override;

    const RayQuery& query;
    int shape = -1;
};

// Where the ray from → to (world) enters a box placed at `at`, exactly: the slabs of its three
// axes, where Bullet would close in on the box step by step. A ray that starts inside the box
// does not hit it, as with Bullet's own test.
inline bool ray_box(const btBoxShape& box, const btTransform& at, const btVector3& from, const btVector3& to,
             btScalar& fraction, btVector3& normal) {
    const btTransform to_local = at.inverse();
    const btVector3 a = to_local * from;
    const btVector3 d = to_local * to - a;
    const btVector3 half = box.getHalfExtentsWithMargin();
    btScalar enter = -1e30f, leave = 1e30f;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == btScalar(0)) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar t0 = (-half[i] - a[i]) * inv, t1 = (half[i] - a[i]) * inv;
        btScalar s = -1;  // the face the ray comes in through: the low one for a rising ray
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t1);
    }
    if (axis < 0 || enter > leave || enter < btScalar(0) || enter > btScalar(1)) return false;
    btVector3 local(0, 0, 0);
    local[axis] = side;
    normal = at.getBasis() * local;
    fraction = enter;
    return true;
}

// Hands the hits of a compound child's own ray test on, naming the child the way Bullet's
// compound test does where the child names nothing itself.
struct ChildRayCallback : btCollisionWorld::RayResultCallback {
    ChildRayCallback(btCollisionWorld::RayResultCallback& user, int child) : user(user), child(child) {
        m_collisionFilterGroup = user.m_collisionFilterGroup;
        m_collisionFilterMask = user.m_collisionFilterMask;
        m_closestHitFraction = user.m_closestHitFraction;
        m_flags = user.m_flags;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return user.needsCollision(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
        const btScalar f = user.addSingleResult(r, normal_in_world);
        m_closestHitFraction = user.m_closestHitFraction;
        return f;
    }
    btCollisionWorld::RayResultCallback& user;
    int child;
};

// The world's ray walk: Bullet's, except that boxes (a Coliseum floor, walls, crates) are met by
// the exact slab test. The fast path's batches meet a still soup through a window first.
struct RayWalk : btBroadphaseRayCallback {
    // The ray from → to set up as Bullet's world sets a ray up for its broadphase walk: the
    // inverse of its unit direction (a huge number across an axis it does not run along), the
    // signs of that inverse and its length along the direction.
    RayWalk(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb) : from(from), to(to), cb(cb) {
        const btVector3 along = to - from;
        const btVector3 direction = along.normalized();
        for (int k = 0; k < 3; ++k) {
            m_rayDirectionInverse[k] = direction[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[k];
            m_signs[k] = m_rayDirectionInverse[k] < btScalar(0);
        }
        m_lambda_max = direction.dot(along);
    }
    // The same ray set up beforehand (the fast path's batches set their rays up once for all
    // their uses): the very numbers the constructor above works out.
    RayWalk(const btVector3& from, const btVector3& to, const btVector3& inverse, const unsigned int* signs, btScalar lambda_max,
            btCollisionWorld::RayResultCallback& cb)
        : from(from), to(to), cb(cb) {
        m_rayDirectionInverse = inverse;
        m_signs[0] = signs[0];
        m_signs[1] = signs[1];
        m_signs[2] = signs[2];
        m_lambda_max = lambda_max;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (cb.m_closestHitFraction == btScalar(0)) return false;  // nothing can come nearer
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!cb.needsCollision(object->getBroadphaseHandle())) return true;
        meet(object);
        return true;
    }

    // The ray against a body the query accepts.
    void meet(btCollisionObject* object) {
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            box(object, static_cast<const btBoxShape&>(*shape), pose, nullptr);
        } else if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto& compound = static_cast<const btCompoundShape&>(*shape);
            // Only the children whose bounds the ray crosses: an arena's ground has a hundred wall
            // boxes, and a wheel's ray meets the floor alone.
            if (const btDbvt* tree = compound.getDynamicAabbTree(); tree && tree->m_root) {
                ChildLeaves leaves{*this, object, compound, pose};
                const btTransform to_local = pose.inverse();
                btDbvt::rayTest(tree->m_root, to_local * from, to_local * to, leaves);
            } else {
                for (int i = 0; i < compound.getNumChildShapes(); ++i) child(object, compound, pose, i);
            }
        } else {
            btCollisionWorld::rayTestSingle(from_pose(), to_pose(), object, shape, pose, cb);
        }
    }

    // The ray's ends as Bullet's single-shape tests take them; most rays never need them.
    btTransform from_pose() const { return btTransform(btMatrix3x3::getIdentity(), from); }
    btTransform to_pose() const { return btTransform(btMatrix3x3::getIdentity(), to); }

    // One child of a compound: a box by the slab test, anything else by Bullet's test of it.
    void child(const btCollisionObject* object, const btCompoundShape& compound, const btTransform& pose, int i) {
        if (cb.m_closestHitFraction == btScalar(0)) return;
        const btCollisionShape* shape = compound.getChildShape(i);
        const btTransform at = pose * compound.getChildTransform(i);
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            btCollisionWorld::LocalShapeInfo info;
            info.m_shapePart = -1;
            info.m_triangleIndex = i;
            box(object, static_cast<const btBoxShape&>(*shape), at, &info);
            return;
        }
        ChildRayCallback forward(cb, i);
        btCollisionWorld::rayTestSingle(from_pose(), to_pose(), const_cast<btCollisionObject*>(object), shape, at, forward);
    }

    struct ChildLeaves : btDbvt::ICollide {
        ChildLeaves(RayWalk& walk, const btCollisionObject* object, const btCompoundShape& compound, const btTransform& pose)
            : walk(walk), object(object), compound(compound), pose(pose) {}
        void Process(const btDbvtNode* leaf) override { walk.child(object, compound, pose, leaf->dataAsInt); }
        RayWalk& walk;
        const btCollisionObject* object;
        const btCompoundShape& compound;
        const btTransform& pose;
    };

    void box(const btCollisionObject* object, const btBoxShape& shape, const btTransform& at,
             btCollisionWorld::LocalShapeInfo* info) {
        btScalar fraction = 1;
        btVector3 normal;
        if (!ray_box(shape, at, from, to, fraction, normal) || !(fraction < cb.m_closestHitFraction)) return;
        btCollisionWorld::LocalRayResult hit(object, info, normal, fraction);
        cb.addSingleResult(hit, true);
    }

    btVector3 from, to;
    btCollisionWorld::RayResultCallback& cb;
};

// Whether a query is a ray at all: finite ends, apart.
inline bool castable(const RayQuery& query) {
    return query.from.is_finite() && query.to.is_finite() && !(query.from == query.to);
}

[[gnu::always_inline]] inline RayResult ray_result(const RayCallback& cb) {
    RayResult result;
    if (!cb.hasHit()) return result;
    result.hit = true;
    result.position = from_bt(cb.m_hitPointWorld);
    result.normal = from_bt(cb.m_hitNormalWorld.normalized());
    result.fraction = cb.m_closestHitFraction;
    result.shape = cb.shape;
    if (const BodyState* s = state_of(cb.m_collisionObject)) result.collider = Handle<CollisionObject3D>(s->owner);
    return result;
}

}  // namespace velkstra::physics_detail
