#include "engine/physics/fast_path/dynamics/lean_dynamics_world.hpp"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionDispatch/btUnionFind.h>

#include <emmintrin.h>
#include <xmmintrin.h>

#include <typeinfo>

#include <algorithm>
#include <typeinfo>

namespace velkstra::physics_detail {
namespace {

// The broadphase's own stage lists (btDbvtBroadphase.cpp), linked the same way.
void list_append(btDbvtProxy* item, btDbvtProxy*& list) {
    item->links[0] = nullptr;
    item->links[1] = list;
    if (list) list->links[0] = item;
    list = item;
}

void list_remove(btDbvtProxy* item, btDbvtProxy*& list) {
    if (item->links[0])
        item->links[0]->links[1] = item->links[1];
    else
        list = item->links[1];
    if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

// Whether a still body's pose and its proxy's box hold the bits kept for them: 16 bytes a lane
// compare, all six at once.
inline __m128i bytes(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i same16(const void* a, const void* b) { return _mm_cmpeq_epi8(bytes(a), bytes(b)); }

bool same_pose_and_box(const btTransform& kept_pose, const btVector3& kept_low, const btVector3& kept_high, const btTransform& pose,
                       const btVector3& low, const btVector3& high) {
    const btMatrix3x3& kb = kept_pose.getBasis();
    const btMatrix3x3& b = pose.getBasis();
    const __m128i basis = _mm_and_si128(_mm_and_si128(same16(&kb[0], &b[0]), same16(&kb[1], &b[1])), same16(&kb[2], &b[2]));
    const __m128i rest = _mm_and_si128(same16(&kept_pose.getOrigin(), &pose.getOrigin()),
                                       _mm_and_si128(same16(&kept_low, &low), same16(&kept_high, &high)));
    return _mm_movemask_epi8(_mm_and_si128(basis, rest)) == 0xffff;
}

// btDbvtAabbMm's Intersect as Bullet's SSE build makes it: no lane of either box past the other's.
inline bool boxes_meet(const btDbvtVolume& a, const btDbvtVolume& b) {
    const __m128 apart = _mm_or_ps(_mm_cmplt_ps(_mm_loadu_ps(&b.Maxs()[0]), _mm_loadu_ps(&a.Mins()[0])),
                                   _mm_cmplt_ps(_mm_loadu_ps(&a.Maxs()[0]), _mm_loadu_ps(&b.Mins()[0])));
    return (_mm_movemask_ps(apart) & 7) == 0;
}

// btCompoundShape::getAabb, its sums in its order, without the call through the shape's table:
// each row of the box (x, y, z) is Bullet's dot of a basis row with the centre (x and y terms,
// then z, then the origin) and of its absolute value with the half extents, the three rows at
// once over the basis's columns. The compound's box of its parts is kept where only a shape of
// that class can read it.
struct CompoundBox : btCompoundShape {
    static void of(const btCompoundShape& c, const btTransform& pose, btVector3& low, btVector3& high) {
        const __m128 local_low = _mm_loadu_ps(&(c.*(&CompoundBox::m_localAabbMin))[0]);
        const __m128 local_high = _mm_loadu_ps(&(c.*(&CompoundBox::m_localAabbMax))[0]);
        const __m128 half_one = _mm_set1_ps(btScalar(0.5));
        __m128 half = _mm_mul_ps(half_one, _mm_sub_ps(local_high, local_low));
        __m128 centre = _mm_mul_ps(half_one, _mm_add_ps(local_high, local_low));
        if (!c.getNumChildShapes()) half = centre = _mm_setzero_ps();
        half = _mm_add_ps(half, _mm_set1_ps(c.*(&CompoundBox::m_collisionMargin)));
        const btMatrix3x3& basis = pose.getBasis();
        __m128 c0 = _mm_loadu_ps(&basis[0][0]), c1 = _mm_loadu_ps(&basis[1][0]), c2 = _mm_loadu_ps(&basis[2][0]), c3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        const __m128 sign = _mm_set1_ps(-0.f);
        const auto weigh = [](__m128 x, __m128 y, __m128 z, __m128 v) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0))),
                                         _mm_mul_ps(y, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)))),
                              _mm_mul_ps(z, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
        };
        const __m128 middle = _mm_add_ps(weigh(c0, c1, c2, centre), _mm_loadu_ps(&pose.getOrigin()[0]));
        const __m128 extent = weigh(_mm_andnot_ps(sign, c0), _mm_andnot_ps(sign, c1), _mm_andnot_ps(sign, c2), half);
        // (The fourth lanes, which no test of a box reads, come out as the origin's, as Bullet's do.)
        _mm_storeu_ps(&low[0], _mm_sub_ps(middle, extent));
        _mm_storeu_ps(&high[0], _mm_add_ps(middle, extent));
    }
};

