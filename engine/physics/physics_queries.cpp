// Ray, overlap and sweep queries of the physics world. Rays walk as detail/ray_walk.hpp says; on
// the fast path they are cast in batches (fast_path/collision/ray_batch.cpp) to the same answers.
#include <algorithm>
#include <cmath>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/detail/ray_walk.hpp"
#include "engine/physics/detail/ray_walk_reference.hpp"
#include "engine/physics/detail/soup_triangle.hpp"
#include "engine/physics/fast_path/fast_path.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape3d.hpp"

namespace velkstra {

using namespace physics_detail;

namespace {

// Which compound child a hit came through. Bullet names the child for convex children; a hit on
// a triangle soup inside a compound names the triangle instead, so the soups are tried again.
// Where the ray from → to (in the soup's frame) crosses triangle `index` of part `part`, as a
// fraction, the way Bullet's triangle ray test works it out; -1 when it misses or is no triangle.
btScalar triangle_fraction(const btStridingMeshInterface& mesh, int part, int index, const btVector3& from,
                           const btVector3& to) {
    btVector3 v[3];
    // An unreadable triangle counts as a miss, so callers need only test for a negative result.
    if (!physics_detail::read_soup_triangle(mesh, part, index, v)) return -1;
    const btVector3 v10 = v[1] - v[0], v20 = v[2] - v[0];
    const btVector3 normal = v10.cross(v20);
    const btScalar plane = v[0].dot(normal);
    // a and b are the ends' signed distances from the plane, both scaled by the normal's length,
    // which cancels in the fraction: a = 3 and b = -1 give 3 / 4 = 0.75. Ends on the same side, or
    // an end exactly on the plane, are a miss.
    const btScalar a = normal.dot(from) - plane, b = normal.dot(to) - plane;
    if (a * b >= btScalar(0.0) || a == b) return -1;
    const btScalar distance = a / (a - b);
    // Each edge term below is the point's barycentric weight times the squared normal length.
    // Scaling the tolerance likewise makes it independent of triangle size: a weight down to
    // -0.0001 still counts as inside, so a ray along a shared edge does not slip between two
    // triangles.
    const btScalar tolerance = normal.length2() * btScalar(-0.0001);
    const btVector3 point = from.lerp(to, distance);
    const btVector3 p0 = v[0] - point, p1 = v[1] - point, p2 = v[2] - point;
    if (p0.cross(p1).dot(normal) < tolerance || p1.cross(p2).dot(normal) < tolerance ||
        p2.cross(p0).dot(normal) < tolerance)
        return -1;
    return distance;
}

// Finds the compound child behind a hit by the cheapest means that settles it: the child Bullet
// named, the only soup there is, the soup whose triangle of that number matches the hit, and last
// a ray cast through each soup. Returns -1 when none of them is hit.
int hit_child(const BodyState& s, const btCollisionWorld::LocalShapeInfo* info, const btVector3& from,
              const btVector3& to, btScalar fraction) {
    if (info && info->m_shapePart == -1) return info->m_triangleIndex;
    if (s.concave_children.size() == 1) return s.concave_children.front();
    // The soup whose triangle of that number the ray crosses at the reported fraction: one
    // triangle test per soup instead of casting the ray through each soup again.
    if (info) {
        int found = -1;
        btScalar found_error = 1e30f;
        // Several soups can hold a triangle of the same part and number, so the one whose crossing
        // lies nearest the reported fraction wins.
        for (const int child : s.concave_children) {
            const btCollisionShape* shape = s.compound->getChildShape(child);
            // The cast below is valid only for this shape type; other concave children are left to
            // the ray casts further down.
            if (!shape || shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) continue;
            const btStridingMeshInterface* mesh = static_cast<const btTriangleMeshShape*>(shape)->getMeshInterface();
            if (!mesh) continue;
            // Taking both ends of the ray into the soup's frame leaves fractions along it
            // unchanged, so f compares directly with the world's fraction.
            const btTransform to_local = (s.body->getWorldTransform() * s.compound->getChildTransform(child)).inverse();
            const btScalar f = triangle_fraction(*mesh, info->m_shapePart, info->m_triangleIndex, to_local * from, to_local * to);
            if (f < 0) continue;
            const btScalar error = std::abs(f - fraction);
            if (error < found_error) {
                found_error = error;
                found = child;
            }
        }
        // With a reported fraction of 0.5, a crossing at 0.50003 is accepted, while a best
        // crossing at 0.5005 is too far off and leads to the full casts.
        if (found >= 0 && found_error <= btScalar(1e-4)) return found;
    }
    int best = -1;
    btScalar best_error = 1e30f;
    for (const int child : s.concave_children) {
        // A fresh callback for each child, since a closest hit carried over from one soup would
        // hide farther hits in the next.
        btCollisionWorld::ClosestRayResultCallback probe(from, to);
        const btTransform world = s.body->getWorldTransform() * s.compound->getChildTransform(child);
        btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                        btTransform(btMatrix3x3::getIdentity(), to), s.body.get(),
                                        s.compound->getChildShape(child), world, probe);
        if (!probe.hasHit()) continue;
        const btScalar error = std::abs(probe.m_closestHitFraction - fraction);
        if (error < best_error) {
            best_error = error;
            best = child;
        }
    }
    return best;
}

// The collider a hit on compound child `child` (-1: the root) stands for: its shape index and
// its built shape. A hit on the merged mesh names its soup by the triangle's part.
struct HitCollider {
    int shape = -1;
    const BuiltShape* built = nullptr;
};

// Handles the three ways a body can be built: a merged mesh, where the triangle's part selects the
// soup; a single shape without a compound; and a plain compound, where the child index selects.
// For a child out of range, -1 included, the built shape is null, which callers must allow for.
HitCollider collider_of(const BodyState& s, int child, const btCollisionWorld::LocalShapeInfo* info) {
    if (s.is_merged(child)) {
        const int part = info ? info->m_shapePart : -1;
        return {s.merged->shape_of(part), s.merged->soup(part)};
    }
    if (!s.compound) return {s.single_shape, s.single_part};
    const BuiltShape* built = child >= 0 && child < static_cast<int>(s.child_part.size())
                                  ? s.child_part[static_cast<std::size_t>(child)]
                                  : nullptr;
    return {s.shape_of_child(child), built};
}

// Collects distinct pairs of body and shape up to the limit. It keeps only a reference to the
// query, which must outlive it.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const ShapeQuery& q, const btCollisionObject* p, int limit) : query(q), probe(p), max_results(limit) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (static_cast<int>(found.size()) >= max_results) return false;
        return query_accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), query.collision_mask,
                             query.exclude, query.collide_with_bodies);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // The limit is tested again here because one body let through by needsCollision can report
        // contacts on several shapes. A positive distance means the surfaces are still apart;
        // exactly zero counts as an overlap.
        if (cp.getDistance() > 0.0f || static_cast<int>(found.size()) >= max_results) return 0;
        // The probe can arrive as either of the two wrappers, so it is told apart by its address.
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
        const BodyState* s = state_of(other->getCollisionObject());
        if (!s) return 0;
        const int shape = shape_index_of(other);
        // Two shapes usually meet in several contact points, which must yield one entry.
        const bool known = std::any_of(found.begin(), found.end(), [&](const ShapeOverlap& o) {
            return o.collider.id() == s->owner && o.shape == shape;
        });
        if (!known) found.push_back({Handle<CollisionObject3D>(s->owner), shape});
        return 0;
    }

    const ShapeQuery& query;
    const btCollisionObject* probe;
    int max_results;
    std::vector<ShapeOverlap> found;
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const ShapeQuery& q, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), query(q) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return query_accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), query.collision_mask,
                             query.exclude, query.collide_with_bodies);
    }

    // Bullet's base class expects each reported hit to be no farther than the closest so far, so
    // overwriting shape each time keeps it paired with the stored hit.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        const BodyState* s = state_of(r.m_hitCollisionObject);
        if (!s) return m_closestHitFraction;
        const btCollisionWorld::LocalShapeInfo* info = r.m_localShapeInfo;
        if (!s->compound) shape = collider_of(*s, -1, info).shape;
        else if (info && info->m_shapePart == -1) shape = s->shape_of_child(info->m_triangleIndex);
        else shape = s->concave_children.size() == 1 ? collider_of(*s, s->concave_children.front(), info).shape : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }

    const ShapeQuery& query;
    int shape = -1;
};

