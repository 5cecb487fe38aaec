// Windows of still triangle soups for rays cast again and again from nearly the same place.
//
// Bullet's ray test of a soup walks the soup's quantized tree: a node is entered when its box
// meets the ray's quantized box and the ray's slab test passes, and every leaf so reached has its
// triangle tested, in the order the tree stores the leaves. Both tests pass for any box holding
// one they pass for, and a node's box holds its children's, so the leaves reached are exactly the
// leaves whose own box passes both tests. A window keeps the leaves whose boxes meet a box around
// a caller's rays; a ray inside that box meets no other leaf. Testing the window's leaves in
// order, with the tree's own numbers and Bullet's own triangle test, gives what the walk gives.
#include "engine/physics/fast_path/collision/soup_ray_cache.hpp"
#include "engine/physics/detail/soup_triangle.hpp"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cstring>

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

// Bullet's test of two quantized boxes, giving up at the first axis that parts them (the answer
// is the same; most boxes are parted along the ground, so x and z go first).
inline bool meets(const unsigned short* low_a, const unsigned short* high_a, const unsigned short* low_b,
                  const unsigned short* high_b) {
    return low_a[0] <= high_b[0] && high_a[0] >= low_b[0] && low_a[2] <= high_b[2] && high_a[2] >= low_b[2] &&
           low_a[1] <= high_b[1] && high_a[1] >= low_b[1];
}



// The grid cell along axis `k` (0 or 1) of the window's grid of quantized coordinate `q`, which
// lies in the window's box.
int cell_of(const SoupRayWindow& w, int k, unsigned short q) {
    const int axis = w.across[k];
    const int span = int(w.high[axis]) - int(w.low[axis]) + 1;
    return (int(q) - int(w.low[axis])) * SoupRayWindow::CELLS / span;
}

// A ray of the batch set up as the tree's walk sets it up (see SoupRayWindow::Ray); the slab
// test's numbers are taken from `line` where given (worked out the same way for the same ends).
void set_up_ray(const SoupRayWindow& w, const btQuantizedBvh& tree, const btVector3& from, const btVector3& to,
                const RayLine* line, SoupRayWindow::Ray& r) {
    if (line) {
        static_cast<RayLine&>(r) = *line;
    } else {
        r.from = from;
        r.to = to;
        btVector3 direction = to - from;
        direction.safeNormalize();
        r.lambda_max = direction.dot(to - from);
        for (int k = 0; k < 3; ++k) {
            r.inverse[k] = direction[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[k];
            r.sign[k] = r.inverse[k] < btScalar(0);
        }
        r.finite = finite_inverse(r.inverse);
    }
    btVector3 low = from, high = from;
    lower_to(low, to);
    raise_to(high, to);
    quantized_box(tree, low, high, r.low, r.high);
    r.inside = holds(w.low, w.high, r.low, r.high);
    r.cell = -1;
    if (!r.inside) return;
    const int a = cell_of(w, 0, r.low[w.across[0]]), b = cell_of(w, 1, r.low[w.across[1]]);
    if (a == cell_of(w, 0, r.high[w.across[0]]) && b == cell_of(w, 1, r.high[w.across[1]]))
        r.cell = a * SoupRayWindow::CELLS + b;
}

// Whether a body's pose is the identity: its inverse then carries a point none of whose
// coordinates is zero to itself exactly (each is the coordinate times one plus zeros), so the
// point need not be turned; a zero coordinate may change its sign, and such a point is turned.
bool plain_pose(const btTransform& pose) {
    const btMatrix3x3& m = pose.getBasis();
#ifdef VELKSTRA_RAY_LANES
    const VectorLanes x = {1, 0, 0, 0}, y = {0, 1, 0, 0}, z = {0, 0, 1, 0}, zero = {0, 0, 0, 0};
    return first_three((vector_lanes(m[0]) == x) & (vector_lanes(m[1]) == y) & (vector_lanes(m[2]) == z) &
                       (vector_lanes(pose.getOrigin()) == zero));
#else
    const btVector3& o = pose.getOrigin();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[i][j] != btScalar(i == j ? 1 : 0)) return false;
    return o.x() == btScalar(0) && o.y() == btScalar(0) && o.z() == btScalar(0);
#endif
}