// The shape's box at `pose`: a plain compound's worked out here, any other shape's asked for.
inline void shape_box(const btCollisionShape& shape, bool compound, const btTransform& pose, btVector3& low, btVector3& high) {
    if (compound)
        CompoundBox::of(static_cast<const btCompoundShape&>(shape), pose, low, high);
    else
        shape.getAabb(pose, low, high);
}

}  // namespace

void LeanDynamicsWorld::compound_box(const btCompoundShape& shape, const btTransform& pose, btVector3& low, btVector3& high) {
    CompoundBox::of(shape, pose, low, high);
}

LeanDynamicsWorld::LeanDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                                   btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {}

btDbvtBroadphase* LeanDynamicsWorld::box_tree() {
    if (m_broadphasePairCache != cast_from_) {
        cast_from_ = m_broadphasePairCache;
        tree_ = dynamic_cast<btDbvtBroadphase*>(m_broadphasePairCache);
    }
    return tree_;
}

void LeanDynamicsWorld::updateAabbs() {
    btDbvtBroadphase* tree = box_tree();
    if (!tree) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    const int count = m_collisionObjects.size();
    if (static_cast<int>(kept_.size()) < count) kept_.resize(static_cast<std::size_t>(count));
    kept_last_pass_ = 0;
    for (int i = 0; i < count; ++i) {
        btCollisionObject* object = m_collisionObjects[i];
        if (!(m_forceUpdateAllAabbs || object->isActive())) continue;
        auto* proxy = static_cast<btDbvtProxy*>(object->getBroadphaseHandle());
        KeptBox& kept = kept_[static_cast<std::size_t>(i)];
        // A still body, in the dynamic set, at the pose and with the box of its last update: the
        // update would find the box inside its leaf and only restage the proxy.
        if (proxy && object->isStaticObject() && proxy->stage != btDbvtBroadphase::STAGECOUNT && kept.proxy_id == proxy->m_uniqueId &&
            kept.shape == object->getCollisionShape() &&
            same_pose_and_box(kept.pose, kept.low, kept.high, object->getWorldTransform(), proxy->m_aabbMin, proxy->m_aabbMax)) {
            ++tree->m_updates_call;
            list_remove(proxy, tree->m_stageRoots[proxy->stage]);
            proxy->stage = tree->m_stageCurrent;
            list_append(proxy, tree->m_stageRoots[tree->m_stageCurrent]);
            ++kept_last_pass_;
            continue;
        }
        refresh_box(*tree, *object, proxy);
        if (proxy && object->isStaticObject()) {
            kept.proxy_id = proxy->m_uniqueId;
            kept.shape = object->getCollisionShape();
            kept.pose = object->getWorldTransform();
            kept.low = proxy->m_aabbMin;
            kept.high = proxy->m_aabbMax;
        } else {
            kept.proxy_id = -1;
        }
    }
}

void LeanDynamicsWorld::update_box(btCollisionObject& object) {
    if (btDbvtBroadphase* tree = box_tree())
        refresh_box(*tree, object, static_cast<btDbvtProxy*>(object.getBroadphaseHandle()));
    else
        updateSingleAabb(&object);
}

