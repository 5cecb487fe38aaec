// Child pairs of two compounds (car against car, car against the trailer) reach Bullet's
// closest-point search whenever their bounding boxes in the world overlap, which for turned parts
// is often far from touching. While such a pair's manifold is empty, a search that finds the parts
// farther apart than the manifold keeps points would leave everything as it was; so where the
// parts are shown to lie that far apart, the search is skipped:
// - by their turned bounding boxes (parts_clearly_apart);
// - by the axis that parted them at the search before (apart_along), which a pair drifting by
//   keeps for many steps, and where that no longer does, by the same axis turned with the first
//   part since (a part turning by its neighbour keeps its side facing it);
// - by Bullet's own search, run as Bullet's algorithm runs it: its points go to the manifold
//   as the algorithm would give them, and where it finds none, its last axis is kept for the next
//   step.
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <memory>

#include <xmmintrin.h>

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/fast_path/collision/apart_convex.hpp"
#include "engine/physics/fast_path/collision/convex_distance.hpp"
#include "engine/physics/fast_path/collision/soup_manifold.hpp"

namespace velkstra::physics_detail {

namespace {

// Keeps the tests clear of the search's own rounding.
constexpr btScalar SLACK = 0.005f;

// Whether Bullet's algorithm answers this pair by its closest-point search alone (rather than by
// its capsule formulas or its polyhedral clipping) and adds no perturbed points.
bool searched_alone(const btConvexShape& a, const btConvexShape& b, int perturbations) {
    if (perturbations != 0) return false;
    const int ta = a.getShapeType(), tb = b.getShapeType();
    if (ta == CAPSULE_SHAPE_PROXYTYPE && (tb == CAPSULE_SHAPE_PROXYTYPE || tb == SPHERE_SHAPE_PROXYTYPE)) return false;
    if (ta == SPHERE_SHAPE_PROXYTYPE && tb == CAPSULE_SHAPE_PROXYTYPE) return false;
    if (a.isPolyhedral() && b.isPolyhedral() &&
        (static_cast<const btPolyhedralConvexShape&>(a).getConvexPolyhedron() ||
         static_cast<const btPolyhedralConvexShape&>(b).getConvexPolyhedron()))
        return false;
    return true;
}

// The points Bullet's search hands to its result, in order, to be handed on to the pair's own
// result as the search would have: nothing else happens between them.
struct SearchPoints : btDiscreteCollisionDetectorInterface::Result {
    struct Point {
        btVector3 normal, at;
        btScalar depth;
    };
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3& normal, const btVector3& at, btScalar depth) override {
        if (count < MOST) points[count] = {normal, at, depth};
        ++count;
    }
    static constexpr int MOST = 4;
    Point points[MOST];
    int count = 0;
};

class ApartConvexAlgorithm : public btConvexConvexAlgorithm {
public:
    ApartConvexAlgorithm(btPersistentManifold* shared, const btCollisionAlgorithmConstructionInfo& ci,
                         const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                         btConvexPenetrationDepthSolver* depth, int perturbations, int perturbation_threshold, bool own_search)
        : btConvexConvexAlgorithm(shared, ci, a, b, depth, perturbations, perturbation_threshold),
          depth_(depth),
          own_search_(own_search),
          perturbations_(perturbations),
          owns_manifold_(shared == nullptr) {}

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo& info,
                          btManifoldResult* out) override {
        const btPersistentManifold* kept = getManifold();
        if (!kept) {
            btConvexConvexAlgorithm::processCollision(a, b, info, out);
            return;
        }
        const auto& sa = static_cast<const btConvexShape&>(*a->getCollisionShape());
        const auto& sb = static_cast<const btConvexShape&>(*b->getCollisionShape());
        // Parts touching: nothing to skip, but the search is the same as for parts apart.
        if (kept->getNumContacts() != 0) {
            if (own_search_ && searched_alone(sa, sb, perturbations_))
                search(a, b, info, out, const_cast<btPersistentManifold*>(kept));
            else
                btConvexConvexAlgorithm::processCollision(a, b, info, out);
            return;
        }
        const btTransform& ta = a->getWorldTransform();
        const btTransform& tb = b->getWorldTransform();
        const btScalar reach = kept->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold;
        if (parts_clearly_apart(own_box(sa, box_a_), ta, own_box(sb, box_b_), tb, reach)) {
            out->setPersistentManifold(const_cast<btPersistentManifold*>(kept));
            return;
        }
        if (!searched_alone(sa, sb, perturbations_)) {
            btConvexConvexAlgorithm::processCollision(a, b, info, out);
            return;
        }
        if (axis_known_) {
            bool apart = apart_along(sa, ta, sb, tb, axis_, reach);
            if (!apart) {
                const btVector3 turned = ta.getBasis() * axis_in_a_;
                apart = apart_along(sa, ta, sb, tb, turned, reach);
                if (apart) axis_ = turned;  // the axis that parts them now
            }
            if (apart) {
                out->setPersistentManifold(const_cast<btPersistentManifold*>(kept));
                return;
            }
        }
        search(a, b, info, out, const_cast<btPersistentManifold*>(kept));
    }

private:
    // A part's box in its own frame, worked out once for the shape: a part's shape never changes
    // in place (a change rebuilds its body, or hands the pair another shape).
    struct OwnBox {
        const btCollisionShape* shape = nullptr;
        btVector3 low, high;
    };
    static const OwnBox& own_box(const btCollisionShape& shape, OwnBox& box) {
        if (box.shape != &shape) {
            shape.getAabb(btTransform::getIdentity(), box.low, box.high);  // margins included
            box.shape = &shape;
        }
        return box;
    }
    static bool parts_clearly_apart(const OwnBox& a, const btTransform& ta, const OwnBox& b, const btTransform& tb, btScalar reach) {
        return boxes_clearly_apart(a.low, a.high, ta, b.low, b.high, tb, reach);
    }
    OwnBox box_a_, box_b_;

