// Two bodies of several parts against each other: car against car, against the trailer or the
// truck. Bullet's compound-compound algorithm walks the two bodies' trees of parts against each
// other, keeps the algorithm of each pair of parts in a hash, and works out a part's pose and box
// again for every pair it is in, twice a call. This one gives the same pairs of parts in the same
// order, with the same child algorithms, manifolds and points, and so the same step to the bit:
// - the same walk of the two trees, with a node of the second tree turned into the first body's
//   frame once a call instead of once for every node of the first it meets;
// - each part's pose and box once a call;
// - the pairs in a short list in the very order Bullet's hash keeps them (a new pair goes last, a
//   pair removed has the last moved into its place), since that order is the order their
//   manifolds are freed in, which orders the dispatcher's manifolds and so the solver's rows.
#include "engine/physics/fast_path/collision/compound_pair.hpp"
#include "engine/physics/fast_path/collision/soup_manifold.hpp"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAabbUtil2.h>

#include <xmmintrin.h>
#include <emmintrin.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace velkstra::physics_detail {

namespace {

// A part placed in the world for one call: its pose (which the part's wrapper refers to while its
// algorithm runs) and its box.
struct PlacedPart {
    btTransform pose;
    btVector3 low, high;
    std::uint64_t call = 0;  // the call it was placed for
};

// A node of the second body's tree met in one call's walk, with its box turned into the first
// body's frame once; an inner node's children are met side by side, from `first` on.
struct MetNode {
    explicit MetNode(const btDbvtNode* node) : node(node) {}
    const btDbvtNode* node;
    btVector3 low, high;
    int first = -1;
    bool turned = false;
};

struct ChildPair {
    int first, second;  // the parts, of the first body and of the second
    btCollisionAlgorithm* algorithm;
};

struct Body {
    const btCollisionObjectWrapper* wrap = nullptr;
    const btCompoundShape* shape = nullptr;
    std::vector<PlacedPart> parts;
};

// btTransform's product a * b, lane by lane: each lane the single-precision sum Bullet's scalar
// code makes for that component, in its order ((x term + y term) + z term), the fourth lanes
// zero as Bullet's three-component vectors leave them.
inline __m128 lanes(const btVector3& v) { return _mm_loadu_ps(&v[0]); }
inline __m128 xyz(__m128 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))); }
template <int Lane>
inline __m128 splat(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// Rows b0..b2 weighted by the first three lanes of w: ((b0 * w.x + b1 * w.y) + b2 * w.z).
inline __m128 weighted(__m128 b0, __m128 b1, __m128 b2, __m128 w) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, splat<0>(w)), _mm_mul_ps(b1, splat<1>(w))), _mm_mul_ps(b2, splat<2>(w)));
}

// Kept out of line: inlined, it crowds the tree walk around it.
[[gnu::noinline]] void multiply(const btTransform& a, const btTransform& b, btTransform& out) {
    const btMatrix3x3& ab = a.getBasis();
    const btMatrix3x3& bb = b.getBasis();
    const __m128 b0 = lanes(bb[0]), b1 = lanes(bb[1]), b2 = lanes(bb[2]);
    __m128 a0 = lanes(ab[0]), a1 = lanes(ab[1]), a2 = lanes(ab[2]);
    // Row i: b's rows weighted by a's row i (btMatrix3x3's tdotx, tdoty, tdotz).
    btMatrix3x3& basis = out.getBasis();
    _mm_storeu_ps(&basis[0][0], xyz(weighted(b0, b1, b2, a0)));
    _mm_storeu_ps(&basis[1][0], xyz(weighted(b0, b1, b2, a1)));
    _mm_storeu_ps(&basis[2][0], xyz(weighted(b0, b1, b2, a2)));
    // a(b's origin): its dot with each of a's rows (a's columns weighted by it), plus a's origin.
    __m128 a3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    const __m128 o = lanes(b.getOrigin());
    const __m128 turned = _mm_add_ps(_mm_add_ps(_mm_mul_ps(splat<0>(o), a0), _mm_mul_ps(splat<1>(o), a1)), _mm_mul_ps(splat<2>(o), a2));
    _mm_storeu_ps(&out.getOrigin()[0], xyz(_mm_add_ps(turned, lanes(a.getOrigin()))));
}