void LeanDynamicsWorld::refresh_box(btDbvtBroadphase& tree, btCollisionObject& object, btDbvtProxy* proxy) {
    // Bullet's updateSingleAabb: the box at the pose, and for a body that moves by itself its box
    // where the step is taking it, both widened by the contact threshold.
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    const btCollisionShape* shape = object.getCollisionShape();
    // Only a compound of Bullet's own class, not one that works its box out otherwise.
    const bool compound = shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && typeid(*shape) == typeid(btCompoundShape);
    btVector3 low, high;
    shape_box(*shape, compound, object.getWorldTransform(), low, high);
    low -= threshold;
    high += threshold;
    if (getDispatchInfo().m_useContinuous && object.getInternalType() == btCollisionObject::CO_RIGID_BODY &&
        !object.isStaticOrKinematicObject()) {
        btVector3 low2, high2;
        shape_box(*shape, compound, object.getInterpolationWorldTransform(), low2, high2);
        low2 -= threshold;
        high2 += threshold;
        low.setMin(low2);
        high.setMax(high2);
    }
    if (proxy && (object.isStaticObject() || (high - low).length2() < btScalar(1e12)))
        set_box(tree, proxy, low, high);
    else
        updateSingleAabb(&object);  // Bullet's own, which takes an oversized body out of the step
}

void LeanDynamicsWorld::set_box(btDbvtBroadphase& tree, btDbvtProxy* proxy, const btVector3& low, const btVector3& high) {
    ATTRIBUTE_ALIGNED16(btDbvtVolume) box = btDbvtVolume::FromMM(low, high);
    bool moved = false;
    if (proxy->stage == btDbvtBroadphase::STAGECOUNT) {
        // From the fixed set back to the dynamic one.
        tree.m_sets[btDbvtBroadphase::FIXED_SET].remove(proxy->leaf);
        proxy->leaf = tree.m_sets[btDbvtBroadphase::DYNAMIC_SET].insert(box, proxy);
        moved = true;
    } else {
        ++tree.m_updates_call;
        btDbvt& set = tree.m_sets[btDbvtBroadphase::DYNAMIC_SET];
        if (boxes_meet(proxy->leaf->volume, box)) {
            // Moving: the leaf is refitted only once the box leaves it.
            const btVector3 delta = low - proxy->m_aabbMin;
            btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * tree.m_prediction);
            if (delta[0] < 0) velocity[0] = -velocity[0];
            if (delta[1] < 0) velocity[1] = -velocity[1];
            if (delta[2] < 0) velocity[2] = -velocity[2];
            if (set.update(proxy->leaf, box, velocity, gDbvtMargin)) {
                ++tree.m_updates_done;
                moved = true;
            }
        } else {
            // Teleported.
            set.update(proxy->leaf, box);
            ++tree.m_updates_done;
            moved = true;
        }
    }
    list_remove(proxy, tree.m_stageRoots[proxy->stage]);
    proxy->m_aabbMin = low;
    proxy->m_aabbMax = high;
    proxy->stage = tree.m_stageCurrent;
    list_append(proxy, tree.m_stageRoots[tree.m_stageCurrent]);
    if (moved) {
        tree.m_needcleanup = true;
        if (!tree.m_deferedcollide) {
            meet_leaf(tree, tree.m_sets[btDbvtBroadphase::FIXED_SET].m_root, proxy->leaf);
            meet_leaf(tree, tree.m_sets[btDbvtBroadphase::DYNAMIC_SET].m_root, proxy->leaf);
        }
    }
}

