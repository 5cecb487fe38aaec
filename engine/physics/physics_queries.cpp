// Ray, overlap and sweep queries of the physics world.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/detail/ray_walk_reference.hpp"
#include "engine/physics/detail/soup_triangle.hpp"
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
    if (!physics_detail::read_soup_triangle(mesh, part, index, v)) return -1;
    const btVector3 v10 = v[1] - v[0], v20 = v[2] - v[0];
    const btVector3 normal = v10.cross(v20);
    const btScalar plane = v[0].dot(normal);
    const btScalar a = normal.dot(from) - plane, b = normal.dot(to) - plane;
    if (a * b >= btScalar(0.0) || a == b) return -1;
    const btScalar distance = a / (a - b);
    const btScalar tolerance = normal.length2() * btScalar(-0.0001);
    const btVector3 point = from.lerp(to, distance);
    const btVector3 p0 = v[0] - point, p1 = v[1] - point, p2 = v[2] - point;
    if (p0.cross(p1).dot(normal) < tolerance || p1.cross(p2).dot(normal) < tolerance ||
        p2.cross(p0).dot(normal) < tolerance)
        return -1;
    return distance;
}

int hit_child(const BodyState& s, const btCollisionWorld::LocalShapeInfo* info, const btVector3& from,
              const btVector3& to, btScalar fraction) {
    if (info && info->m_shapePart == -1) return info->m_triangleIndex;
    if (s.concave_children.size() == 1) return s.concave_children.front();
    // The soup whose triangle of that number the ray crosses at the reported fraction: one
    // triangle test per soup instead of casting the ray through each soup again.
    if (info) {
        int found = -1;
        btScalar found_error = 1e30f;
        for (const int child : s.concave_children) {
            const btCollisionShape* shape = s.compound->getChildShape(child);
            if (!shape || shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) continue;
            const btStridingMeshInterface* mesh = static_cast<const btTriangleMeshShape*>(shape)->getMeshInterface();
            if (!mesh) continue;
            const btTransform to_local = (s.body->getWorldTransform() * s.compound->getChildTransform(child)).inverse();
            const btScalar f = triangle_fraction(*mesh, info->m_shapePart, info->m_triangleIndex, to_local * from, to_local * to);
            if (f < 0) continue;
            const btScalar error = std::abs(f - fraction);
            if (error < found_error) {
                found_error = error;
                found = child;
            }
        }
        if (found >= 0 && found_error <= btScalar(1e-4)) return found;
    }
    int best = -1;
    btScalar best_error = 1e30f;
    for (const int child : s.concave_children) {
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

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    explicit RayCallback(const RayQuery& q) : ClosestRayResultCallback(to_bt(q.from), to_bt(q.to)), query(q) {
        // Unflipped normals tell a face's back from its front.
        m_flags |= btTriangleRaycastCallback::kF_KeepUnflippedNormal;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return query_accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), query.collision_mask,
                             query.exclude, query.collide_with_bodies);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        const BodyState* s = state_of(r.m_collisionObject);
        if (!s) return m_closestHitFraction;
        const int child = s->compound ? hit_child(*s, r.m_localShapeInfo, m_rayFromWorld, m_rayToWorld, r.m_hitFraction) : -1;
        const HitCollider hit = collider_of(*s, child, r.m_localShapeInfo);
        const BuiltShape* part = hit.built;
        btVector3 normal = normal_in_world ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (part && part->concave && normal.dot(m_rayToWorld - m_rayFromWorld) > 0) {
            if (!query.hit_back_faces || !part->backface_collision) return m_closestHitFraction;  // pass through
            normal = -normal;
        }
        shape = hit.shape;
        btCollisionWorld::LocalRayResult flipped(r.m_collisionObject, r.m_localShapeInfo, normal, r.m_hitFraction);
        return ClosestRayResultCallback::addSingleResult(flipped, true);
    }

    const RayQuery& query;
    int shape = -1;
};