// The stock ray walk: Bullet's walk of the broadphase, each body met as detail/ray_walk.hpp says.
RayResult walk_ray(WorldImpl& impl, const RayQuery& query) {
    if (!castable(query)) return {};
    RayCallback cb(query);
    RayWalk walk(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
    impl.broadphase.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, walk);
    return ray_result(cb);
}

}  // namespace

// Works out which collider was hit before the hit is accepted, because the back-face rule depends
// on that collider's built shape. Returning the unchanged m_closestHitFraction ignores a hit and
// lets the walk go on to whatever lies behind it.
btScalar physics_detail::RayCallback::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) {
    const BodyState* s = state_of(r.m_collisionObject);
    if (!s) return m_closestHitFraction;
    const int child = s->compound ? hit_child(*s, r.m_localShapeInfo, m_rayFromWorld, m_rayToWorld, r.m_hitFraction) : -1;
    const HitCollider hit = collider_of(*s, child, r.m_localShapeInfo);
    const BuiltShape* part = hit.built;
    btVector3 normal = normal_in_world ? r.m_hitNormalLocal
                                       : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A soup normal pointing along the ray means the face is met from behind: a ray going down
    // that meets normal (0, -1, 0) has a positive dot product. If both the query and the shape
    // accept back faces, the normal is turned to (0, 1, 0), towards the ray's start.
    if (part && part->concave && normal.dot(m_rayToWorld - m_rayFromWorld) > 0) {
        if (!query.hit_back_faces || !part->backface_collision) return m_closestHitFraction;  // pass through
        normal = -normal;
    }
    // Set only after the back-face test, so a face that was passed through does not replace the
    // shape of an earlier accepted hit.
    shape = hit.shape;
    // The normal is in world space by now, hence the rebuilt result and the true passed to the
    // base class.
    btCollisionWorld::LocalRayResult flipped(r.m_collisionObject, r.m_localShapeInfo, normal, r.m_hitFraction);
    return ClosestRayResultCallback::addSingleResult(flipped, true);
}