void LeanDynamicsWorld::meet_leaf(btDbvtBroadphase& tree, const btDbvtNode* root, const btDbvtNode* leaf) {
    if (!root) return;
    btBroadphaseProxy* proxy = static_cast<btDbvtProxy*>(leaf->data);
    // The leaf's box in registers: the pair cache's calls in between cannot move it.
    const __m128 low = _mm_loadu_ps(&leaf->volume.Mins()[0]), high = _mm_loadu_ps(&leaf->volume.Maxs()[0]);
    if (walk_.size() < 64) walk_.resize(64);
    const btDbvtNode** stack = walk_.data();
    std::size_t depth = 1, room = walk_.size();
    stack[0] = root;
    do {
        const btDbvtNode* node = stack[--depth];
        if (node == leaf) continue;
        // Intersect(node, leaf), as boxes_meet.
        const __m128 apart = _mm_or_ps(_mm_cmplt_ps(high, _mm_loadu_ps(&node->volume.Mins()[0])),
                                       _mm_cmplt_ps(_mm_loadu_ps(&node->volume.Maxs()[0]), low));
        if (_mm_movemask_ps(apart) & 7) continue;
        if (node->isinternal()) {
            if (depth + 2 > room) {
                walk_.resize(room * 2);
                stack = walk_.data();
                room = walk_.size();
            }
            stack[depth++] = node->childs[0];
            stack[depth++] = node->childs[1];
        } else {
            tree.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(node->data), proxy);
            ++tree.m_newpairs;
        }
    } while (depth);
}

void LeanDynamicsWorld::createPredictiveContacts(btScalar step) {
    // Bullet predicts every awake body's pose here only to weigh its motion against the body's
    // sweep threshold: a body without one (most) is only given its full hit fraction back, and
    // a body with one takes Bullet's own pass, in the bodies' order.
    releasePredictiveContacts();
    const bool sweeps = getDispatchInfo().m_useContinuous;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (sweeps && body->getCcdSquareMotionThreshold() != btScalar(0))
            createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, step);
        else
            body->setHitFraction(1.f);
    }
}

}  // namespace velkstra::physics_detail

// --- islands: btDiscreteDynamicsWorld::solveConstraints and btSimulationIslandManager's
// buildIslands/processIslands (3.24), step for step; the sorts are Bullet's own quicksort on
// the same keys, so manifolds and constraints come out in the very same order.

namespace velkstra::physics_detail {
namespace {

int island_of(const btTypedConstraint* c) {
    const btCollisionObject& a = c->getRigidBodyA();
    const btCollisionObject& b = c->getRigidBodyB();
    return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
}

struct ConstraintIslandOrder {
    bool operator()(const btTypedConstraint* l, const btTypedConstraint* r) const { return island_of(l) < island_of(r); }
};

template <typename Island>
struct ByIsland {
    bool operator()(const Island& l, const Island& r) const { return l.island < r.island; }
};

}  // namespace

void LeanDynamicsWorld::solveConstraints(btContactSolverInfo& info) {
    btSimulationIslandManager& islands = *m_islandManager;
    if (!islands.getSplitIslands() || getDispatchInfo().m_deterministicOverlappingPairs || info.m_minimumSolverBatchSize <= 1) {
        btDiscreteDynamicsWorld::solveConstraints(info);
        return;
    }
    m_sortedConstraints.resize(m_constraints.size());
    for (int i = 0; i < getNumConstraints(); i++) m_sortedConstraints[i] = m_constraints[i];
    m_sortedConstraints.quickSort(ConstraintIslandOrder());
    btTypedConstraint** constraints = getNumConstraints() ? &m_sortedConstraints[0] : nullptr;
    const int constraint_count = m_sortedConstraints.size();
    batch_bodies_.clear();
    batch_manifolds_.clear();
    batch_constraints_.resize(0);
    m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(), getCollisionWorld()->getDispatcher()->getNumManifolds());
    build_islands();
    process_islands(info, constraints, constraint_count);
    solve_batch(info);
    m_constraintSolver->allSolved(info, m_debugDrawer);
}

