// The leaves of a still soup's tree near one convex collider, kept between steps. Exact by
// construction: the query box quantised as Bullet quantises it (clamped, low rounded down, high
// up) is inside the quantised gathering box, so every leaf Bullet's walk would reach was gathered;
// and a gathered leaf meeting the query has every node above it meeting the query too (each node on
// the way holds the next, checked when gathering), so Bullet's walk would reach it. The tree's order
// is kept, and the corners are read as Bullet reads them.
#include "engine/physics/detail/soup_leaf_cache.hpp"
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

// Whether both corners are finite: x - x is zero for a finite x and a NaN for any other, and a
// sum holding a NaN is no zero. Asked of every query.
bool finite(const btVector3& low, const btVector3& high) {
    return (low.x() - low.x()) + (low.y() - low.y()) + (low.z() - low.z()) + (high.x() - high.x()) +
               (high.y() - high.y()) + (high.z() - high.z()) ==
           0;
}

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


}  // namespace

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
                                  const btVector3& high) {
    btOptimizedBvh* tree = const_cast<btBvhTriangleMeshShape&>(soup).getOptimizedBvh();
    if (!tree || !tree->isQuantized() || !finite(low, high)) {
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
        valid_ = refill(soup, *tree, low, high);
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

bool SoupLeafCache::passes_over(const btBvhTriangleMeshShape& soup, const btVector3& low, const btVector3& high) const {
    // Where process_faces would answer from the leaves it keeps, without a refill...
    if (&soup != soup_ || !seen_ || !valid_ || distrusted_ || deferred_ > 0) return false;
    btOptimizedBvh* tree = const_cast<btBvhTriangleMeshShape&>(soup).getOptimizedBvh();
    if (tree != tree_ || !tree || !tree->isQuantized() || !finite(low, high)) return false;
    // ...and above every kept leaf, by more than the quantising can blur: its quantised test
    // would meet none of them.
    return low.y() >= above_ && low.x() >= reach_low_.x() && low.y() >= reach_low_.y() && low.z() >= reach_low_.z() &&
           high.x() <= reach_high_.x() && high.y() <= reach_high_.y() && high.z() <= reach_high_.z();
}

void SoupLeafCache::pass(const btVector3& low, const btVector3& high) {
    const btVector3 centre = (low + high) * btScalar(0.5);
    step_ = centre - last_centre_;
    last_centre_ = centre;
}

bool SoupLeafCache::refill(const btBvhTriangleMeshShape& soup, btOptimizedBvh& tree, const btVector3& low,
                           const btVector3& high) {
    const QuantizedNodeArray& nodes = tree.getQuantizedNodeArray();
    if (nodes.size() == 0) {
        distrusted_ = true;
        return false;
    }
    // The root's escape index is the number of nodes in use (the array may hold spare ones).
    const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    if (end < 1 || end > nodes.size()) {
        distrusted_ = true;
        return false;
    }
    const btStridingMeshInterface& mesh = *soup.getMeshInterface();
    // The leaves gathered last time, most of which the new box holds again: their faces are
    // taken over rather than read and described again. Both lists follow the tree's order.
    earlier_.swap(leaves_);
    const bool ok = gather(tree, mesh, nodes, end, low, high);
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

bool SoupLeafCache::gather(btOptimizedBvh& tree, const btStridingMeshInterface& mesh, const QuantizedNodeArray& nodes,
                           int end, const btVector3& low, const btVector3& high) {
    SoupTriangleReader reader(mesh);
    // A box too full looking that far ahead may still fit looking a quarter as far.
    for (const btScalar steps : {LOOKAHEAD_STEPS, LOOKAHEAD_STEPS * btScalar(0.25)}) {
        ++walks_;
        leaves_.clear();
        btVector3 ahead = step_ * steps;
        ahead.setMax(btVector3(-MOST_AHEAD, -MOST_AHEAD, -MOST_AHEAD));
        ahead.setMin(btVector3(MOST_AHEAD, MOST_AHEAD, MOST_AHEAD));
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
        // Bullet's stackless walk keeps no such list: it reaches a leaf only through nodes
        // meeting the box, which a leaf meeting a smaller box must then meet too, where each
        // node on the way holds the next.
        Above above[MOST_DEPTH];
        int depth = 0;
        std::size_t before = 0;  // the first earlier leaf not behind the walk
        bool full = false;
        int i = 0;
        while (i < end && !full) {
            while (depth > 0 && above[depth - 1].end <= i) --depth;
            const btQuantizedBvhNode& node = nodes[i];
            const unsigned short* node_low = node.m_quantizedAabbMin;
            const unsigned short* node_high = node.m_quantizedAabbMax;
            const bool meets = box_low[0] <= node_high[0] && box_high[0] >= node_low[0] && box_low[2] <= node_high[2] &&
                               box_high[2] >= node_low[2] && box_low[1] <= node_high[1] && box_high[1] >= node_low[1];
            if (node.isLeafNode()) {
                if (meets) {
                    if (depth > 0 && !holds(*above[depth - 1].node, node)) {
                        distrusted_ = true;
                        leaves_.clear();
                        return false;
                    }
                    if (leaves_.size() == MOST_LEAVES) {
                        full = true;
                        continue;
                    }
                    // Grown by hand so that it never holds room for more than a pair may keep.
                    if (leaves_.size() == leaves_.capacity())
                        leaves_.reserve(std::min(std::max<std::size_t>(16, leaves_.capacity() * 2), MOST_LEAVES));
                    Leaf& leaf = leaves_.emplace_back();
                    std::copy(node_low, node_low + 3, leaf.low);
                    std::copy(node_high, node_high + 3, leaf.high);
                    leaf.part = node.getPartId();
                    leaf.index = node.getTriangleIndex();
                    leaf.node = i;
                    while (before < earlier_.size() && earlier_[before].node < i) ++before;
                    if (before < earlier_.size() && earlier_[before].node == i) {
                        leaf.face = earlier_[before].face;
                    } else {
                        // A triangle the mesh cannot give is left to Bullet's walk, as a bad tree is.
                        if (!reader.read(leaf.part, leaf.index, leaf.face.corner)) {
                            distrusted_ = true;
                            leaves_.clear();
                            return false;
                        }
                        describe_soup_face(leaf.face);
                    }
                }
                ++i;
                continue;
            }
            const int escape = node.getEscapeIndex();
            if (escape < 1 || i + escape > end || depth == MOST_DEPTH) {
                distrusted_ = true;
                leaves_.clear();
                return false;
            }
            if (!meets) {
                i += escape;
                continue;
            }
            if (depth > 0 && !holds(*above[depth - 1].node, node)) {
                distrusted_ = true;
                leaves_.clear();
                return false;
            }
            above[depth++] = {i + escape, &node};
            ++i;
        }
        if (!full) return true;
    }
    leaves_.clear();
    return false;
}

}  // namespace velkstra::physics_detail
