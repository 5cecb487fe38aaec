// Private to engine/physics: the triangles of a still soup's tree near one convex collider,
// remembered from one step to the next (soup_leaf_cache.cpp).
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <vector>

#include "engine/physics/detail/soup_triangle.hpp"
#include "engine/physics/fast_path/collision/soup_face.hpp"

namespace velkstra::physics_detail {

// Whether both corners are finite: x - x is zero for a finite x and a NaN for any other, and a
// sum holding a NaN is no zero. Asked of every query.
inline bool soup_box_finite(const btVector3& low, const btVector3& high) {
    return (low.x() - low.x()) + (low.y() - low.y()) + (low.z() - low.z()) + (high.x() - high.x()) +
               (high.y() - high.y()) + (high.z() - high.z()) ==
           0;
}

// A kept leaf of a soup's tree: its triangle described once, its quantised box, its place.
struct SoupKeptLeaf {
    SoupFace face;
    unsigned short low[3];
    unsigned short high[3];
    int part;
    int index;
    int node;  // its place in the tree, which orders the leaves
};

// The leaves of a still soup's tree near one body of parts (a car over the ground), gathered by
// the same walk as a part's own and shared by the caches of its parts: a part whose box leaves
// its kept leaves takes the new ones from here, by the tree's own quantised test and in its
// order, rather than walking the tree and reading the triangles again. One region serves one
// body against one soup and lives as long as their pair.
class SoupLeafRegion {
public:
    // The body's box in the soup's frame is asked of `body` only when the region is refilled;
    // told again every call of the body's pair, before its parts are met.
    void set_body(const btCollisionObjectWrapper* body) {
        body_ = body;
        body_known_ = false;
    }
    // For the tests: how often it walked the tree, and how many leaves it has room for.
    int walks() const { return walks_; }
    std::size_t room() const { return leaves_.capacity(); }
    void clear();

    // At most this many leaves per body and soup: the memory a body may hold (some 110 kB, and as
    // much again for the gathering before, whose faces a refill takes over).
    static constexpr std::size_t MOST_LEAVES = 768;

private:
    friend class SoupLeafCache;
    // The leaves under the quantised box [box_low, box_high] of `tree`, walking the tree for a
    // box around it and the body where they are not held already; null where they cannot be
    // kept (the part then walks the tree itself). `step` is the part's travel of the last step.
    const std::vector<SoupKeptLeaf>* holding(const btBvhTriangleMeshShape& soup, btOptimizedBvh& tree,
                                             const unsigned short* box_low, const unsigned short* box_high,
                                             const btVector3& reach_low, const btVector3& reach_high,
                                             const btVector3& step);