    // What Bullet's algorithm does with a pair its closest-point search alone answers: the search
    // with the same input, its points to the manifold, and the manifold refreshed if it is the
    // pair's own.
    void search(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo& info,
                btManifoldResult* out, btPersistentManifold* kept) {
        const auto& sa = static_cast<const btConvexShape&>(*a->getCollisionShape());
        const auto& sb = static_cast<const btConvexShape&>(*b->getCollisionShape());
        out->setPersistentManifold(kept);
        const btScalar reach =
            sa.getMargin() + sb.getMargin() + kept->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold;
        // Ours first: it answers where the parts' cores lie apart.
        ConvexCore ca, cb;
        CoreDistance near;
        const CoreVerdict verdict = own_search_ && describe_core(sa, a->getWorldTransform(), ca) && describe_core(sb, b->getWorldTransform(), cb)
                                        ? core_distance(ca, cb, reach, near)
                                        : CoreVerdict::Unsure;
        if (verdict != CoreVerdict::Unsure) {
            // The point as the result's addContactPoint adds it, without the call through its table.
            if (verdict == CoreVerdict::Touching) SoupManifoldPoints(*out, near.normal).add(near.on_b, near.distance);
            if (owns_manifold_) refresh_manifold(*out);
            if (kept->getNumContacts() == 0) keep_axis(near.axis, a->getWorldTransform());
            return;
        }
        btVoronoiSimplexSolver simplex;
        btGjkPairDetector search(&sa, &sb, &simplex, depth_);
        search.setMinkowskiA(&sa);
        search.setMinkowskiB(&sb);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_maximumDistanceSquared = reach * reach;
        input.m_transformA = a->getWorldTransform();
        input.m_transformB = b->getWorldTransform();
        SearchPoints found;
        search.getClosestPoints(input, found, info.m_debugDraw);
        if (found.count > SearchPoints::MOST) {  // more than kept here: Bullet's own call instead
            btConvexConvexAlgorithm::processCollision(a, b, info, out);
            return;
        }
        for (int i = 0; i < found.count; ++i) out->addContactPoint(found.points[i].normal, found.points[i].at, found.points[i].depth);
        if (owns_manifold_) refresh_manifold(*out);
        // No point kept: the axis the search stopped on parts the two.
        if (kept->getNumContacts() == 0) keep_axis(search.getCachedSeparatingAxis(), a->getWorldTransform());
    }