void LeanDynamicsWorld::build_islands() {
    btCollisionObjectArray& objects = getCollisionObjectArray();
    btUnionFind& find = m_islandManager->getUnionFind();
    find.sortIslands();
    const int elements = find.getNumElements();

    // An island all asleep stays asleep; one with any body awake wakes its sleepers.
    int end = 1;
    for (int start = 0; start < elements; start = end) {
        const int island = find.getElement(start).m_id;
        for (end = start + 1; end < elements && find.getElement(end).m_id == island; end++) {
        }
        bool all_sleeping = true;
        for (int idx = start; idx < end; idx++) {
            const btCollisionObject* o = objects[find.getElement(idx).m_sz];
            if (o->getIslandTag() == island &&
                (o->getActivationState() == ACTIVE_TAG || o->getActivationState() == DISABLE_DEACTIVATION)) {
                all_sleeping = false;
                break;
            }
        }
        for (int idx = start; idx < end; idx++) {
            btCollisionObject* o = objects[find.getElement(idx).m_sz];
            if (o->getIslandTag() != island) continue;
            if (all_sleeping) {
                o->setActivationState(ISLAND_SLEEPING);
            } else if (o->getActivationState() == ISLAND_SLEEPING) {
                o->setActivationState(WANTS_DEACTIVATION);
                o->setDeactivationTime(0.f);
            }
        }
    }

    btDispatcher* dispatcher = getDispatcher();
    const int manifolds = dispatcher->getNumManifolds();
    btPersistentManifold** all = manifolds ? dispatcher->getInternalManifoldPointer() : nullptr;
    // Bullet's own dispatcher answers whether a pair needs a response by the bodies' flags alone:
    // asked here directly rather than through its table for every manifold.
    const bool plain_dispatcher = typeid(*dispatcher) == typeid(btCollisionDispatcher);
    if (island_keys_.size() < static_cast<std::size_t>(manifolds)) {
        island_keys_.resize(static_cast<std::size_t>(manifolds));
        island_manifolds_.resize(static_cast<std::size_t>(manifolds));
    }
    int* keys = island_keys_.data();
    btPersistentManifold** kept_manifolds = island_manifolds_.data();
    int kept = 0;
    constexpr int no_response = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    constexpr int kinematic = btCollisionObject::CF_KINEMATIC_OBJECT;
    constexpr int still = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT;
    for (int i = 0; i < manifolds; i++) {
        btPersistentManifold* m = all[i];
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        // Read once: waking a body changes no flag, island or kinematic body's state.
        const int state_a = a->getActivationState(), state_b = b->getActivationState();
        if (state_a == ISLAND_SLEEPING && state_b == ISLAND_SLEEPING) continue;
        const int flags_a = a->getCollisionFlags(), flags_b = b->getCollisionFlags();
        const int key = a->getIslandTag() >= 0 ? a->getIslandTag() : b->getIslandTag();
        // Kinematic bodies join no island but wake what they touch.
        if ((flags_a & kinematic) && state_a != ISLAND_SLEEPING && !(flags_a & no_response)) b->activate();
        if ((flags_b & kinematic) && state_b != ISLAND_SLEEPING && !(flags_b & no_response)) a->activate();
        const bool response = plain_dispatcher ? !((flags_a | flags_b) & no_response) && (!(flags_a & still) || !(flags_b & still))
                                               : dispatcher->needsResponse(a, b);
        if (response) {
            keys[kept] = key;
            kept_manifolds[kept] = m;
            ++kept;
        }
    }
    island_count_ = kept;
}