// Whether no coordinate of either point is zero.
inline bool no_zero(const btVector3& a, const btVector3& b) {
#ifdef VELKSTRA_RAY_LANES
    const VectorLanes zero = {0, 0, 0, 0};
    return first_three((vector_lanes(a) != zero) & (vector_lanes(b) != zero));
#else
    return a.x() != btScalar(0) && a.y() != btScalar(0) && a.z() != btScalar(0) && b.x() != btScalar(0) &&
           b.y() != btScalar(0) && b.z() != btScalar(0);
#endif
}

// The ends of a batch's rays in a soup's frame (from and to by turns) and the box around them;
// `to_local`: the soup's inverse pose, or null where no ray needs turning (`plain`: the soup's
// pose is the identity). `same[i]`: ray i keeps the set-up of its line.
[[gnu::always_inline]] inline void gather_points(const RayLine* lines, const bool* as_tree, std::size_t count,
                                                 const btTransform* to_local, bool plain, btVector3* points, char* same,
                                                 btVector3& low, btVector3& high) {
    for (std::size_t i = 0; i < count; ++i) {
        const btVector3& from = lines[i].from;
        const btVector3& to = lines[i].to;
        const bool kept = !to_local || (plain && no_zero(from, to));
        const btVector3 a = kept ? from : *to_local * from, b = kept ? to : *to_local * to;
        same[i] = kept && as_tree[i];
        points[2 * i] = a;
        points[2 * i + 1] = b;
        lower_to(low, a);
        raise_to(high, a);
        lower_to(low, b);
        raise_to(high, b);
    }
}

// One leaf of the window for ray `r`: the walk's two box tests, then the triangle's; a hit goes
// to `cb` as Bullet's bridge from a soup's triangle test hands it on, and `nearest` becomes what
// the callback answers.
[[gnu::always_inline]] inline void meet_leaf(const SoupRayLeaf& leaf, const SoupRayWindow::Ray& r, unsigned int flags,
                                             const btCollisionObject& object, btCollisionWorld::RayResultCallback& cb,
                                             btScalar& nearest) {
    if (!meets(r.low, r.high, leaf.low, leaf.high)) return;
    if (!ray_meets_ordered_box(r, leaf.bounds)) return;
    btScalar fraction;
    btVector3 normal;
    if (!ray_crosses_face(leaf.triangle_face, r.from, r.to, flags, nearest, fraction, normal)) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = leaf.part;
    info.m_triangleIndex = leaf.triangle;
    const btVector3 world_normal = object.getWorldTransform().getBasis() * normal;
    btCollisionWorld::LocalRayResult hit(&object, &info, world_normal, fraction);
    nearest = cb.addSingleResult(hit, true);
}

}  // namespace

bool SoupRayCache::serves(const btCollisionObject& object) {
    return object.isStaticObject() && !object.isKinematicObject() && quantized_tree(object.getCollisionShape());
}

const SoupRayWindow* SoupRayCache::window(ObjectId caller, const btCollisionObject& object, std::uint64_t build,
                                          const RayLine* lines, const bool* as_tree, std::size_t count) {
    ++batches_;
    const btQuantizedBvh* soup_tree = quantized_tree(object.getCollisionShape());
    if (!soup_tree || count == 0) return nullptr;
    const btQuantizedBvh& tree = *soup_tree;
    // The batch's box in the soup's frame, the points found as Bullet's ray test finds them. A ray
    // the soup's pose leaves as it is keeps the set-up of its line.
    const bool plain = plain_pose(object.getWorldTransform());
    points_.resize(2 * count);
    same_line_.resize(count);
    bool all_same = plain;
    for (std::size_t i = 0; i < count && all_same; ++i) all_same = no_zero(lines[i].from, lines[i].to);
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    if (all_same) {
        gather_points(lines, as_tree, count, nullptr, plain, points_.data(), same_line_.data(), low, high);
    } else {
        const btTransform to_local = object.getWorldTransform().inverse();
        gather_points(lines, as_tree, count, &to_local, plain, points_.data(), same_line_.data(), low, high);
    }
    const btVector3 extent = high - low;
    if (extent.x() > MOST_EXTENT || extent.y() > MOST_EXTENT || extent.z() > MOST_EXTENT) return nullptr;
    unsigned short qlow[3], qhigh[3];
    quantized_box(tree, low, high, qlow, qhigh);

    const btVector3 center = (low + high) * btScalar(0.5);
    auto found = windows_.end();
    if (caller.is_valid()) {
        found = std::find_if(windows_.begin(), windows_.end(),
                             [&](const SoupRayWindow& w) { return w.caller == caller && w.object == &object; });
    } else {
        found = nameless_window(object, build, center, qlow, qhigh);
    }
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
    if (!(w.object == &object && w.build == build && holds(w.low, w.high, qlow, qhigh))) {
        // Leaves of the soup as it stands that the window held before serve the new one as read.
        bool same_soup = w.object == &object && w.build == build;
        w.object = &object;
        w.build = build;
        // The grid lies across the axis the first ray runs furthest along.
        const int along = (points_[1] - points_[0]).absolute().maxAxis();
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
            fill(w, object, same_soup);
            same_soup = true;
            if (w.usable || w.leaves.size() < MOST_LEAVES || to_come.isZero()) break;
        }
    }
    w.center = center;
    w.moved = true;
    if (!w.usable) return nullptr;
    w.rays.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        set_up_ray(w, tree, points_[2 * i], points_[2 * i + 1], same_line_[i] ? &lines[i] : nullptr, w.rays[i]);
    return &w;
}