// btTransformAabb of a node's box with no margin, then widened by the query's reach, lane by
// lane: the transform's columns and their absolute values are worked out once for a call
// instead of once a node; each lane keeps Bullet's operations in Bullet's order.
struct NodeTurn {
    __m128 columns[3], absolute[3], origin, reach;
    NodeTurn() = default;
    NodeTurn(const btTransform& t, btScalar threshold) {
        const btMatrix3x3& b = t.getBasis();
        __m128 c0 = lanes(b[0]), c1 = lanes(b[1]), c2 = lanes(b[2]), c3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        const __m128 sign = _mm_set1_ps(-0.f);
        columns[0] = c0;
        columns[1] = c1;
        columns[2] = c2;
        absolute[0] = _mm_andnot_ps(sign, c0);
        absolute[1] = _mm_andnot_ps(sign, c1);
        absolute[2] = _mm_andnot_ps(sign, c2);
        origin = lanes(t.getOrigin());
        reach = _mm_set1_ps(threshold);
    }
    void apply(const btVector3& low, const btVector3& high, btVector3& out_low, btVector3& out_high) const {
        const __m128 l = lanes(low), h = lanes(high), half = _mm_set1_ps(btScalar(0.5));
        const __m128 extents = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(h, l), half), _mm_setzero_ps());
        const __m128 centre = _mm_mul_ps(_mm_add_ps(h, l), half);
        const __m128 moved = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(splat<0>(centre), columns[0]), _mm_mul_ps(splat<1>(centre), columns[1])),
                                                   _mm_mul_ps(splat<2>(centre), columns[2])),
                                        origin);
        const __m128 extent = _mm_add_ps(_mm_add_ps(_mm_mul_ps(splat<0>(extents), absolute[0]), _mm_mul_ps(splat<1>(extents), absolute[1])),
                                         _mm_mul_ps(splat<2>(extents), absolute[2]));
        _mm_storeu_ps(&out_low[0], _mm_sub_ps(_mm_sub_ps(moved, extent), reach));
        _mm_storeu_ps(&out_high[0], _mm_add_ps(_mm_add_ps(moved, extent), reach));
    }
};

const btCompoundShape& compound_of(const btCollisionObjectWrapper* wrap) {
    return *static_cast<const btCompoundShape*>(wrap->getCollisionShape());
}

class CompoundPairAlgorithm : public btCompoundCollisionAlgorithm {
public:
    CompoundPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, bool swapped)
        : btCompoundCollisionAlgorithm(ci, body0, body1, swapped),
          revision0_(compound_of(body0).getUpdateRevision()),
          revision1_(compound_of(body1).getUpdateRevision()),
          state_(std::make_unique<State>()) {}

    ~CompoundPairAlgorithm() override { drop_pairs(); }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        const btCompoundShape& shape0 = compound_of(body0);
        const btCompoundShape& shape1 = compound_of(body1);
        // A compound without its tree takes Bullet's plain compound walk, as Bullet's own does.
        if (!shape0.getDynamicAabbTree() || !shape1.getDynamicAabbTree()) {
            btCompoundCollisionAlgorithm::processCollision(body0, body1, info, result);
            return;
        }
        if (shape0.getUpdateRevision() != revision0_ || shape1.getUpdateRevision() != revision1_) {
            drop_pairs();
            revision0_ = shape0.getUpdateRevision();
            revision1_ = shape1.getUpdateRevision();
        }
        State& s = *state_;
        // The points kept from the last step follow their bodies first.
        for (const ChildPair& pair : s.pairs) {
            pair.algorithm->getAllContactManifolds(s.manifolds);
            for (int m = 0; m < s.manifolds.size(); ++m)
                if (s.manifolds[m]->getNumContacts()) {
                    result->setPersistentManifold(s.manifolds[m]);
                    refresh_manifold(*result);
                    result->setPersistentManifold(nullptr);
                }
            s.manifolds.resize(0);
        }

        ++s.call;
        s.threshold = result->m_closestPointDistanceThreshold;
        s.info = &info;
        s.result = result;
        for (auto [body, wrap] : {std::pair{&s.body0, body0}, std::pair{&s.body1, body1}}) {
            body->wrap = wrap;
            body->shape = &compound_of(wrap);
            body->parts.resize(static_cast<std::size_t>(body->shape->getNumChildShapes()));
        }
        multiply(body0->getWorldTransform().inverse(), body1->getWorldTransform(), s.second_in_first);
        s.turn = NodeTurn(s.second_in_first, s.threshold);
        walk();
        drop_pairs_apart();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override {
        return 0;
    }

    void getAllContactManifolds(btManifoldArray& out) override {
        for (const ChildPair& pair : state_->pairs) pair.algorithm->getAllContactManifolds(out);
    }

