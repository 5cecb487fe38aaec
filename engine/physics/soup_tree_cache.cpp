// Trees of merged ground meshes, kept by their triangles. Building the tree of a track's ground is
// most of a match's physics set-up; the next match on the same track (a server hosting one round
// after another, a player replaying) gets the same tree back instead of building it again. The
// tree holds only triangle numbers and quantised boxes, never the vertices, so one tree serves
// every mesh with the same triangles in the same order.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/physics/detail/bullet_state.hpp"

namespace velkstra::physics_detail {
namespace {

// A few tracks' trees at most: a phone plays one track at a time, a server a handful.
constexpr std::size_t KEPT_TREES = 4;

// One step of the two independent 64-bit mixes keys are made of.
void mix(std::uint64_t& a, std::uint64_t& b, std::uint64_t word) {
    a = (a ^ word) * 0x100000001b3ull;
    a ^= a >> 29;
    b = (b + word) * 0xff51afd7ed558ccdull;
    b ^= b >> 32;
}

void mix_float(std::uint64_t& a, std::uint64_t& b, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    mix(a, b, bits);
}

void mix_vector(std::uint64_t& a, std::uint64_t& b, const Vector3& v) {
    mix_float(a, b, v.x);
    mix_float(a, b, v.y);
    mix_float(a, b, v.z);
}

// Where every key's two lanes start.
constexpr std::uint64_t SEED_FIRST = 0x9e3779b97f4a7c15ull, SEED_SECOND = 0xc2b2ae3d27d4eb4full;

struct KeptTree {
    SoupKey key;
    std::shared_ptr<btOptimizedBvh> tree;
};

struct TreeShelf {
    std::mutex lock;
    std::vector<KeptTree> kept;  // oldest first
    std::size_t built = 0;
};

TreeShelf& shelf() {
    static TreeShelf s;
    return s;
}

// Bullet's tree of a mesh, node for node, built without its cost: Bullet's split search turns
// each leaf's quantised box back into floats in every pass of every level (five passes, six
// divisions each), and quantises them again to merge a node's box. Here each leaf's centre and
// requantised box are made once, in Bullet's own arithmetic, and move with the leaf; the splits,
// the order the leaves are swapped in, the nodes and the subtree headers are Bullet's.
class QuickTree : public btOptimizedBvh {
public:
    /// False, leaving the tree unfinished, for a mesh without triangles.
    bool build_from(btStridingMeshInterface& triangles, const btVector3& aabb_min, const btVector3& aabb_max) {
        m_useQuantization = true;
        setQuantizationValues(aabb_min, aabb_max);
        Leaves leaves(m_quantizedLeafNodes, *this);
        triangles.InternalProcessAllTriangles(&leaves, m_bvhAabbMin, m_bvhAabbMax);
        const int count = m_quantizedLeafNodes.size();
        if (count == 0) return false;
        m_quantizedContiguousNodes.resize(2 * count);
        centres_.resize(static_cast<std::size_t>(count));
        boxes_.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            centres_[static_cast<std::size_t>(i)] = btScalar(0.5) * (getAabbMax(i) + getAabbMin(i));
            Box& box = boxes_[static_cast<std::size_t>(i)];
            quantize(box.low, getAabbMin(i), 0);
            quantize(box.high, getAabbMax(i), 1);
        }
        m_curNodeIndex = 0;
        grow(0, count);
        if (!m_SubtreeHeaders.size()) {
            btBvhSubtreeInfo& subtree = m_SubtreeHeaders.expand();
            subtree.setAabbFromQuantizeNode(m_quantizedContiguousNodes[0]);
            subtree.m_rootNodeIndex = 0;
            subtree.m_subtreeSize = m_quantizedContiguousNodes[0].isLeafNode() ? 1 : m_quantizedContiguousNodes[0].getEscapeIndex();
        }
        m_subtreeHeaderCount = m_SubtreeHeaders.size();
        m_quantizedLeafNodes.clear();
        m_leafNodes.clear();
        centres_ = {};
        boxes_ = {};
        return true;
    }

private:
    struct Box {
        unsigned short low[3], high[3];
    };

    // A leaf per triangle, as btOptimizedBvh::build makes them.
    struct Leaves : btInternalTriangleIndexCallback {
        QuantizedNodeArray& nodes;
        const btQuantizedBvh& tree;
        Leaves(QuantizedNodeArray& n, const btQuantizedBvh& t) : nodes(n), tree(t) {}
        void internalProcessTriangleIndex(btVector3* triangle, int part, int index) override {
            btQuantizedBvhNode node;
            btVector3 low(btScalar(BT_LARGE_FLOAT), btScalar(BT_LARGE_FLOAT), btScalar(BT_LARGE_FLOAT));
            btVector3 high(btScalar(-BT_LARGE_FLOAT), btScalar(-BT_LARGE_FLOAT), btScalar(-BT_LARGE_FLOAT));
            for (int k = 0; k < 3; ++k) {
                low.setMin(triangle[k]);
                high.setMax(triangle[k]);
            }
            const btScalar least = btScalar(0.002), half = btScalar(0.001);
            if (high.x() - low.x() < least) {
                high.setX(high.x() + half);
                low.setX(low.x() - half);
            }
            if (high.y() - low.y() < least) {
                high.setY(high.y() + half);
                low.setY(low.y() - half);
            }
            if (high.z() - low.z() < least) {
                high.setZ(high.z() + half);
                low.setZ(low.z() - half);
            }
            tree.quantize(&node.m_quantizedAabbMin[0], low, 0);
            tree.quantize(&node.m_quantizedAabbMax[0], high, 1);
            node.m_escapeIndexOrTriangleIndex = (part << (31 - MAX_NUM_PARTS_IN_BITS)) | index;
            nodes.push_back(node);
        }
    };