std::vector<SoupRayWindow>::iterator SoupRayCache::nameless_window(const btCollisionObject& object, std::uint64_t build,
                                                                   const btVector3& center, const unsigned short* qlow,
                                                                   const unsigned short* qhigh) {
    auto nearest = windows_.end();
    btScalar nearest_distance = MOST_EXTENT * MOST_EXTENT;
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if (it->caller.is_valid() || it->object != &object || !it->moved) continue;
        if (it->build == build && holds(it->low, it->high, qlow, qhigh)) return it;  // serves as it stands
        const btScalar distance = (it->center - center).length2();
        if (distance < nearest_distance) {
            nearest_distance = distance;
            nearest = it;
        }
    }
    // A window the batch before this one used is another caller's, close by: taking it over
    // would have the two remake it by turns.
    if (nearest != windows_.end() && nearest->used + 1 == batches_) return windows_.end();
    return nearest;
}

void SoupRayCache::fill(SoupRayWindow& w, const btCollisionObject& object, bool same_soup) {
    const unsigned short* low = w.low;
    const unsigned short* high = w.high;
    ++fills_;
    // The window's leaves so far, in the tree's order as the walk below meets them.
    std::vector<SoupRayLeaf>& before = spare_leaves_;
    before.clear();
    if (same_soup && w.usable) before.swap(w.leaves);
    std::size_t kept = 0;
    w.leaves.clear();
    w.usable = false;
    const auto& soup = static_cast<const btBvhTriangleMeshShape&>(*object.getCollisionShape());
    const btQuantizedBvh& tree = *quantized_tree(&soup);
    const btStridingMeshInterface& mesh = *soup.getMeshInterface();
    const auto& nodes = const_cast<btQuantizedBvh&>(tree).getQuantizedNodeArray();
    if (nodes.size() == 0) return;
    // The root's subtree spans the whole tree; the array may hold unused nodes after it.
    const int end = std::min(nodes.size(), nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex());
    ReadFaces* faces = read_faces(object, w.build, nodes.size());
    for (int i = 0; i < end;) {
        const btQuantizedBvhNode& node = nodes[i];
        const bool overlap = meets(low, high, node.m_quantizedAabbMin, node.m_quantizedAabbMax);
        if (node.isLeafNode()) {
            if (overlap) {
                if (w.leaves.size() == MOST_LEAVES) return;
                while (kept < before.size() && before[kept].node < i) ++kept;
                if (kept < before.size() && before[kept].node == i) {
                    w.leaves.push_back(before[kept++]);
                    ++i;
                    continue;
                }
                SoupRayLeaf leaf;
                leaf.node = i;
                const std::int32_t known = faces ? faces->slot[static_cast<std::size_t>(i)] : -1;
                if (known >= 0) {
                    leaf.triangle_face = faces->faces[static_cast<std::size_t>(known)];
                } else {
                    btVector3 corners[3];
                    if (!read_soup_triangle(mesh, node.getPartId(), node.getTriangleIndex(), corners)) {
                        w.leaves.clear();
                        return;
                    }
                    describe_ray_face(corners, leaf.triangle_face);
                    if (faces && faces->faces.size() < MOST_READ_FACES) {
                        faces->slot[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(faces->faces.size());
                        faces->faces.push_back(leaf.triangle_face);
                    }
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

SoupRayCache::ReadFaces* SoupRayCache::read_faces(const btCollisionObject& object, std::uint64_t build, int nodes) {
    if (nodes > MOST_READ_NODES) return nullptr;
    auto found = std::find_if(read_.begin(), read_.end(),
                              [&](const ReadFaces& r) { return r.object == &object && r.build == build; });
    if (found == read_.end()) {
        if (read_.size() < READ_SOUPS) {
            read_.emplace_back();
            found = read_.end() - 1;
        } else {
            found = std::min_element(read_.begin(), read_.end(),
                                     [](const ReadFaces& a, const ReadFaces& b) { return a.used < b.used; });
        }
        found->object = &object;
        found->build = build;
        found->slot.assign(static_cast<std::size_t>(nodes), -1);
        found->faces.clear();
    }
    found->used = batches_;
    return &*found;
}

bool SoupRayCache::cast(const SoupRayWindow& w, std::size_t ray, const btCollisionObject& object,
                        btCollisionWorld::RayResultCallback& cb) {
    if (!w.usable || w.object != &object || ray >= w.rays.size()) return false;
    const SoupRayWindow::Ray& r = w.rays[ray];
    if (!r.inside) return false;
    ++rays_;
    const unsigned int flags = cb.m_flags;
    btScalar nearest = cb.m_closestHitFraction;
    const SoupRayLeaf* leaves = w.leaves.data();
    if (r.cell >= 0) {
        // Within one cell: the cell holds every leaf whose box meets the ray's.
        const std::size_t c = static_cast<std::size_t>(r.cell);
        for (std::size_t k = w.cell_start[c]; k < w.cell_start[c + 1]; ++k)
            meet_leaf(leaves[w.cell_leaves[k]], r, flags, object, cb, nearest);
    } else {
        for (std::size_t k = 0; k < w.leaves.size(); ++k) meet_leaf(leaves[k], r, flags, object, cb, nearest);
    }
    return true;
}

void describe_ray_face(const btVector3* v, SoupRayFace& out) {
    out.corners[0] = v[0];
    out.corners[1] = v[1];
    out.corners[2] = v[2];
    const btVector3 v10 = v[1] - v[0];
    const btVector3 v20 = v[2] - v[0];
    out.face = v10.cross(v20);
    out.plane = v[0].dot(out.face);
    // The edges' tolerance grows with the face, as a hit exactly on an edge must count.
    btScalar tolerance = out.face.length2();
    tolerance *= btScalar(-0.0001);
    out.tolerance = tolerance;
}

bool ray_crosses_face(const SoupRayFace& f, const btVector3& from, const btVector3& to, unsigned int flags,
                      btScalar nearest, btScalar& fraction, btVector3& normal) {
    const btVector3* v = f.corners;
    btScalar a = f.face.dot(from);
    a -= f.plane;
    btScalar b = f.face.dot(to);
    b -= f.plane;
    if (a * b >= btScalar(0)) return false;  // both ends on one side
    if ((flags & btTriangleRaycastCallback::kF_FilterBackfaces) != 0 && a <= btScalar(0)) return false;
    const btScalar distance = a / (a - b);
    if (!(distance < nearest)) return false;
    btVector3 point;
    point.setInterpolate3(from, to, distance);
    const btVector3 v0p = v[0] - point;
    const btVector3 v1p = v[1] - point;
    if (!(v0p.cross(v1p).dot(f.face) >= f.tolerance)) return false;
    const btVector3 v2p = v[2] - point;
    if (!(v1p.cross(v2p).dot(f.face) >= f.tolerance)) return false;
    if (!(v2p.cross(v0p).dot(f.face) >= f.tolerance)) return false;
    btVector3 face = f.face;
    face.normalize();
    if ((flags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) == 0 && a <= btScalar(0)) face = -face;
    fraction = distance;
    normal = face;
    return true;
}

bool ray_crosses_triangle(const btVector3* v, const btVector3& from, const btVector3& to, unsigned int flags,
                          btScalar nearest, btScalar& fraction, btVector3& normal) {
    SoupRayFace face;
    describe_ray_face(v, face);
    return ray_crosses_face(face, from, to, flags, nearest, fraction, normal);
}

}  // namespace velkstra::physics_detail