// Bullet's test of two tree boxes (each axis: the first's low end at most the second's high end,
// and its high end at least the second's low end), the three axes at once where the scalar is a
// float.
[[gnu::always_inline]] inline bool boxes_meet(const btDbvtVolume& a, const btDbvtVolume& b) {
#if defined(__GNUC__) || defined(__clang__)
    if constexpr (sizeof(btScalar) == 4 && sizeof(btVector3) == 4 * sizeof(btScalar)) {
        using Lanes = float __attribute__((vector_size(16)));
        Lanes a_low, a_high, b_low, b_high;
        std::memcpy(&a_low, &a.Mins(), sizeof a_low);
        std::memcpy(&a_high, &a.Maxs(), sizeof a_high);
        std::memcpy(&b_low, &b.Mins(), sizeof b_low);
        std::memcpy(&b_high, &b.Maxs(), sizeof b_high);
        return first_three((a_low <= b_high) & (a_high >= b_low));
    }
#endif
    return Intersect(a, b);
}

// The leaves of a tree (the broadphase's, a compound's) whose boxes meet `box`, in the order
// Bullet's ray walk of the tree reaches them: depth first, a node's second child before its first.
// A child is tested before it is stacked; the order is the same.
void collect_leaves(const btDbvt& tree, const btDbvtVolume& box, std::vector<const btDbvtNode*>& stack,
                    std::vector<const btDbvtNode*>& leaves) {
    if (!tree.m_root || !boxes_meet(tree.m_root->volume, box)) return;
    // The stack as a plain array, grown only when a deep tree fills it.
    if (stack.size() < 64) stack.resize(64);
    const btDbvtNode** top = stack.data();
    std::size_t depth = 0, room = stack.size();
    top[depth++] = tree.m_root;
    while (depth > 0) {
        const btDbvtNode* node = top[--depth];
        if (!node->isinternal()) {
            leaves.push_back(node);
            continue;
        }
        if (depth + 2 > room) {
            stack.resize(2 * room);
            top = stack.data();
            room = stack.size();
        }
        const btDbvtNode* first = node->childs[0];
        const btDbvtNode* second = node->childs[1];
        if (boxes_meet(first->volume, box)) top[depth++] = first;
        if (boxes_meet(second->volume, box)) top[depth++] = second;
    }
}

// Where the ray from → to (world) enters a box placed at `at`, exactly: the slabs of its three
// axes, where Bullet would close in on the box step by step. A ray that starts inside the box
// does not hit it, as with Bullet's own test.
bool ray_box(const btBoxShape& box, const btTransform& at, const btVector3& from, const btVector3& to,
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
// the exact slab test (a batch's still soups with a window go through the window first).
struct RayWalk : btBroadphaseRayCallback {
    // `line`: the ray set up by set_up_ray_line, as Bullet's broadphase walk sets it up.
    RayWalk(const RayLine& line, btCollisionWorld::RayResultCallback& cb) : from(line.from), to(line.to), cb(cb) {
        m_rayDirectionInverse = line.inverse;
        m_signs[0] = line.sign[0];
        m_signs[1] = line.sign[1];
        m_signs[2] = line.sign[2];
        m_lambda_max = line.lambda_max;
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

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const ShapeQuery& q, const btCollisionObject* p, int limit) : query(q), probe(p), max_results(limit) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (static_cast<int>(found.size()) >= max_results) return false;
        return query_accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), query.collision_mask,
                             query.exclude, query.collide_with_bodies);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0.0f || static_cast<int>(found.size()) >= max_results) return 0;
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
        const BodyState* s = state_of(other->getCollisionObject());
        if (!s) return 0;
        const int shape = shape_index_of(other);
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

