// The leaves of a still soup's tree near one convex collider, kept between steps. Exact by
// construction: the query box quantised as Bullet quantises it (clamped, low rounded down, high
// up) is inside the quantised gathering box, so every leaf Bullet's walk would reach was gathered;
// and a gathered leaf meeting the query has every node above it meeting the query too (each node on
// the way holds the next, checked when gathering), so Bullet's walk would reach it. The tree's order
// is kept, and the corners are read as Bullet reads them.
#include "engine/physics/fast_path/collision/soup_leaf_cache.hpp"
#include "engine/physics/detail/soup_triangle.hpp"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkstra::physics_detail {
namespace {

// How far the gathering box reaches: ahead along the part's travel of the last step, this many
// steps of it (at most the second figure, along each axis), and around it a margin for a turn,
// a bump or a change of pace (the third, plus a share of the step). In the soup's units, metres
// here: a car's part crosses a few of the ground's triangles in that many steps.
constexpr btScalar LOOKAHEAD_STEPS = 16;
constexpr btScalar MOST_AHEAD = btScalar(6.0);
constexpr btScalar AROUND = btScalar(0.01);
constexpr btScalar AROUND_PER_STEP = btScalar(0.25);
// After a box with more leaves than a pair may keep, this many queries go to Bullet's walk before
// the cache tries again.
constexpr int DEFER_QUERIES = 30;
// A part of a body that takes its leaves from the body's region, where a refill costs less than
// a walk of the tree, looks less far ahead (and keeps fewer leaves to test at every query).
constexpr btScalar LOOKAHEAD_STEPS_IN_REGION = 10;
constexpr btScalar MOST_AHEAD_IN_REGION = btScalar(3.5);
// How far a body's region reaches around the body and the box a part asks it for: ahead along
// that part's travel of the last step this many steps of it (at most the second figure along
// each axis), and around it all the third. Its parts then take most of their new leaves from it,
// and it walks the tree once for many of their refills.
constexpr btScalar REGION_STEPS = 16;
constexpr btScalar REGION_MOST_AHEAD = btScalar(6.0);
constexpr btScalar REGION_AROUND = btScalar(0.3);
// After a region found more leaves than it may keep, this many of its parts' refills walk the
// tree themselves before it tries again.
constexpr int REGION_DEFER = 60;


// Deeper than this, a tree is not one Bullet built over a mesh of ours.
constexpr int MOST_DEPTH = 96;

// A node above the one a walk is at, and where its subtree ends.
struct Above {
    int end;
    const btQuantizedBvhNode* node;
};

bool holds(const btQuantizedBvhNode& outer, const btQuantizedBvhNode& inner) {
    // All six at once: asked of nearly every node a gathering visits, and nearly always true.
    const unsigned short* o_low = outer.m_quantizedAabbMin;
    const unsigned short* o_high = outer.m_quantizedAabbMax;
    const unsigned short* i_low = inner.m_quantizedAabbMin;
    const unsigned short* i_high = inner.m_quantizedAabbMax;
    return ((o_low[0] <= i_low[0]) & (o_low[1] <= i_low[1]) & (o_low[2] <= i_low[2]) & (o_high[0] >= i_high[0]) &
            (o_high[1] >= i_high[1]) & (o_high[2] >= i_high[2])) != 0;
}


// Bullet's test of two quantised boxes.
bool meets(const unsigned short* a_low, const unsigned short* a_high, const unsigned short* b_low,
           const unsigned short* b_high) {
    return a_low[0] <= b_high[0] && a_high[0] >= b_low[0] && a_low[2] <= b_high[2] && a_high[2] >= b_low[2] &&
           a_low[1] <= b_high[1] && a_high[1] >= b_low[1];
}

// Whether the quantised box [outer_low, outer_high] holds [low, high].
bool holds_box(const unsigned short* outer_low, const unsigned short* outer_high, const unsigned short* low,
               const unsigned short* high) {
    return outer_low[0] <= low[0] && outer_low[1] <= low[1] && outer_low[2] <= low[2] && outer_high[0] >= high[0] &&
           outer_high[1] >= high[1] && outer_high[2] >= high[2];
}

// Where the root's subtree ends (the number of nodes in use: the array may hold spare ones), or
// 0 for a tree no walk is to trust.
int tree_end(const QuantizedNodeArray& nodes) {
    if (nodes.size() == 0) return 0;
    const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    return end < 1 || end > nodes.size() ? 0 : end;
}

enum class Walked { Kept, Full, Distrusted };

// The leaves whose quantised boxes meet [box_low, box_high], in the tree's order, into `out`
// (at most `most`), each face taken over from `earlier` (in the tree's order too) where it holds
// the leaf, else read and described. Distrusted: a node on the way does not hold the next, or a
// triangle cannot be read, and no walk but Bullet's is to answer for the tree.
Walked walk_tree(const QuantizedNodeArray& nodes, int end, const unsigned short* box_low, const unsigned short* box_high,
                 std::size_t most, const std::vector<SoupKeptLeaf>& earlier, SoupTriangleReader& reader,
                 std::vector<SoupKeptLeaf>& out) {
    out.clear();
    // Bullet's stackless walk keeps no such list: it reaches a leaf only through nodes meeting
    // the box, which a leaf meeting a smaller box must then meet too, where each node on the way
    // holds the next.
    Above above[MOST_DEPTH];
    int depth = 0;
    std::size_t before = 0;  // the first earlier leaf not behind the walk
    int i = 0;
    while (i < end) {
        while (depth > 0 && above[depth - 1].end <= i) --depth;
        const btQuantizedBvhNode& node = nodes[i];
        const unsigned short* node_low = node.m_quantizedAabbMin;
        const unsigned short* node_high = node.m_quantizedAabbMax;
        const bool met = meets(box_low, box_high, node_low, node_high);
        if (node.isLeafNode()) {
            if (met) {
                if (depth > 0 && !holds(*above[depth - 1].node, node)) return Walked::Distrusted;
                if (out.size() == most) return Walked::Full;
                // Grown by hand so that it never holds room for more than its owner may keep.
                if (out.size() == out.capacity())
                    out.reserve(std::min(std::max<std::size_t>(16, out.capacity() * 2), most));
                SoupKeptLeaf& leaf = out.emplace_back();
                std::copy(node_low, node_low + 3, leaf.low);
                std::copy(node_high, node_high + 3, leaf.high);
                leaf.part = node.getPartId();
                leaf.index = node.getTriangleIndex();
                leaf.node = i;
                while (before < earlier.size() && earlier[before].node < i) ++before;
                if (before < earlier.size() && earlier[before].node == i) {
                    leaf.face = earlier[before].face;
                } else {
                    // A triangle the mesh cannot give is left to Bullet's walk, as a bad tree is.
                    if (!reader.read(leaf.part, leaf.index, leaf.face.corner)) return Walked::Distrusted;
                    describe_soup_face(leaf.face);
                }
            }
            ++i;
            continue;
        }
        const int escape = node.getEscapeIndex();
        if (escape < 1 || i + escape > end || depth == MOST_DEPTH) return Walked::Distrusted;
        if (!met) {
            i += escape;
            continue;
        }
        if (depth > 0 && !holds(*above[depth - 1].node, node)) return Walked::Distrusted;
        above[depth++] = {i + escape, &node};
        ++i;
    }
    return Walked::Kept;
}

// The leaves of `from` (a gathering under a box holding [box_low, box_high]) whose quantised
// boxes meet it, in their order, into `out`; false where there are more than `most`. Each was
// reached through nodes holding it, so the tree's walk for the smaller box reaches it too.
bool take_leaves(const std::vector<SoupKeptLeaf>& from, const unsigned short* box_low, const unsigned short* box_high,
                 std::size_t most, std::vector<SoupKeptLeaf>& out) {
    out.clear();
    for (const SoupKeptLeaf& leaf : from) {
        if (!meets(box_low, box_high, leaf.low, leaf.high)) continue;
        if (out.size() == most) return false;
        if (out.size() == out.capacity()) out.reserve(std::min(std::max<std::size_t>(16, out.capacity() * 2), most));
        out.push_back(leaf);
    }
    return true;
}

}  // namespace