RayResult PhysicsWorld::intersect_ray(const RayQuery& query) {
    flush_changes();
    FastPath* fast = impl_->fast.get();
    if (!fast) return walk_ray(*impl_, query);
    RayResult result;
    // A lone ray walks as a batch of one, without a window: the windows serve rays cast again
    // and again from about the same place, which a lone ray (a bot looking ahead) is not.
    fast->cast_rays(*impl_, &query, &result, 1, false);
    return result;
}

// results must have room for count entries; results[i] answers queries[i].
void PhysicsWorld::intersect_rays(const RayQuery* queries, RayResult* results, std::size_t count) {
    flush_changes();
    if (FastPath* fast = impl_->fast.get()) {
        fast->cast_rays(*impl_, queries, results, count, true);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) results[i] = walk_ray(*impl_, queries[i]);
}

RayResult physics_detail::ray_by_broadphase_walk(PhysicsWorld& world, const RayQuery& query) {
    // Takes the stock walk even in a world with a fast path, and does not call flush_changes() as
    // intersect_ray does.
    return walk_ray(WorldAccess::impl(world), query);
}

SoupRayWindowCounts PhysicsWorld::soup_ray_windows() const {
    const FastPath* fast = impl_->fast.get();
    if (!fast) return {};
    return {fast->soup_rays.fills(), fast->soup_rays.rays()};
}

RayResult PhysicsWorld::intersect_ray(const Vector3& from, const Vector3& to, std::uint32_t collision_mask,
                                      const std::vector<ObjectId>& exclude, bool collide_with_bodies) {
    // This query object is kept between calls so that its exclude list can reuse its storage.
    // Values from the last call remain in it, so a field this overload depends on has to be set
    // here, and two calls must not overlap.
    RayQuery& q = impl_->point_ray;
    q.from = from;
    q.to = to;
    q.collision_mask = collision_mask;
    q.exclude.assign(exclude.begin(), exclude.end());
    q.collide_with_bodies = collide_with_bodies;
    q.hit_back_faces = true;
    return intersect_ray(q);
}

std::vector<ShapeOverlap> PhysicsWorld::intersect_shape(const ShapeQuery& query, int max_results) {
    flush_changes();
    if (!query.shape || max_results <= 0 || !query.transform.is_finite()) return {};
    const auto built = query.shape->built();
    if (!built) return {};
    btCollisionObject probe;
    probe.setCollisionShape(with_tree(*built).shape.get());
    // Orthonormalizing drops any scale in the query's transform; the shape is tested at its built
    // size.
    probe.setWorldTransform(to_bt(query.transform.orthonormalized()));
    OverlapCallback cb(query, &probe, max_results);
    impl_->world.contactTest(&probe, cb);
    // A member is not moved implicitly on return, so without std::move the list would be copied.
    return std::move(cb.found);
}

MotionResult PhysicsWorld::cast_motion(const ShapeQuery& query, const Vector3& motion) {
    flush_changes();
    MotionResult result;
    const auto built = query.shape ? query.shape->built() : nullptr;
    // convexSweepTest takes only convex shapes, and this check is what makes the static_cast below
    // valid.
    if (!built || built->concave || !built->shape->isConvex()) {
        result.reason = "shape_not_convex";
        return result;
    }
    if (!motion.is_finite() || !query.transform.is_finite()) {
        result.reason = "invalid_motion";
        return result;
    }
    const float length = motion.length();
    // No motion is a plain result without a hit or a reason; returning here also keeps the
    // division by length below from dividing by zero.
    if (length <= 0.0f) return result;
    const btTransform from = to_bt(query.transform.orthonormalized());
    // Copying from keeps its rotation, so the sweep is a pure translation.
    btTransform to = from;
    to.setOrigin(from.getOrigin() + to_bt(motion));
    SweepCallback cb(query, from.getOrigin(), to.getOrigin());
    impl_->world.convexSweepTest(static_cast<const btConvexShape*>(built->shape.get()), from, to, cb, 0.0f);
    if (!cb.hasHit()) return result;
    result.hit = true;
    result.unsafe_fraction = cb.m_closestHitFraction;
    // A millimetre short of the touch stays clear.
    result.safe_fraction = std::max(0.0f, cb.m_closestHitFraction - 0.001f / length);
    result.point = from_bt(cb.m_hitPointWorld);
    result.normal = from_bt(cb.m_hitNormalWorld.normalized());
    result.shape = cb.shape;
    if (const BodyState* s = state_of(cb.m_hitCollisionObject)) result.collider = Handle<CollisionObject3D>(s->owner);
    return result;
}

}  // namespace velkstra