    void swap_leaves(int a, int b) {
        swapLeafNodes(a, b);
        std::swap(centres_[static_cast<std::size_t>(a)], centres_[static_cast<std::size_t>(b)]);
        std::swap(boxes_[static_cast<std::size_t>(a)], boxes_[static_cast<std::size_t>(b)]);
    }

    // btQuantizedBvh::buildTree over the kept centres and boxes.
    void grow(int start, int end) {
        const int count = end - start;
        const int current = m_curNodeIndex;
        if (count == 1) {
            assignInternalNodeFromLeafNode(m_curNodeIndex, start);
            ++m_curNodeIndex;
            return;
        }
        // The splitting axis: the centres' largest variance (calcSplittingAxis).
        btVector3 means(btScalar(0.), btScalar(0.), btScalar(0.));
        for (int i = start; i < end; ++i) means += centres_[static_cast<std::size_t>(i)];
        means *= (btScalar(1.) / (btScalar)count);
        btVector3 variance(btScalar(0.), btScalar(0.), btScalar(0.));
        for (int i = start; i < end; ++i) {
            btVector3 diff2 = centres_[static_cast<std::size_t>(i)] - means;
            diff2 = diff2 * diff2;
            variance += diff2;
        }
        variance *= (btScalar(1.) / ((btScalar)count - 1));
        const int axis = variance.maxAxis();
        // The split (sortAndCalcSplittingIndex, whose means are the same sums again).
        const btScalar split_value = means[axis];
        int split = start;
        for (int i = start; i < end; ++i)
            if (centres_[static_cast<std::size_t>(i)][axis] > split_value) swap_leaves(i, split++);
        const int balanced = count / 3;
        if (split <= start + balanced || split >= end - 1 - balanced) split = start + (count >> 1);

        const int internal = m_curNodeIndex;
        setInternalNodeAabbMin(m_curNodeIndex, m_bvhAabbMax);
        setInternalNodeAabbMax(m_curNodeIndex, m_bvhAabbMin);
        btQuantizedBvhNode& node = m_quantizedContiguousNodes[m_curNodeIndex];
        for (int i = start; i < end; ++i) {
            const Box& box = boxes_[static_cast<std::size_t>(i)];
            for (int k = 0; k < 3; ++k) {
                if (node.m_quantizedAabbMin[k] > box.low[k]) node.m_quantizedAabbMin[k] = box.low[k];
                if (node.m_quantizedAabbMax[k] < box.high[k]) node.m_quantizedAabbMax[k] = box.high[k];
            }
        }
        ++m_curNodeIndex;
        const int left = m_curNodeIndex;
        grow(start, split);
        const int right = m_curNodeIndex;
        grow(split, end);
        const int escape = m_curNodeIndex - current;
        if (escape * static_cast<int>(sizeof(btQuantizedBvhNode)) > MAX_SUBTREE_SIZE_IN_BYTES) updateSubtreeHeaders(left, right);
        setInternalNodeEscapeIndex(internal, escape);
    }

    std::vector<btVector3> centres_;
    std::vector<Box> boxes_;
};

}  // namespace

std::shared_ptr<btOptimizedBvh> build_soup_tree(btStridingMeshInterface& triangles, const btVector3& aabb_min,
                                                const btVector3& aabb_max) {
    auto tree = std::make_shared<QuickTree>();
    if (!tree->build_from(triangles, aabb_min, aabb_max)) return nullptr;
    return tree;
}

namespace {

// Bullet's triangle mesh shape takes, per axis and way, the first vertex whose coordinate along it
// beats the one held (from -BT_LARGE_FLOAT), over triangles that meet a box of ±BT_LARGE_FLOAT.
// The same rule, every axis and way at once.
struct BoxOfTriangles : btInternalTriangleIndexCallback {
    btScalar most[3] = {-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT};
    btScalar least[3] = {-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT};  // of the negated coordinate
    bool far = false;
    void internalProcessTriangleIndex(btVector3* triangle, int, int) override {
        for (int v = 0; v < 3; ++v)
            for (int axis = 0; axis < 3; ++axis) {
                const btScalar c = triangle[v][axis];
                if (!(std::fabs(c) < btScalar(BT_LARGE_FLOAT))) far = true;
                if (c > most[axis]) most[axis] = c;
                if (-c > least[axis]) least[axis] = -c;
            }
    }
};

}  // namespace

