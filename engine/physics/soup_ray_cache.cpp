// Windows of still triangle soups for rays cast again and again from nearly the same place.
//
// Bullet's ray test of a soup walks the soup's quantized tree: a node is entered when its box
// meets the ray's quantized box and the ray's slab test passes, and every leaf so reached has its
// triangle tested, in the order the tree stores the leaves. Both tests pass for any box holding
// one they pass for, and a node's box holds its children's, so the leaves reached are exactly the
// leaves whose own box passes both tests. A window keeps the leaves whose boxes meet a box around
// a caller's rays; a ray inside that box meets no other leaf. Testing the window's leaves in
// order, with the tree's own numbers and Bullet's own triangle test, gives what the walk gives.
#include "engine/physics/detail/soup_ray_cache.hpp"
#include "engine/physics/detail/soup_triangle.hpp"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

namespace velkstra::physics_detail {

namespace {

const btQuantizedBvh* quantized_tree(const btCollisionShape* shape) {
    if (!shape || shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return nullptr;
    // Bullet's getters are not const; nothing here writes through them.
    btOptimizedBvh* tree = const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(shape))->getOptimizedBvh();
    return tree && tree->isQuantized() ? tree : nullptr;
}

bool holds(const unsigned short* low, const unsigned short* high, const unsigned short* inner_low,
           const unsigned short* inner_high) {
    for (int k = 0; k < 3; ++k)
        if (inner_low[k] < low[k] || inner_high[k] > high[k]) return false;
    return true;
}

// Bullet's test of two quantized boxes.
bool meets(const unsigned short* low_a, const unsigned short* high_a, const unsigned short* low_b,
           const unsigned short* high_b) {
    return testQuantizedAabbAgainstQuantizedAabb(low_a, high_a, low_b, high_b) != 0;
}

// The quantized box around points, as the tree's walk quantizes a ray's box.
void quantized_box(const btQuantizedBvh& tree, btVector3 low, btVector3 high, unsigned short* qlow,
                   unsigned short* qhigh) {
    tree.quantizeWithClamp(qlow, low, 0);
    tree.quantizeWithClamp(qhigh, high, 1);
}

// The grid cell along axis `k` (0 or 1) of the window's grid of quantized coordinate `q`, which
// lies in the window's box.
int cell_of(const SoupRayWindow& w, int k, unsigned short q) {
    const int axis = w.across[k];
    const int span = int(w.high[axis]) - int(w.low[axis]) + 1;
    return (int(q) - int(w.low[axis])) * SoupRayWindow::CELLS / span;
}

// Bullet's bridge from a soup's triangle test to the world's ray callback.
struct WindowRayCallback : btTriangleRaycastCallback {
    WindowRayCallback(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& user,
                      const btCollisionObject& object, const btTransform& pose)
        : btTriangleRaycastCallback(from, to, user.m_flags), user(user), object(object), pose(pose) {
        m_hitFraction = user.m_closestHitFraction;
    }

    btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int triangle) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = part;
        info.m_triangleIndex = triangle;
        const btVector3 world_normal = pose.getBasis() * normal;
        btCollisionWorld::LocalRayResult hit(&object, &info, world_normal, fraction);
        return user.addSingleResult(hit, true);
    }

    btCollisionWorld::RayResultCallback& user;
    const btCollisionObject& object;
    const btTransform& pose;
};


}  // namespace

bool SoupRayCache::serves(const btCollisionObject& object) {
    return object.isStaticObject() && !object.isKinematicObject() && quantized_tree(object.getCollisionShape());
}