    std::vector<SoupKeptLeaf> leaves_;
    std::vector<SoupKeptLeaf> earlier_;
    const btBvhTriangleMeshShape* soup_ = nullptr;
    const btOptimizedBvh* tree_ = nullptr;
    unsigned short box_low_[3] = {0, 0, 0};  // the quantised box they were gathered under
    unsigned short box_high_[3] = {0, 0, 0};
    bool valid_ = false;
    bool distrusted_ = false;
    int deferred_ = 0;  // refills left unmade after one that found more leaves than it may keep
    int walks_ = 0;
    const btCollisionObjectWrapper* body_ = nullptr;
    bool body_known_ = false;
    btVector3 body_low_{0, 0, 0}, body_high_{0, 0, 0};
};

// A convex part moves a little each step, and the tree's walk for its box finds nearly the same
// triangles every time. This keeps the leaves under a box grown by the part's travel over a few
// steps, with their triangles, and while the part's box stays inside it answers from them alone:
// the leaves whose quantised box meets the query's, in the tree's order, the test and the order
// of Bullet's own walk, so the same triangles reach the callback in the same order with the same
// corners. One cache serves one collider against one soup and lives as long as their pair.
class alignas(64) SoupLeafCache {
public:
    // Hands `callback` the triangles of `soup` whose boxes meet [low, high] (the soup's frame),
    // as `soup.processAllTriangles` would, in its order: those it keeps described (their box and
    // plane worked out when they were gathered), those of Bullet's walk as corners.
    // A part of a body takes new leaves from the body's `region` where it can.
    void process_faces(const btBvhTriangleMeshShape& soup, SoupFaceCallback& callback, const btVector3& low,
                       const btVector3& high, SoupLeafRegion* region = nullptr);
    // Whether a query of [low, high] would keep the leaves it has and lies above all of them
    // (so that it reaches no triangle). Such a query may be left unmade, with `pass` noting where
    // the box went, as the query would have.
    // (Inline: asked of most parts of a body every step.)
    bool passes_over(const btBvhTriangleMeshShape& soup, const btVector3& low, const btVector3& high) const {
        // Where process_faces would answer from the leaves it keeps, without a refill...
        if (&soup != soup_ || !seen_ || !valid_ || distrusted_ || deferred_ > 0) return false;
        btOptimizedBvh* tree = const_cast<btBvhTriangleMeshShape&>(soup).getOptimizedBvh();
        if (tree != tree_ || !tree || !tree->isQuantized() || !soup_box_finite(low, high)) return false;
        // ...and above every kept leaf, by more than the quantising can blur: its quantised test
        // would meet none of them.
        return low.y() >= above_ && low.x() >= reach_low_.x() && low.y() >= reach_low_.y() &&
               low.z() >= reach_low_.z() && high.x() <= reach_high_.x() && high.y() <= reach_high_.y() &&
               high.z() <= reach_high_.z();
    }
    void pass(const btVector3& low, const btVector3& high) {
        const btVector3 centre = (low + high) * btScalar(0.5);
        step_ = centre - last_centre_;
        last_centre_ = centre;
    }
    // Forgets what it keeps and gives its memory back.
    void clear();

    // For the tests: how many leaves it has room for, how often it walked the tree for
    // them, and whether it answers from them (false while a tree it cannot trust or a box too
    // big has it defer).
    std::size_t room() const { return leaves_.capacity(); }
    int walks() const { return walks_; }
    bool answering() const { return valid_; }

    // At most this many leaves per collider and soup: the memory a pair may hold (144 bytes a
    // leaf, some 28 kB).
    static constexpr std::size_t MOST_LEAVES = 192;

private:
    using Leaf = SoupKeptLeaf;

    // Gathers the leaves under the box grown around [low, high], from the region or the tree;
    // false when they cannot be kept.
    bool refill(const btBvhTriangleMeshShape& soup, btOptimizedBvh& tree, const btVector3& low, const btVector3& high,
                SoupLeafRegion* region);
    // The gathering itself, into leaves_, taking faces from earlier_ where it can.
    bool gather(const btBvhTriangleMeshShape& soup, btOptimizedBvh& tree, const QuantizedNodeArray& nodes, int end,
                const btVector3& low, const btVector3& high, SoupLeafRegion* region);

    // What passes_over and pass read and write come first, on the object's first two lines:
    // most parts of a body are passed by every step, and read nothing else of their cache.
    btVector3 reach_low_{0, 0, 0};  // the box they were gathered under
    btVector3 reach_high_{0, 0, 0};
    btVector3 last_centre_{0, 0, 0};  // of the previous query
    btVector3 step_{0, 0, 0};         // how far the query's centre moved since
    const btBvhTriangleMeshShape* soup_ = nullptr;  // what the leaves belong to
    const btOptimizedBvh* tree_ = nullptr;
    btScalar above_ = 0;              // a height over every leaf kept (passes_over)
    int deferred_ = 0;         // queries left to hand to Bullet's walk after a box too big to keep
    bool seen_ = false;               // whether last_centre_ holds a query
    bool valid_ = false;
    bool distrusted_ = false;  // the tree has a node smaller than one under it: always Bullet's walk
    int walks_ = 0;
    std::vector<Leaf> leaves_;
    std::vector<Leaf> earlier_;  // the leaves before a refill, whose faces it takes over
};

}  // namespace velkstra::physics_detail