private:
    struct State {
        std::vector<ChildPair> pairs;  // in the order Bullet's hash keeps them
        std::vector<std::pair<int, int>> apart;
        std::vector<std::pair<const btDbvtNode*, int>> stack;  // a node of the first tree, one met of the second
        btManifoldArray manifolds;
        Body body0, body1;
        std::vector<MetNode> met;  // of the second tree, this call
        btTransform second_in_first;
        NodeTurn turn;
        std::uint64_t call = 0;
        btScalar threshold = 0;
        const btDispatcherInfo* info = nullptr;
        btManifoldResult* result = nullptr;
    };

    PlacedPart& place(Body& body, int part) {
        PlacedPart& placed = body.parts[static_cast<std::size_t>(part)];
        if (placed.call != state_->call) {
            multiply(body.wrap->getWorldTransform(), body.shape->getChildTransform(part), placed.pose);
            body.shape->getChildShape(part)->getAabb(placed.pose, placed.low, placed.high);
            placed.call = state_->call;
        }
        return placed;
    }

    // The box of met node `at`, turned as Bullet turns it for every test.
    const MetNode& turned(int at) {
        State& s = *state_;
        MetNode& met = s.met[static_cast<std::size_t>(at)];
        if (!met.turned) {
            s.turn.apply(met.node->volume.Mins(), met.node->volume.Maxs(), met.low, met.high);
            met.turned = true;
        }
        return met;
    }

    // Where the children of met inner node `at` are met.
    int children_of(int at) {
        State& s = *state_;
        if (s.met[static_cast<std::size_t>(at)].first < 0) {
            const btDbvtNode* node = s.met[static_cast<std::size_t>(at)].node;
            const int first = static_cast<int>(s.met.size());
            s.met.emplace_back(node->childs[0]);
            s.met.emplace_back(node->childs[1]);
            s.met[static_cast<std::size_t>(at)].first = first;
        }
        return s.met[static_cast<std::size_t>(at)].first;
    }

    // Bullet's walk of the two trees: node pairs off a stack, the first tree's node box against
    // the second's turned into the first body's frame; pairs of leaves meet. The trees are read
    // as they are now: a part moved within its body moves its leaf without a new revision.
    void walk() {
        State& s = *state_;
        const btDbvtNode* root0 = s.body0.shape->getDynamicAabbTree()->m_root;
        const btDbvtNode* root1 = s.body1.shape->getDynamicAabbTree()->m_root;
        if (!root0 || !root1) return;
        s.met.clear();
        s.met.emplace_back(root1);
        s.stack.clear();
        s.stack.emplace_back(root0, 0);
        while (!s.stack.empty()) {
            const auto [a, b] = s.stack.back();
            s.stack.pop_back();
            const MetNode& tb = turned(b);
            // Bullet's test of the two boxes, the three axes at once: apart where a's low lies
            // above b's high or a's high below b's low.
            const __m128 apart = _mm_or_ps(_mm_cmpgt_ps(lanes(a->volume.Mins()), lanes(tb.high)),
                                           _mm_cmplt_ps(lanes(a->volume.Maxs()), lanes(tb.low)));
            if (_mm_movemask_ps(apart) & 7) continue;
            const btDbvtNode* nb = tb.node;
            if (a->isinternal()) {
                if (nb->isinternal()) {
                    const int c = children_of(b);
                    s.stack.emplace_back(a->childs[0], c);
                    s.stack.emplace_back(a->childs[1], c);
                    s.stack.emplace_back(a->childs[0], c + 1);
                    s.stack.emplace_back(a->childs[1], c + 1);
                } else {
                    s.stack.emplace_back(a->childs[0], b);
                    s.stack.emplace_back(a->childs[1], b);
                }
            } else if (nb->isinternal()) {
                const int c = children_of(b);
                s.stack.emplace_back(a, c);
                s.stack.emplace_back(a, c + 1);
            } else {
                meet(a->dataAsInt, nb->dataAsInt);
            }
        }
    }

    // Two parts whose tree leaves met: Bullet's box test and call for them.
    void meet(int part0, int part1) {
        State& s = *state_;
        const PlacedPart& placed0 = place(s.body0, part0);
        const PlacedPart& placed1 = place(s.body1, part1);
        const btCollisionShape* child0 = s.body0.shape->getChildShape(part0);
        const btCollisionShape* child1 = s.body1.shape->getChildShape(part1);
        const btVector3 reach(s.threshold, s.threshold, s.threshold);
        if (gCompoundCompoundChildShapePairCallback && !gCompoundCompoundChildShapePairCallback(child0, child1)) return;
        if (!TestAabbAgainstAabb2(placed0.low - reach, placed0.high + reach, placed1.low, placed1.high)) return;

        const btCollisionObjectWrapper* body0 = s.body0.wrap;
        const btCollisionObjectWrapper* body1 = s.body1.wrap;
        btCollisionObjectWrapper wrap0(body0, child0, body0->getCollisionObject(), placed0.pose, -1, part0);
        btCollisionObjectWrapper wrap1(body1, child1, body1->getCollisionObject(), placed1.pose, -1, part1);
        // A closest-point query makes its algorithm for this call alone.
        const bool once = s.threshold > 0;
        btCollisionAlgorithm* algorithm = nullptr;
        if (once) {
            algorithm = m_dispatcher->findAlgorithm(&wrap0, &wrap1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
        } else if (const ChildPair* kept = find(part0, part1)) {
            algorithm = kept->algorithm;
        } else {
            algorithm = m_dispatcher->findAlgorithm(&wrap0, &wrap1, m_sharedManifold, BT_CONTACT_POINT_ALGORITHMS);
            s.pairs.push_back({part0, part1, algorithm});
        }
        btManifoldResult& result = *s.result;
        const btCollisionObjectWrapper* kept0 = result.getBody0Wrap();
        const btCollisionObjectWrapper* kept1 = result.getBody1Wrap();
        result.setBody0Wrap(&wrap0);
        result.setBody1Wrap(&wrap1);
        result.setShapeIdentifiersA(-1, part0);
        result.setShapeIdentifiersB(-1, part1);
        algorithm->processCollision(&wrap0, &wrap1, *s.info, &result);
        result.setBody0Wrap(kept0);
        result.setBody1Wrap(kept1);
        if (once) {
            algorithm->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(algorithm);
        }
    }

    const ChildPair* find(int part0, int part1) const {
        for (const ChildPair& pair : state_->pairs)
            if (pair.first == part0 && pair.second == part1) return &pair;
        return nullptr;
    }

    // After the walk, the algorithms of pairs whose boxes no longer meet go, in the list's order;
    // then their places are given up one after another as Bullet's hash gives them up.
    void drop_pairs_apart() {
        State& s = *state_;
        const btVector3 reach(s.threshold, s.threshold, s.threshold);
        s.apart.clear();
        for (const ChildPair& pair : s.pairs) {
            const PlacedPart& placed0 = place(s.body0, pair.first);
            const PlacedPart& placed1 = place(s.body1, pair.second);
            if (TestAabbAgainstAabb2(placed0.low - reach, placed0.high + reach, placed1.low - reach, placed1.high + reach))
                continue;
            pair.algorithm->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(pair.algorithm);
            s.apart.emplace_back(pair.first, pair.second);
        }
        for (const auto& [part0, part1] : s.apart) {
            std::size_t at = 0;
            while (s.pairs[at].first != part0 || s.pairs[at].second != part1) ++at;
            s.pairs[at] = s.pairs.back();
            s.pairs.pop_back();
        }
    }

    void drop_pairs() {
        for (const ChildPair& pair : state_->pairs) {
            pair.algorithm->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(pair.algorithm);
        }
        state_->pairs.clear();
    }

    int revision0_, revision1_;
    // Apart, so that the dispatcher's pool of algorithms, whose every slot is as big as its
    // biggest algorithm, does not grow by it.
    std::unique_ptr<State> state_;
};

}  // namespace

struct CompoundPairs::Func : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CompoundPairAlgorithm));
        return new (memory) CompoundPairAlgorithm(ci, body0, body1, false);
    }
};

CompoundPairs::CompoundPairs() : func_(std::make_unique<Func>()) {}
CompoundPairs::~CompoundPairs() = default;

void CompoundPairs::install(btCollisionDispatcher& dispatcher) {
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, func_.get());
}

btCollisionAlgorithmCreateFunc* CompoundPairs::create_func() { return func_.get(); }

int CompoundPairs::algorithm_size() { return static_cast<int>(sizeof(CompoundPairAlgorithm)); }

}  // namespace velkstra::physics_detail