void SoupLeafRegion::clear() {
    std::vector<SoupKeptLeaf>().swap(leaves_);
    std::vector<SoupKeptLeaf>().swap(earlier_);
    soup_ = nullptr;
    tree_ = nullptr;
    valid_ = false;
    distrusted_ = false;
    deferred_ = 0;
}

const std::vector<SoupKeptLeaf>* SoupLeafRegion::holding(const btBvhTriangleMeshShape& soup, btOptimizedBvh& tree,
                                                         const unsigned short* box_low, const unsigned short* box_high,
                                                         const btVector3& reach_low, const btVector3& reach_high,
                                                         const btVector3& step) {
    if (&soup != soup_ || &tree != tree_) {
        clear();
        soup_ = &soup;
        tree_ = &tree;
    }
    if (distrusted_) return nullptr;
    if (valid_ && holds_box(box_low_, box_high_, box_low, box_high)) return &leaves_;
    if (deferred_ > 0) {
        --deferred_;
        return nullptr;
    }
    const QuantizedNodeArray& nodes = tree.getQuantizedNodeArray();
    const int end = tree_end(nodes);
    if (end == 0) {
        distrusted_ = true;
        return nullptr;
    }
    // Around the part's box and the whole body, where the part's pair is told it.
    btVector3 low = reach_low, high = reach_high;
    if (body_ && !body_known_) {
        body_->getCollisionShape()->getAabb(body_->getWorldTransform(), body_low_, body_high_);
        body_known_ = true;
    }
    if (body_) {
        low.setMin(body_low_);
        high.setMax(body_high_);
    }
    SoupTriangleReader reader(*soup.getMeshInterface());
    earlier_.swap(leaves_);
    valid_ = false;
    // A box too full looking that far ahead may still fit looking no further than around it.
    for (const btScalar steps : {REGION_STEPS, btScalar(0)}) {
        ++walks_;
        btVector3 ahead = step * steps;
        ahead.setMax(btVector3(-REGION_MOST_AHEAD, -REGION_MOST_AHEAD, -REGION_MOST_AHEAD));
        ahead.setMin(btVector3(REGION_MOST_AHEAD, REGION_MOST_AHEAD, REGION_MOST_AHEAD));
        const btVector3 around(REGION_AROUND, REGION_AROUND, REGION_AROUND);
        btVector3 gather_low = low - around, gather_high = high + around;
        gather_low += btVector3(std::min(ahead.x(), btScalar(0)), std::min(ahead.y(), btScalar(0)),
                                std::min(ahead.z(), btScalar(0)));
        gather_high += btVector3(std::max(ahead.x(), btScalar(0)), std::max(ahead.y(), btScalar(0)),
                                 std::max(ahead.z(), btScalar(0)));
        tree.quantizeWithClamp(box_low_, gather_low, 0);
        tree.quantizeWithClamp(box_high_, gather_high, 1);
        const Walked walked = walk_tree(nodes, end, box_low_, box_high_, MOST_LEAVES, earlier_, reader, leaves_);
        if (walked == Walked::Kept) {
            valid_ = true;
            earlier_.clear();
            return &leaves_;
        }
        if (walked == Walked::Distrusted) {
            clear();
            soup_ = &soup;
            tree_ = &tree;
            distrusted_ = true;
            return nullptr;
        }
    }
    leaves_.clear();
    earlier_.clear();
    deferred_ = REGION_DEFER;
    return nullptr;
}