const SoupRayWindow* SoupRayCache::window(ObjectId caller, const btCollisionObject& object, std::uint64_t build,
                                          const btVector3* from, const btVector3* to, std::size_t count) {
    ++batches_;
    const btQuantizedBvh* soup_tree = quantized_tree(object.getCollisionShape());
    if (!soup_tree || count == 0) return nullptr;
    const btQuantizedBvh& tree = *soup_tree;
    // The batch's box in the soup's frame, the points found as Bullet's ray test finds them.
    const btTransform to_local = object.getWorldTransform().inverse();
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    for (std::size_t i = 0; i < count; ++i) {
        for (const btVector3& p : {to_local * from[i], to_local * to[i]}) {
            low.setMin(p);
            high.setMax(p);
        }
    }
    const btVector3 extent = high - low;
    if (extent.x() > MOST_EXTENT || extent.y() > MOST_EXTENT || extent.z() > MOST_EXTENT) return nullptr;
    unsigned short qlow[3], qhigh[3];
    quantized_box(tree, low, high, qlow, qhigh);

    auto found = std::find_if(windows_.begin(), windows_.end(), [&](const SoupRayWindow& w) {
        return w.caller == caller && w.object == &object;
    });
    if (found == windows_.end()) {
        if (windows_.size() < CAPACITY) {
            windows_.emplace_back();
            found = windows_.end() - 1;
        } else {
            found = std::min_element(windows_.begin(), windows_.end(),
                                     [](const SoupRayWindow& a, const SoupRayWindow& b) { return a.used < b.used; });
            found->object = nullptr;
        }
        found->caller = caller;
        found->moved = false;
    }
    SoupRayWindow& w = *found;
    w.used = batches_;
    const btVector3 center = (low + high) * btScalar(0.5);
    if (!(w.object == &object && w.build == build && holds(w.low, w.high, qlow, qhigh))) {
        w.object = &object;
        w.build = build;
        // The grid lies across the axis the first ray runs furthest along.
        const int along = (to_local * to[0] - to_local * from[0]).absolute().maxAxis();
        w.across[0] = along == 0 ? 1 : 0;
        w.across[1] = along == 2 ? 1 : 2;
        btVector3 ahead = w.moved ? (center - w.center) * AHEAD : btVector3(0, 0, 0);
        for (int k = 0; k < 3; ++k) ahead[k] = std::clamp(ahead[k], -MOST_EXTENT, MOST_EXTENT);
        const btVector3 reach(REACH, REACH, REACH);
        // Where the soup is too dense for the long window, the short one may still do.
        for (const btVector3& to_come : {ahead, btVector3(0, 0, 0)}) {
            btVector3 wlow = low, whigh = high;
            wlow.setMin(low + to_come);
            whigh.setMax(high + to_come);
            quantized_box(tree, wlow - reach, whigh + reach, w.low, w.high);
            fill(w, object);
            if (w.usable || w.leaves.size() < MOST_LEAVES || to_come.isZero()) break;
        }
    }
    w.center = center;
    w.moved = true;
    return w.usable ? &w : nullptr;
}

void SoupRayCache::fill(SoupRayWindow& w, const btCollisionObject& object) {
    const unsigned short* low = w.low;
    const unsigned short* high = w.high;
    ++fills_;
    w.leaves.clear();
    w.usable = false;
    const auto& soup = static_cast<const btBvhTriangleMeshShape&>(*object.getCollisionShape());
    const btQuantizedBvh& tree = *quantized_tree(&soup);
    const btStridingMeshInterface& mesh = *soup.getMeshInterface();
    const auto& nodes = const_cast<btQuantizedBvh&>(tree).getQuantizedNodeArray();
    if (nodes.size() == 0) return;
    // The root's subtree spans the whole tree; the array may hold unused nodes after it.
    const int end = std::min(nodes.size(), nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex());
    for (int i = 0; i < end;) {
        const btQuantizedBvhNode& node = nodes[i];
        const bool overlap = meets(low, high, node.m_quantizedAabbMin, node.m_quantizedAabbMax);
        if (node.isLeafNode()) {
            if (overlap) {
                if (w.leaves.size() == MOST_LEAVES) return;
                SoupRayLeaf leaf;
                if (!read_soup_triangle(mesh, node.getPartId(), node.getTriangleIndex(), leaf.corners)) {
                    w.leaves.clear();
                    return;
                }
                std::copy(node.m_quantizedAabbMin, node.m_quantizedAabbMin + 3, leaf.low);
                std::copy(node.m_quantizedAabbMax, node.m_quantizedAabbMax + 3, leaf.high);
                leaf.part = node.getPartId();
                leaf.triangle = node.getTriangleIndex();
                leaf.bounds[0] = tree.unQuantize(node.m_quantizedAabbMin);
                leaf.bounds[1] = tree.unQuantize(node.m_quantizedAabbMax);
                w.leaves.push_back(leaf);
            }
            ++i;
        } else {
            i += overlap ? 1 : std::max(1, node.getEscapeIndex());
        }
    }
    // The grid, counted then filled; each cell's leaves stay in the tree's order.
    constexpr int N = SoupRayWindow::CELLS;
    w.cell_start.assign(N * N + 1, 0);
    w.cell_leaves.clear();
    int first[2] = {0, 0}, last[2] = {0, 0};
    const auto cells_of = [&](const SoupRayLeaf& leaf) {
        for (int k = 0; k < 2; ++k) {
            const int axis = w.across[k];
            first[k] = cell_of(w, k, std::max(leaf.low[axis], low[axis]));
            last[k] = cell_of(w, k, std::min(leaf.high[axis], high[axis]));
        }
    };
    for (const SoupRayLeaf& leaf : w.leaves) {
        cells_of(leaf);
        for (int a = first[0]; a <= last[0]; ++a)
            for (int b = first[1]; b <= last[1]; ++b) ++w.cell_start[static_cast<std::size_t>(a * N + b + 1)];
    }
    for (std::size_t c = 1; c < w.cell_start.size(); ++c) w.cell_start[c] += w.cell_start[c - 1];
    w.cell_leaves.resize(w.cell_start.back());
    std::vector<std::uint32_t>& next = cell_fill_;
    next.assign(w.cell_start.begin(), w.cell_start.end() - 1);
    for (std::size_t i = 0; i < w.leaves.size(); ++i) {
        cells_of(w.leaves[i]);
        for (int a = first[0]; a <= last[0]; ++a)
            for (int b = first[1]; b <= last[1]; ++b)
                w.cell_leaves[next[static_cast<std::size_t>(a * N + b)]++] = static_cast<std::uint16_t>(i);
    }
    w.usable = true;
}