    // The axis a search parted the two on, in the world and in the first part's frame.
    void keep_axis(const btVector3& axis, const btTransform& ta) {
        axis_ = axis;
        axis_in_a_ = axis * ta.getBasis();
        axis_known_ = true;
    }

    btConvexPenetrationDepthSolver* depth_;
    bool own_search_;  // whether our closest-point search answers first
    int perturbations_;
    bool owns_manifold_;  // as Bullet's algorithm decides: the manifold is its own unless given one
    btVector3 axis_{0, 0, 0};
    btVector3 axis_in_a_{0, 0, 0};
    bool axis_known_ = false;
};

struct ApartConvexCreateFunc : public btConvexConvexAlgorithm::CreateFunc {
    using btConvexConvexAlgorithm::CreateFunc::CreateFunc;
    bool own_search = true;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ApartConvexAlgorithm));
        return new (memory) ApartConvexAlgorithm(ci.m_manifold, ci, a, b, m_pdSolver, m_numPerturbationIterations,
                                                 m_minimumPointsPerturbationThreshold, own_search);
    }
};

}  // namespace

int ApartConvexPairs::algorithm_size() { return static_cast<int>(sizeof(ApartConvexAlgorithm)); }

bool parts_clearly_apart(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b, const btTransform& tb,
                         btScalar reach) {
    btVector3 a_low, a_high, b_low, b_high;
    a.getAabb(btTransform::getIdentity(), a_low, a_high);  // margins included
    b.getAabb(btTransform::getIdentity(), b_low, b_high);
    return boxes_clearly_apart(a_low, a_high, ta, b_low, b_high, tb, reach);
}

bool boxes_clearly_apart(const btVector3& a_low, const btVector3& a_high, const btTransform& ta, const btVector3& b_low,
                         const btVector3& b_high, const btTransform& tb, btScalar reach) {
    // Four floats at a time, the fourth lanes left out of every test. (A proof, not Bullet's
    // arithmetic: its rounding differs from the scalar form's by far less than the slack.)
    const auto load = [](const btVector3& v) { return _mm_loadu_ps(&v[0]); };
    const auto splat = [](__m128 v, int lane) {
        switch (lane) {
            case 0: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
            case 1: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
            default: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        }
    };
    // rows[0] * v.x + rows[1] * v.y + rows[2] * v.z: v turned by the transpose of the rows' matrix.
    const auto by_rows = [&](const __m128* rows, __m128 v) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(rows[0], splat(v, 0)), _mm_mul_ps(rows[1], splat(v, 1))), _mm_mul_ps(rows[2], splat(v, 2)));
    };
    const __m128 half_one = _mm_set1_ps(btScalar(0.5)), sign = _mm_set1_ps(-0.f);
    const __m128 a_half = _mm_mul_ps(_mm_sub_ps(load(a_high), load(a_low)), half_one);
    const __m128 b_half = _mm_mul_ps(_mm_sub_ps(load(b_high), load(b_low)), half_one);
    const __m128 ra[3] = {load(ta.getBasis()[0]), load(ta.getBasis()[1]), load(ta.getBasis()[2])};
    const __m128 rb[3] = {load(tb.getBasis()[0]), load(tb.getBasis()[1]), load(tb.getBasis()[2])};
    __m128 ca[3] = {ra[0], ra[1], ra[2]}, cb[3] = {rb[0], rb[1], rb[2]};  // to be the bases' columns
    __m128 pad = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(ca[0], ca[1], ca[2], pad);
    pad = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(cb[0], cb[1], cb[2], pad);
    // The boxes' middles in the world, and the step from a's to b's.
    const __m128 a_mid = _mm_add_ps(by_rows(ca, _mm_mul_ps(_mm_add_ps(load(a_low), load(a_high)), half_one)), load(ta.getOrigin()));
    const __m128 b_mid = _mm_add_ps(by_rows(cb, _mm_mul_ps(_mm_add_ps(load(b_low), load(b_high)), half_one)), load(tb.getOrigin()));
    const __m128 between = _mm_sub_ps(b_mid, a_mid);
    const __m128 limit = _mm_set1_ps(reach + SLACK);
    // In a's frame: the gap along each of a's face axes between the two boxes' shadows; b's axes
    // in a's frame are b's basis columns turned by a's transpose.
    __m128 b_shadow = _mm_setzero_ps();
    for (int j = 0; j < 3; ++j) b_shadow = _mm_add_ps(b_shadow, _mm_mul_ps(_mm_andnot_ps(sign, by_rows(ra, cb[j])), splat(b_half, j)));
    const __m128 gap_a = _mm_sub_ps(_mm_sub_ps(_mm_andnot_ps(sign, by_rows(ra, between)), a_half), b_shadow);
    if (_mm_movemask_ps(_mm_cmpgt_ps(gap_a, limit)) & 7) return true;
    // In b's frame, the same along b's face axes.
    __m128 a_shadow = _mm_setzero_ps();
    for (int i = 0; i < 3; ++i) a_shadow = _mm_add_ps(a_shadow, _mm_mul_ps(_mm_andnot_ps(sign, by_rows(rb, ca[i])), splat(a_half, i)));
    const __m128 gap_b = _mm_sub_ps(_mm_sub_ps(_mm_andnot_ps(sign, by_rows(rb, between)), b_half), a_shadow);
    return (_mm_movemask_ps(_mm_cmpgt_ps(gap_b, limit)) & 7) != 0;
}