[[gnu::always_inline]] inline bool castable(const RayQuery& query) {
#ifdef VELKSTRA_RAY_LANES
    // A float is finite exactly where it less itself is zero (infinities and NaN give NaN).
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    VectorLanes from{0, 0, 0, 0}, to{0, 0, 0, 0};
    std::memcpy(&from, &query.from, sizeof(Vector3));
    std::memcpy(&to, &query.to, sizeof(Vector3));
    const VectorLanes zero{0, 0, 0, 0};
    return first_three(((from - from) == zero) & ((to - to) == zero)) && !first_three(from == to);
#else
    return query.from.is_finite() && query.to.is_finite() && !(query.from == query.to);
#endif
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

// Whether two queries accept the same bodies.
bool same_filter(const RayQuery& a, const RayQuery& b) {
    return a.collision_mask == b.collision_mask && a.collide_with_bodies == b.collide_with_bodies && a.exclude == b.exclude;
}

// The windows of the still soups among a batch's broadphase leaves (per leaf, null for none),
// kept per caller: the body its rays pass through (a car's wheels leave their own car), or for a
// batch that names none, by where it is. `cast[i]`: whether query i is a ray at all; the windows
// number the rays among those that are, whose `rays` lines (`as_tree`: see set_up_ray_line) are
// given when there are few enough for windows (a car's few rays), else none.
void prepare_soup_windows(WorldImpl& w, const RayQuery* queries, const std::vector<char>& cast, std::size_t count,
                          const RayLine* lines, const bool* as_tree, std::size_t rays) {
    w.ray_windows.assign(w.ray_leaves.size(), nullptr);
    if (!lines) return;
    // Most batches over an arena's floor meet no soup at all: find out first.
    const auto soup = [](const btDbvtNode* leaf) {
        return SoupRayCache::serves(*static_cast<const btCollisionObject*>(
            static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject));
    };
    if (std::none_of(w.ray_leaves.begin(), w.ray_leaves.end(), soup)) return;
    ObjectId caller;
    for (std::size_t i = 0; i < count && !caller.is_valid(); ++i)
        if (cast[i] && !queries[i].exclude.empty()) caller = queries[i].exclude.front();
    for (std::size_t j = 0; j < w.ray_leaves.size(); ++j) {
        const btDbvtNode* leaf = w.ray_leaves[j];
        if (!soup(leaf)) continue;
        const auto* object = static_cast<const btCollisionObject*>(static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject);
        const BodyState* s = state_of(object);
        if (!s) continue;
        w.ray_windows[j] = w.soup_rays.window(caller, *object, s->build, lines, as_tree, rays);
    }
}

// Whether a leaf of `tree` meets `box`: the walk of collect_leaves, stopping at the first.
bool any_leaf_meets(const btDbvt& tree, const btDbvtVolume& box, std::vector<const btDbvtNode*>& stack) {
    if (!tree.m_root) return false;
    stack.clear();
    stack.push_back(tree.m_root);
    while (!stack.empty()) {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        if (!Intersect(node->volume, box)) continue;
        if (!node->isinternal()) return true;
        stack.push_back(node->childs[0]);
        stack.push_back(node->childs[1]);
    }
    return false;
}

// Whether `object`, met by a ray of a batch whose box is `box` (world), is a still compound with
// no part near the box: a boundary around the whole course holds every wheel's ray in its bounds,
// far from any of its walls. Bullet's walk of such a compound's tree reaches no part for any ray
// of the batch (each ray lies in the box, with room for the rounding of either frame), so the
// rays may pass it by. A compound whose parts some ray may meet (an arena's floor) is walked by
// each ray, and asked again only after a pause that grows while its parts keep being near.
bool lies_apart(std::vector<const btDbvtNode*>& stack, const btCollisionObject& object, const btDbvtVolume& box) {
    constexpr std::uint16_t LONGEST_PAUSE = 64;
    if (!object.isStaticObject() || object.isKinematicObject()) return false;
    const btCollisionShape* shape = object.getCollisionShape();
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
    const btDbvt* tree = static_cast<const btCompoundShape*>(shape)->getDynamicAabbTree();
    BodyState* s = state_of(&object);
    if (!tree || !tree->m_root || !s) return false;
    if (s->rays_apart_wait > 0) {
        --s->rays_apart_wait;
        return false;
    }
    // The batch's box in the compound's frame: around the world's box turned, from its middle
    // and its half extents along the compound's axes, a little wider than the turn's rounding.
    const btTransform to_local = object.getWorldTransform().inverse();
    const btVector3 middle = to_local * box.Center();
    const btVector3 half = box.Extents();
    const btMatrix3x3& turn = to_local.getBasis();
    btVector3 reach(turn[0].absolute().dot(half), turn[1].absolute().dot(half), turn[2].absolute().dot(half));
    const btVector3 far = middle.absolute();
    const btScalar blur = btScalar(1e-4) * (btScalar(1) + std::max({far.x(), far.y(), far.z(), reach.x(), reach.y(), reach.z()}));
    reach += btVector3(blur, blur, blur);
    if (!any_leaf_meets(*tree, btDbvtVolume::FromMM(middle - reach, middle + reach), stack)) {
        s->rays_apart_pause = 0;
        return true;
    }
    s->rays_apart_pause = std::min<std::uint16_t>(LONGEST_PAUSE, std::max<std::uint16_t>(1, 2 * s->rays_apart_pause));
    s->rays_apart_wait = s->rays_apart_pause;
    return false;
}

// Casts the castable ones of `count` queries (each result as if cast alone), through the still
// soups' windows when `through_windows`.
void cast_rays(WorldImpl& impl, const RayQuery* queries, RayResult* results, std::size_t count, bool through_windows);

}  // namespace