void SoupLeafCache::clear() {
    std::vector<Leaf>().swap(leaves_);
    std::vector<Leaf>().swap(earlier_);
    soup_ = nullptr;
    tree_ = nullptr;
    seen_ = false;
    valid_ = false;
    distrusted_ = false;
    deferred_ = 0;
    step_ = btVector3(0, 0, 0);
}

void SoupLeafCache::process_faces(const btBvhTriangleMeshShape& soup, SoupFaceCallback& callback, const btVector3& low,
                                  const btVector3& high, SoupLeafRegion* region) {
    btOptimizedBvh* tree = const_cast<btBvhTriangleMeshShape&>(soup).getOptimizedBvh();
    if (!tree || !tree->isQuantized() || !soup_box_finite(low, high)) {
        soup.processAllTriangles(&callback, low, high);
        return;
    }
    // The owner's pair holds its soup for as long as the cache lives; a soup swapped in under it
    // all the same starts afresh.
    if (&soup != soup_ || tree != tree_) {
        clear();
        soup_ = &soup;
        tree_ = tree;
    }
    const btVector3 centre = (low + high) * btScalar(0.5);
    step_ = seen_ ? centre - last_centre_ : btVector3(0, 0, 0);
    last_centre_ = centre;
    // A pair's first query, which may be its only one (a world's first step, a brush in
    // passing), and which tells nothing of where the part is heading: Bullet's walk.
    const bool first = !seen_;
    seen_ = true;
    if (first || distrusted_ || deferred_ > 0) {
        deferred_ = std::max(deferred_ - 1, 0);
        soup.processAllTriangles(&callback, low, high);
        return;
    }
    const bool inside = low.x() >= reach_low_.x() && low.y() >= reach_low_.y() && low.z() >= reach_low_.z() &&
                        high.x() <= reach_high_.x() && high.y() <= reach_high_.y() && high.z() <= reach_high_.z();
    if (!valid_ || !inside) {
        valid_ = refill(soup, *tree, low, high, region);
        if (!valid_) {
            std::vector<Leaf>().swap(leaves_);
            std::vector<Leaf>().swap(earlier_);
            if (!distrusted_) deferred_ = DEFER_QUERIES;
            soup.processAllTriangles(&callback, low, high);
            return;
        }
    }
    unsigned short query_low[3], query_high[3];
    tree->quantizeWithClamp(query_low, low, 0);
    tree->quantizeWithClamp(query_high, high, 1);
    for (const Leaf& leaf : leaves_) {
        // Bullet's test of two quantised boxes, one axis at a time: most leaves fail on the first.
        if (query_low[0] > leaf.high[0] || query_high[0] < leaf.low[0] || query_low[2] > leaf.high[2] ||
            query_high[2] < leaf.low[2] || query_low[1] > leaf.high[1] || query_high[1] < leaf.low[1])
            continue;
        callback.processFace(leaf.face, leaf.part, leaf.index);
    }
}