bool apart_along(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb, const btVector3& axis,
                 btScalar reach) {
    const btScalar length2 = axis.length2();
    if (!(length2 > SIMD_EPSILON)) return false;
    // The search's own view of the parts: their cores (supports without margin) grown by their margins.
    const btVector3 a_low = ta(a.localGetSupportVertexWithoutMarginNonVirtual((-axis) * ta.getBasis()));
    const btVector3 b_high = tb(b.localGetSupportVertexWithoutMarginNonVirtual(axis * tb.getBasis()));
    const btScalar gap = axis.dot(a_low - b_high) / btSqrt(length2) - a.getMargin() - b.getMargin();
    return gap > reach + SLACK;
}

ApartConvexPairs::ApartConvexPairs() = default;
ApartConvexPairs::~ApartConvexPairs() = default;

void ApartConvexPairs::set_own_search(bool on) {
    if (auto* func = dynamic_cast<ApartConvexCreateFunc*>(func_.get())) func->own_search = on;
}

void ApartConvexPairs::install(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config) {
    // The same search as Bullet's own convex pairs, with its depth solver and settings; the pairs
    // Bullet answers otherwise (box against box, spheres) keep their own test.
    auto* own = dynamic_cast<btConvexConvexAlgorithm::CreateFunc*>(
        config.getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE));
    if (!own) return;
    auto func = std::make_unique<ApartConvexCreateFunc>(own->m_pdSolver);
    func->m_numPerturbationIterations = own->m_numPerturbationIterations;
    func->m_minimumPointsPerturbationThreshold = own->m_minimumPointsPerturbationThreshold;
    func_ = std::move(func);
    const int kinds[] = {BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, CUSTOM_POLYHEDRAL_SHAPE_TYPE,
                         CAPSULE_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE};
    for (const int x : kinds)
        for (const int y : kinds)
            if (!(x == BOX_SHAPE_PROXYTYPE && y == BOX_SHAPE_PROXYTYPE) &&
                dynamic_cast<btConvexConvexAlgorithm::CreateFunc*>(config.getCollisionAlgorithmCreateFunc(x, y)))
                dispatcher.registerCollisionCreateFunc(x, y, func_.get());
}

}  // namespace velkstra::physics_detail