RayResult PhysicsWorld::intersect_ray(const RayQuery& query) {
    flush_changes();
    RayResult result;
    // A lone ray walks as a batch of one, without a window: the windows serve rays cast again
    // and again from about the same place, which a lone ray (a bot looking ahead) is not.
    cast_rays(*impl_, &query, &result, 1, false);
    return result;
}

void PhysicsWorld::intersect_rays(const RayQuery* queries, RayResult* results, std::size_t count) {
    flush_changes();
    cast_rays(*impl_, queries, results, count, true);
}

namespace {

void cast_rays(WorldImpl& impl, const RayQuery* queries, RayResult* results, std::size_t count, bool through_windows) {
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    std::vector<char>& cast = impl.ray_cast;
    cast.assign(count, 0);
    // The first rays' lines, set up once for the broadphase's walk and the windows alike.
    constexpr std::size_t KEPT_LINES = 8;
    RayLine lines[KEPT_LINES];
    bool as_tree[KEPT_LINES];
    std::size_t rays = 0;
    // A car's wheels share one filter: the bodies it refuses (the car itself) leave the batch
    // before any ray meets their boxes, and the rays need not ask again.
    const RayQuery* first = nullptr;
    bool shared = true;
    for (std::size_t i = 0; i < count; ++i) {
        // A ray's result is written once it is cast.
        if (!castable(queries[i])) {
            results[i] = RayResult{};
            continue;
        }
        cast[i] = 1;
        if (!first) first = &queries[i];
        else if (shared) shared = same_filter(*first, queries[i]);
        const btVector3 from = to_bt(queries[i].from), to = to_bt(queries[i].to);
        if (rays < KEPT_LINES) as_tree[rays] = set_up_ray_line(from, to, lines[rays]);
        ++rays;
        lower_to(low, from);
        lower_to(low, to);
        raise_to(high, from);
        raise_to(high, to);
    }
    if (rays == 0) return;
    // Bullet's ray test of a box rounds; a leaf it lets a ray touch lies within far less than
    // this of the ray, so the walk below never leaves out a leaf the ray walk would meet.
    const btVector3 near = low.absolute(), far = high.absolute();
    const btScalar reach = std::max({near.x(), near.y(), near.z(), far.x(), far.y(), far.z()});
    const btScalar margin = btScalar(0.1) + reach * btScalar(1e-4);
    const btVector3 slack(margin, margin, margin);
    const btDbvtVolume box = btDbvtVolume::FromMM(low - slack, high + slack);
    std::vector<const btDbvtNode*>& leaves = impl.ray_leaves;
    leaves.clear();
    // Bullet's broadphase walks its moving set, then its resting one.
    collect_leaves(impl.broadphase.m_sets[0], box, impl.ray_stack, leaves);
    collect_leaves(impl.broadphase.m_sets[1], box, impl.ray_stack, leaves);
    if (shared) {
        std::erase_if(leaves, [first](const btDbvtNode* leaf) {
            const auto* object = static_cast<const btCollisionObject*>(static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject);
            return !query_accepts(object, first->collision_mask, first->exclude, first->collide_with_bodies);
        });
    }
    prepare_soup_windows(impl, queries, cast, count, through_windows && rays <= KEPT_LINES ? lines : nullptr, as_tree,
                         rays);
    const std::vector<const SoupRayWindow*>& windows = impl.ray_windows;
    std::vector<char>& apart = impl.ray_apart;  // per leaf: 0 not asked yet, 1 apart, 2 walked
    apart.assign(leaves.size(), 0);
    std::size_t ray = 0;  // among the queries that are rays, as the windows number them
    const std::size_t met = leaves.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!cast[i]) continue;
        RayCallback cb(queries[i]);
        RayLine own;
        if (ray >= KEPT_LINES) set_up_ray_line(cb.m_rayFromWorld, cb.m_rayToWorld, own);
        RayWalk walk(ray < KEPT_LINES ? lines[ray] : own, cb);
        // A leaf the ray's own test passes is one Bullet's walk reaches: every node above it
        // holds its box, and the test passes for any box holding one it passes for.
        for (std::size_t j = 0; j < met; ++j) {
            if (cb.m_closestHitFraction == btScalar(0)) break;  // nothing can come nearer
            const btDbvtNode* leaf = leaves[j];
            // From inside the box (most rays, in a boundary's or the ground's), the slab test
            // passes: each axis enters behind the start and leaves ahead of it.
            if (!(walk.m_lambda_max > btScalar(0) &&
                  strictly_inside(cb.m_rayFromWorld, leaf->volume.Mins(), leaf->volume.Maxs()))) {
                const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
                btScalar tmin = 1;
                if (!btRayAabb2(cb.m_rayFromWorld, walk.m_rayDirectionInverse, walk.m_signs, bounds, tmin, 0,
                                walk.m_lambda_max))
                    continue;
            }
            auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (!shared && !cb.needsCollision(proxy)) continue;
            if (windows[j] && impl.soup_rays.cast(*windows[j], ray, *object, cb)) continue;
            if (apart[j] == 0) apart[j] = lies_apart(impl.ray_stack, *object, box) ? 1 : 2;
            if (apart[j] == 1) continue;  // no part of it near any ray of the batch
            walk.meet(object);
        }
        results[i] = ray_result(cb);
        ++ray;
    }
}

}  // namespace