bool SoupLeafCache::refill(const btBvhTriangleMeshShape& soup, btOptimizedBvh& tree, const btVector3& low,
                           const btVector3& high, SoupLeafRegion* region) {
    const QuantizedNodeArray& nodes = tree.getQuantizedNodeArray();
    const int end = tree_end(nodes);
    if (end == 0) {
        distrusted_ = true;
        return false;
    }
    // The leaves gathered last time, most of which the new box holds again: their faces are
    // taken over rather than read and described again. Both lists follow the tree's order.
    earlier_.swap(leaves_);
    const bool ok = gather(soup, tree, nodes, end, low, high, region);
    earlier_.clear();
    above_ = std::numeric_limits<btScalar>::infinity();
    if (!ok) return false;
    // A query box whose bottom lies at `above_` or higher quantises above every leaf's top: the
    // quantised bottom is the box's scaled bottom rounded down to even, and four steps up leave
    // room for that and for the rounding of the way back (a hundredth of a step). Not near the
    // top of the tree's range, where a bottom above it is clamped down to its highest step.
    unsigned short top = 0;
    for (const Leaf& leaf : leaves_) top = std::max(top, leaf.high[1]);
    if (leaves_.empty()) {
        above_ = -std::numeric_limits<btScalar>::infinity();
    } else if (top <= 65500) {
        const unsigned short code[3] = {0, static_cast<unsigned short>(top + 4), 0};
        above_ = tree.unQuantize(code).y();
    }
    return true;
}

bool SoupLeafCache::gather(const btBvhTriangleMeshShape& soup, btOptimizedBvh& tree, const QuantizedNodeArray& nodes,
                           int end, const btVector3& low, const btVector3& high, SoupLeafRegion* region) {
    SoupTriangleReader reader(*soup.getMeshInterface());
    // A box too full looking that far ahead may still fit looking a quarter as far.
    const btScalar look = region ? LOOKAHEAD_STEPS_IN_REGION : LOOKAHEAD_STEPS;
    const btScalar most_ahead = region ? MOST_AHEAD_IN_REGION : MOST_AHEAD;
    for (const btScalar steps : {look, look * btScalar(0.25)}) {
        btVector3 ahead = step_ * steps;
        ahead.setMax(btVector3(-most_ahead, -most_ahead, -most_ahead));
        ahead.setMin(btVector3(most_ahead, most_ahead, most_ahead));
        const btScalar around = AROUND + AROUND_PER_STEP * step_.length();
        reach_low_ = low - btVector3(around, around, around);
        reach_high_ = high + btVector3(around, around, around);
        reach_low_ += btVector3(std::min(ahead.x(), btScalar(0)), std::min(ahead.y(), btScalar(0)),
                                std::min(ahead.z(), btScalar(0)));
        reach_high_ += btVector3(std::max(ahead.x(), btScalar(0)), std::max(ahead.y(), btScalar(0)),
                                 std::max(ahead.z(), btScalar(0)));
        unsigned short box_low[3], box_high[3];
        tree.quantizeWithClamp(box_low, reach_low_, 0);
        tree.quantizeWithClamp(box_high, reach_high_, 1);
        if (region) {
            if (const std::vector<Leaf>* held =
                    region->holding(soup, tree, box_low, box_high, reach_low_, reach_high_, step_)) {
                if (take_leaves(*held, box_low, box_high, MOST_LEAVES, leaves_)) return true;
                continue;
            }
        }
        ++walks_;
        switch (walk_tree(nodes, end, box_low, box_high, MOST_LEAVES, earlier_, reader, leaves_)) {
            case Walked::Kept: return true;
            case Walked::Full: continue;
            case Walked::Distrusted:
                distrusted_ = true;
                leaves_.clear();
                return false;
        }
    }
    leaves_.clear();
    return false;
}

}  // namespace velkstra::physics_detail