bool SoupRayCache::cast(const SoupRayWindow& w, const btCollisionObject& object, const btVector3& world_from,
                        const btVector3& world_to, btCollisionWorld::RayResultCallback& cb) {
    const btQuantizedBvh* tree = quantized_tree(object.getCollisionShape());
    if (!tree || !w.usable || w.object != &object) return false;
    const btTransform& pose = object.getWorldTransform();
    const btTransform to_local = pose.inverse();
    const btVector3 from = to_local * world_from;
    const btVector3 to = to_local * world_to;
    btVector3 low = from, high = from;
    low.setMin(to);
    high.setMax(to);
    unsigned short qlow[3], qhigh[3];
    quantized_box(*tree, low, high, qlow, qhigh);
    if (!holds(w.low, w.high, qlow, qhigh)) return false;
    ++rays_;

    // The ray's slab test as the tree's walk sets it up.
    btVector3 direction = to - from;
    direction.safeNormalize();
    const btScalar lambda_max = direction.dot(to - from);
    btVector3 inverse;
    unsigned int sign[3];
    for (int k = 0; k < 3; ++k) {
        inverse[k] = direction[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[k];
        sign[k] = inverse[k] < btScalar(0);
    }

    WindowRayCallback triangles(from, to, cb, object, pose);
    const auto test = [&](const SoupRayLeaf& leaf) {
        if (!meets(qlow, qhigh, leaf.low, leaf.high)) return;
        btScalar enter = 1;
        if (!btRayAabb2(from, inverse, sign, leaf.bounds, enter, 0, lambda_max)) return;
        btVector3 corners[3] = {leaf.corners[0], leaf.corners[1], leaf.corners[2]};
        triangles.processTriangle(corners, leaf.part, leaf.triangle);
    };
    const int a = cell_of(w, 0, qlow[w.across[0]]), b = cell_of(w, 1, qlow[w.across[1]]);
    if (a == cell_of(w, 0, qhigh[w.across[0]]) && b == cell_of(w, 1, qhigh[w.across[1]])) {
        // Within one cell: the cell holds every leaf whose box meets the ray's.
        const std::size_t c = static_cast<std::size_t>(a * SoupRayWindow::CELLS + b);
        for (std::size_t k = w.cell_start[c]; k < w.cell_start[c + 1]; ++k) test(w.leaves[w.cell_leaves[k]]);
    } else {
        for (const SoupRayLeaf& leaf : w.leaves) test(leaf);
    }
    return true;
}

}  // namespace velkstra::physics_detail