RayResult physics_detail::ray_by_broadphase_walk(PhysicsWorld& world, const RayQuery& query) {
    if (!castable(query)) return {};
    RayCallback cb(query);
    RayLine line;
    set_up_ray_line(cb.m_rayFromWorld, cb.m_rayToWorld, line);
    RayWalk walk(line, cb);
    WorldAccess::impl(world).broadphase.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, walk);
    return ray_result(cb);
}

SoupRayWindowCounts PhysicsWorld::soup_ray_windows() const {
    return {impl_->soup_rays.fills(), impl_->soup_rays.rays()};
}

RayResult PhysicsWorld::intersect_ray(const Vector3& from, const Vector3& to, std::uint32_t collision_mask,
                                      const std::vector<ObjectId>& exclude, bool collide_with_bodies) {
    RayQuery q;
    q.from = from;
    q.to = to;
    q.collision_mask = collision_mask;
    q.exclude = exclude;
    q.collide_with_bodies = collide_with_bodies;
    return intersect_ray(q);
}

std::vector<ShapeOverlap> PhysicsWorld::intersect_shape(const ShapeQuery& query, int max_results) {
    flush_changes();
    if (!query.shape || max_results <= 0 || !query.transform.is_finite()) return {};
    const auto built = query.shape->built();
    if (!built) return {};
    btCollisionObject probe;
    probe.setCollisionShape(with_tree(*built).shape.get());
    probe.setWorldTransform(to_bt(query.transform.orthonormalized()));
    OverlapCallback cb(query, &probe, max_results);
    impl_->world.contactTest(&probe, cb);
    return std::move(cb.found);
}

MotionResult PhysicsWorld::cast_motion(const ShapeQuery& query, const Vector3& motion) {
    flush_changes();
    MotionResult result;
    const auto built = query.shape ? query.shape->built() : nullptr;
    if (!built || built->concave || !built->shape->isConvex()) {
        result.reason = "shape_not_convex";
        return result;
    }
    if (!motion.is_finite() || !query.transform.is_finite()) {
        result.reason = "invalid_motion";
        return result;
    }
    const float length = motion.length();
    if (length <= 0.0f) return result;
    const btTransform from = to_bt(query.transform.orthonormalized());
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