void premake_soup_box(const btTriangleIndexVertexArray& mesh) {
    BoxOfTriangles box;
    const btVector3 reach(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    mesh.InternalProcessAllTriangles(&box, -reach, reach);
    bool found = !box.far;
    for (int axis = 0; axis < 3; ++axis) found = found && box.most[axis] > -BT_LARGE_FLOAT && box.least[axis] > -BT_LARGE_FLOAT;
    if (!found) return;
    // The shape adds its margin, zero for a concave shape, as it would.
    const btScalar margin = 0;
    mesh.setPremadeAabb(btVector3(-box.least[0] - margin, -box.least[1] - margin, -box.least[2] - margin),
                        btVector3(box.most[0] + margin, box.most[1] + margin, box.most[2] + margin));
}

void add_to_merged_key(SoupKey& merged, const SoupKey& soup, const Transform3D& placement) {
    if (merged.triangles == 0 && merged.first == 0 && merged.second == 0) {
        merged.first = SEED_FIRST;
        merged.second = SEED_SECOND;
    }
    mix(merged.first, merged.second, soup.first);
    mix(merged.first, merged.second, soup.second);
    mix(merged.first, merged.second, soup.triangles);
    for (const Vector3& row : placement.basis.rows) mix_vector(merged.first, merged.second, row);
    mix_vector(merged.first, merged.second, placement.origin);
    merged.triangles += soup.triangles;
}

std::shared_ptr<btOptimizedBvh> give_soup_tree(btBvhTriangleMeshShape& shape, const SoupKey& key) {
    TreeShelf& s = shelf();
    std::shared_ptr<btOptimizedBvh> tree;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        for (const KeptTree& k : s.kept)
            if (k.key == key) tree = k.tree;
    }
    if (!tree) {
        // The tree Bullet would build for the shape itself, so a fresh build and a kept one are the same.
        tree = shape.usesQuantizedAabbCompression()
                   ? build_soup_tree(*shape.getMeshInterface(), shape.getLocalAabbMin(), shape.getLocalAabbMax())
                   : nullptr;
        if (!tree) {
            tree = std::make_shared<btOptimizedBvh>();
            tree->build(shape.getMeshInterface(), shape.usesQuantizedAabbCompression(), shape.getLocalAabbMin(),
                        shape.getLocalAabbMax());
        }
        std::lock_guard<std::mutex> hold(s.lock);
        ++s.built;
        if (s.kept.size() >= KEPT_TREES) s.kept.erase(s.kept.begin());
        s.kept.push_back({key, tree});
    }
    shape.setOptimizedBvh(tree.get());
    return tree;
}

namespace {

// About two tracks' soups (the King ground is ~28 k triangles, the docks ~44 k; ~130 bytes
// each with tree and edge table), so a phone keeps a few MB at most; older soups go first and
// live bodies keep theirs.
constexpr std::size_t KEPT_SOUP_TRIANGLES = 100000;

struct KeptSoup {
    SoupKey key;
    std::shared_ptr<BuiltShape> soup;
};

struct SoupShelf {
    std::mutex lock;
    std::vector<KeptSoup> kept;  // oldest first
    std::size_t triangles = 0;
};

SoupShelf& soups() {
    static SoupShelf s;
    return s;
}

}  // namespace

SoupKey soup_key(const std::vector<Vector3>& faces, bool backface_collision) {
    SoupKey key;
    key.triangles = faces.size() / 3;
    key.backface_collision = backface_collision;
    std::uint64_t a = SEED_FIRST, b = SEED_SECOND;
    for (const Vector3& p : faces) mix_vector(a, b, p);
    key.first = a;
    key.second = b;
    return key;
}

std::shared_ptr<BuiltShape> kept_soup(const SoupKey& key) {
    SoupShelf& s = soups();
    std::lock_guard<std::mutex> hold(s.lock);
    for (const KeptSoup& k : s.kept)
        if (k.key == key) return k.soup;
    return nullptr;
}

void keep_soup(const SoupKey& key, const std::shared_ptr<BuiltShape>& soup) {
    if (!soup || key.triangles > KEPT_SOUP_TRIANGLES) return;
    SoupShelf& s = soups();
    std::lock_guard<std::mutex> hold(s.lock);
    for (const KeptSoup& k : s.kept)
        if (k.key == key) return;
    while (!s.kept.empty() && s.triangles + key.triangles > KEPT_SOUP_TRIANGLES) {
        s.triangles -= s.kept.front().key.triangles;
        s.kept.erase(s.kept.begin());
    }
    s.kept.push_back({key, soup});
    s.triangles += key.triangles;
}

std::mutex& soup_lock() {
    static std::mutex lock;
    return lock;
}

std::size_t soup_trees_built() {
    std::lock_guard<std::mutex> hold(shelf().lock);
    return shelf().built;
}

}  // namespace velkstra::physics_detail