void LeanDynamicsWorld::process_islands(const btContactSolverInfo& info, btTypedConstraint** constraints, int constraint_count) {
    btCollisionObjectArray& objects = getCollisionObjectArray();
    btUnionFind& find = m_islandManager->getUnionFind();
    const int elements = find.getNumElements();
    const int manifolds = island_count_;
    // Bullet's quicksort: its order follows from the sequence of keys alone, so the same sequence
    // as last step takes last step's order, and last step's sorted keys, without sorting again.
    if (static_cast<int>(last_keys_.size()) != manifolds || !std::equal(last_keys_.begin(), last_keys_.end(), island_keys_.begin())) {
        last_keys_.assign(island_keys_.begin(), island_keys_.begin() + manifolds);
        sort_work_.resize(manifolds);
        for (int i = 0; i < manifolds; i++) sort_work_[i] = IslandPlace{island_keys_[static_cast<std::size_t>(i)], i};
        sort_work_.quickSort(ByIsland<IslandPlace>());
        sorted_from_.resize(static_cast<std::size_t>(manifolds));
        sorted_islands_.resize(manifolds);
        for (int i = 0; i < manifolds; i++) {
            sorted_from_[static_cast<std::size_t>(i)] = sort_work_[i].place;
            sorted_islands_[i] = sort_work_[i].island;
        }
    }
    island_manifold_list_.resize(manifolds);
    for (int i = 0; i < manifolds; i++) island_manifold_list_[i] = island_manifolds_[static_cast<std::size_t>(sorted_from_[static_cast<std::size_t>(i)])];

    int start_manifold = 0, end_manifold = 1;
    int end = 1;
    for (int start = 0; start < elements; start = end) {
        const int island = find.getElement(start).m_id;
        bool sleeping = true;
        for (end = start; end < elements && find.getElement(end).m_id == island; end++) {
            btCollisionObject* o = objects[find.getElement(end).m_sz];
            island_bodies_.push_back(o);
            if (o->isActive()) sleeping = false;
        }
        int island_manifolds = 0;
        btPersistentManifold** first = nullptr;
        if (start_manifold < manifolds && sorted_islands_[start_manifold] == island) {
            first = &island_manifold_list_[start_manifold];
            for (end_manifold = start_manifold + 1; end_manifold < manifolds && island == sorted_islands_[end_manifold]; end_manifold++) {
            }
            island_manifolds = end_manifold - start_manifold;
        }
        if (!sleeping) add_island(info, &island_bodies_[0], island_bodies_.size(), first, island_manifolds, island, constraints, constraint_count);
        if (island_manifolds) start_manifold = end_manifold;
        island_bodies_.resize(0);
    }
}

void LeanDynamicsWorld::add_island(const btContactSolverInfo& info, btCollisionObject** bodies, int body_count,
                                   btPersistentManifold** manifolds, int manifold_count, int island, btTypedConstraint** constraints,
                                   int constraint_count) {
    // The island's joints: from the first of its island in the sorted list, as many as it has.
    btTypedConstraint** first = nullptr;
    int joints = 0;
    int i = 0;
    for (; i < constraint_count; i++)
        if (island_of(constraints[i]) == island) {
            first = &constraints[i];
            break;
        }
    for (; i < constraint_count; i++)
        if (island_of(constraints[i]) == island) joints++;
    batch_bodies_.insert(batch_bodies_.end(), bodies, bodies + body_count);
    batch_manifolds_.insert(batch_manifolds_.end(), manifolds, manifolds + manifold_count);
    for (i = 0; i < joints; i++) batch_constraints_.push_back(first[i]);
    if ((batch_constraints_.size() + static_cast<int>(batch_manifolds_.size())) > info.m_minimumSolverBatchSize) solve_batch(info);
}

void LeanDynamicsWorld::solve_batch(const btContactSolverInfo& info) {
    m_constraintSolver->solveGroup(batch_bodies_.empty() ? nullptr : batch_bodies_.data(), static_cast<int>(batch_bodies_.size()),
                                   batch_manifolds_.empty() ? nullptr : batch_manifolds_.data(), static_cast<int>(batch_manifolds_.size()),
                                   batch_constraints_.size() ? &batch_constraints_[0] : nullptr, batch_constraints_.size(), info,
                                   getDebugDrawer(), m_dispatcher1);
    batch_bodies_.clear();
    batch_manifolds_.clear();
    batch_constraints_.resize(0);
}

}  // namespace velkstra::physics_detail
