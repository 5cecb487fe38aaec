// Private to engine/physics: the triangles of a still triangle soup near where a caller keeps
// casting its rays (a car's wheels, every step from nearly the same place), so the rays meet
// them without walking the soup's tree each time (soup_ray_cache.cpp).
#pragma once

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

#include "engine/core/object.hpp"
#include "engine/physics/fast_path/collision/vector_lanes.hpp"

namespace velkstra::physics_detail {

#if (defined(__GNUC__) || defined(__clang__)) && !defined(BT_USE_DOUBLE_PRECISION)
#define VELKSTRA_RAY_LANES 1
using RayMask = int __attribute__((vector_size(16)));
static_assert(sizeof(btVector3) == sizeof(VectorLanes));
// Whether the first three lanes of a comparison hold.
inline bool first_three(RayMask m) {
#ifdef __SSE__
    return (_mm_movemask_ps(reinterpret_cast<__m128>(m)) & 7) == 7;
#else
    return (m[0] & m[1] & m[2]) != 0;
#endif
}
#endif

// Bullet's btVector3::setMin and setMax as its headers do them (a float takes the other's only
// where that is smaller, or larger; of two zeros the first stays), four floats at a time.
[[gnu::always_inline]] inline void lower_to(btVector3& v, const btVector3& other) {
#ifdef VELKSTRA_RAY_LANES
    const VectorLanes a = vector_lanes(v), b = vector_lanes(other);
    store_lanes(v, b < a ? b : a);
#else
    v.setMin(other);
#endif
}
[[gnu::always_inline]] inline void raise_to(btVector3& v, const btVector3& other) {
#ifdef VELKSTRA_RAY_LANES
    const VectorLanes a = vector_lanes(v), b = vector_lanes(other);
    store_lanes(v, a < b ? b : a);
#else
    v.setMax(other);
#endif
}

// Whether `p` lies strictly inside the box low..high (each of its first three coordinates).
[[gnu::always_inline]] inline bool strictly_inside(const btVector3& p, const btVector3& low, const btVector3& high) {
#ifdef VELKSTRA_RAY_LANES
    const VectorLanes q = vector_lanes(p);
    return first_three((q > vector_lanes(low)) & (q < vector_lanes(high)));
#else
    return p.x() > low.x() && p.x() < high.x() && p.y() > low.y() && p.y() < high.y() && p.z() > low.z() &&
           p.z() < high.z();
#endif
}

#ifdef VELKSTRA_RAY_LANES
// Bullet keeps a tree's quantization to itself; pointers to its numbers, named from a class
// derived for nothing else, read them.
struct TreeQuantization : btQuantizedBvh {
    static const btVector3& low(const btQuantizedBvh& t) { return t.*(&TreeQuantization::m_bvhAabbMin); }
    static const btVector3& high(const btQuantizedBvh& t) { return t.*(&TreeQuantization::m_bvhAabbMax); }
    static const btVector3& scale(const btQuantizedBvh& t) { return t.*(&TreeQuantization::m_bvhQuantization); }
};
#endif


// The quantized box around points, as the tree's walk quantizes a ray's box (Bullet's
// quantizeWithClamp of the low corner, then of the high one, to the bit).
[[gnu::always_inline]] inline void quantized_box(const btQuantizedBvh& tree, const btVector3& low, const btVector3& high, unsigned short* qlow,
                   unsigned short* qhigh) {
#ifdef VELKSTRA_RAY_LANES
    const VectorLanes least = vector_lanes(TreeQuantization::low(tree));
    const VectorLanes most = vector_lanes(TreeQuantization::high(tree));
    const VectorLanes scale = vector_lanes(TreeQuantization::scale(tree));
    // Clamped as setMax then setMin clamp, scaled as Bullet scales; a float within the tree's
    // range turns into the same whole number through an int as straight into its short.
    const auto scaled = [&](VectorLanes p) {
        p = p < least ? least : p;
        p = most < p ? most : p;
        return (p - least) * scale;
    };
    const RayMask l = __builtin_convertvector(scaled(vector_lanes(low)), RayMask);
    const RayMask h = __builtin_convertvector(scaled(vector_lanes(high)) + VectorLanes{1, 1, 1, 1}, RayMask);
    for (int k = 0; k < 3; ++k) {
        qlow[k] = static_cast<unsigned short>(static_cast<unsigned short>(l[k]) & 0xfffe);
        qhigh[k] = static_cast<unsigned short>(static_cast<unsigned short>(h[k]) | 1);
    }
#else
    tree.quantizeWithClamp(qlow, low, 0);
    tree.quantizeWithClamp(qhigh, high, 1);
#endif
}

// A triangle as Bullet's ray test starts from it: its corners, the (unnormalized) normal of
// their turn, the plane's offset along it and the edges' tolerance, worked out once with Bullet's
// operations so every ray through it answers to the bit as if they were worked out anew.
struct SoupRayFace {
    btVector3 corners[3];
    btVector3 face;
    btScalar plane = 0;
    btScalar tolerance = 0;
};

// The face of corners v[0..2] (read as Bullet's triangle ray test reads them).
void describe_ray_face(const btVector3* corners, SoupRayFace& out);

// A ray set up as Bullet's ray walks set it up for their slab tests: its ends, the inverse of its
// unit direction (a huge number across an axis it does not run along), the signs of that inverse
// and its length along the direction.
// Left unset until set up (a batch keeps a few on the stack).
struct RayLine {
    btVector3 from, to, inverse;
    unsigned int sign[3];
    btScalar lambda_max;
    bool finite;  // every float of `inverse` is finite (see ray_meets_ordered_box)
};

// Whether the inverse of a line's direction has no infinity (a direction's float too small for
// its inverse to be one).
[[gnu::always_inline]] inline bool finite_inverse(const btVector3& inverse) {
#ifdef VELKSTRA_RAY_LANES
    const VectorLanes most{BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT};
    const VectorLanes lanes = vector_lanes(inverse);
    return first_three((lanes <= most) & (-lanes <= most));
#else
    return std::abs(inverse.x()) <= BT_LARGE_FLOAT && std::abs(inverse.y()) <= BT_LARGE_FLOAT &&
           std::abs(inverse.z()) <= BT_LARGE_FLOAT;
#endif
}

// The line from → to as the broadphase's walk sets it up (the direction normalized as is), and
// whether the soup tree's walk (which normalizes only a direction that is not vanishingly short)
// sets it up the same.
[[gnu::always_inline]] inline bool set_up_ray_line(const btVector3& from, const btVector3& to, RayLine& line) {
    const btVector3 along = to - from;
    const bool as_tree = along.length2() >= SIMD_EPSILON * SIMD_EPSILON;
    const btVector3 direction = along.normalized();
    line.from = from;
    line.to = to;
    for (int k = 0; k < 3; ++k) {
        line.inverse[k] = direction[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[k];
        line.sign[k] = line.inverse[k] < btScalar(0);
    }
    line.lambda_max = direction.dot(along);
    line.finite = finite_inverse(line.inverse);
    return as_tree;
}

// Bullet's slab test (btRayAabb2) of a line set up as above against a box whose corners are
// finite and in order (a tree's leaf, read back from its quantized box), from 0 to the line's
// length, to the same answer. Each axis's entering and leaving fractions are Bullet's sums; where
// none can be NaN (a finite inverse), each axis enters no later than it leaves, and Bullet's tests
// in turn come to the latest entry being no later than the earliest leaving, before the length and
// after the start: worked out so, three axes at once.
[[gnu::always_inline]] inline bool ray_meets_ordered_box(const RayLine& line, const btVector3* bounds) {
#ifdef VELKSTRA_RAY_LANES
    if (line.finite) {
        const VectorLanes low = vector_lanes(bounds[0]), high = vector_lanes(bounds[1]);
        const VectorLanes from = vector_lanes(line.from), inverse = vector_lanes(line.inverse);
        const RayMask back = inverse < VectorLanes{0, 0, 0, 0};
        const VectorLanes enter = ((back ? high : low) - from) * inverse;
        const VectorLanes leave = ((back ? low : high) - from) * inverse;
        const btScalar first = std::max(std::max(enter[0], enter[1]), enter[2]);
        const btScalar last = std::min(std::min(leave[0], leave[1]), leave[2]);
        return first <= last && first < line.lambda_max && last > btScalar(0);
    }
#endif
    btScalar enter = 1;
    return btRayAabb2(line.from, line.inverse, line.sign, bounds, enter, 0, line.lambda_max);
}

// One leaf of a soup's quantized tree: its box as the tree stores it and as Bullet's ray walk
// reads it back, and its triangle as Bullet's ray test reads it from the mesh.
struct SoupRayLeaf {
    unsigned short low[3];
    unsigned short high[3];
    int node = 0;  // in the tree's node array
    int part = 0;
    int triangle = 0;
    btVector3 bounds[2];
    SoupRayFace triangle_face;
};

// The leaves of one soup whose boxes meet a box (in the soup's frame, quantized as its tree is),
// in the order the tree stores them, which is the order Bullet's ray walk reaches them.
struct SoupRayWindow {
    ObjectId caller;  // none: kept for batches that name no body, found by where they are
    // Compared, never read (the body may be gone). The body's build tells a body rebuilt in place
    // (the same Bullet object with new colliders) or a new body where a gone one stood.
    const btCollisionObject* object = nullptr;
    std::uint64_t build = 0;
    unsigned short low[3] = {0, 0, 0};
    unsigned short high[3] = {0, 0, 0};
    std::vector<SoupRayLeaf> leaves;
    // A grid across the rays (over the two axes they run least along): per cell, in order, the
    // leaves whose boxes reach into it, so a ray within one cell looks at a handful of leaves.
    static constexpr int CELLS = 8;
    int across[2] = {0, 2};
    std::vector<std::uint32_t> cell_start;  // CELLS * CELLS + 1 offsets into cell_leaves
    std::vector<std::uint16_t> cell_leaves;
    // Off when the box holds too many leaves to beat the tree, or a face could not be read.
    bool usable = false;
    std::uint64_t used = 0;  // the batch that last asked for it
    // The middle of the last batch's box, once there was one: a new window reaches ahead along
    // the way the batches move.
    btVector3 center{0, 0, 0};
    bool moved = false;

    // The last batch's rays in the soup's frame, set up once for every leaf they meet as the
    // tree's walk sets a ray up: its quantized box, its slab test, and the one grid cell its box
    // lies in (-1: several). `inside`: the ray's box lies in the window.
    struct Ray : RayLine {
        unsigned short low[3] = {0, 0, 0};
        unsigned short high[3] = {0, 0, 0};
        int cell = -1;
        bool inside = false;
    };
    std::vector<Ray> rays;
};

// Bullet's test of a ray from → to (a soup's frame) against one triangle, operation for
// operation as its triangle ray callback does it, so the answer is the same to the bit: true
// where the ray crosses the face nearer than `nearest`, with the fraction and the face's unit
// normal. `flags` are the callback's (backfaces filtered, normal kept unflipped).
bool ray_crosses_triangle(const btVector3* corners, const btVector3& from, const btVector3& to, unsigned int flags,
                          btScalar nearest, btScalar& fraction, btVector3& normal);
// The same test of a face described beforehand.
bool ray_crosses_face(const SoupRayFace& face, const btVector3& from, const btVector3& to, unsigned int flags,
                      btScalar nearest, btScalar& fraction, btVector3& normal);

class SoupRayCache {
public:
    // How far around a batch's rays a new window reaches, in the soup's frame, and for how many
    // more batches moving as the last one did: a car at speed stays inside it for a dozen steps.
    static constexpr btScalar REACH = 0.2f;
    static constexpr btScalar AHEAD = 24.0f;
    // Windows kept at once; the one unused longest makes room for a new caller.
    static constexpr std::size_t CAPACITY = 32;
    // Beyond this many leaves, or batches this long along an axis, a window is slower than the
    // tree's walk.
    static constexpr std::size_t MOST_LEAVES = 1024;
    static constexpr btScalar MOST_EXTENT = 8.0f;

    // Whether rays against `object` can go through a window: a still body whose only collider
    // is a triangle soup with a quantized tree.
    static bool serves(const btCollisionObject& object);

    // The window of `caller` over `object` (one `serves` accepts, built as `build`) holding the
    // segments of `lines` (world, set up by set_up_ray_line; `as_tree[i]`: its answer), made anew
    // when they left it or the body was rebuilt, with those rays set up for `cast`; null when the
    // rays are better served by the tree.
    const SoupRayWindow* window(ObjectId caller, const btCollisionObject& object, std::uint64_t build,
                                const RayLine* lines, const bool* as_tree, std::size_t count);

    // Casts ray `ray` of the batch `window` was last asked for at the soup of its body, exactly as
    // Bullet's ray test of that soup does (the same leaves in the same order, the same triangle
    // test), handing hits to `cb`. False, with nothing done, when the ray leaves the window. The
    // body must not have moved since.
    bool cast(const SoupRayWindow& window, std::size_t ray, const btCollisionObject& object,
              btCollisionWorld::RayResultCallback& cb);

    std::size_t windows() const { return windows_.size(); }
    // How many windows have been (re)made, and rays cast through them, for the tests.
    std::uint64_t fills() const { return fills_; }
    std::uint64_t rays() const { return rays_; }

private:
    // Fills `w` with the leaves meeting its box; `same_soup`: the leaves it holds are of this
    // soup as it stands (the same body and build), and may be taken over.
    void fill(SoupRayWindow& w, const btCollisionObject& object, bool same_soup);
    // For a batch that names no body: a window over `object` that holds the batch's box
    // (quantized), or else the one last asked for nearest the batch's middle (in the soup's
    // frame), if near enough; end() for a new one.
    std::vector<SoupRayWindow>::iterator nameless_window(const btCollisionObject& object, std::uint64_t build,
                                                         const btVector3& center, const unsigned short* qlow,
                                                         const unsigned short* qhigh);

    std::vector<SoupRayWindow> windows_;
    // The faces of a still soup read so far, by node of its tree, for every window over it to
    // take over: the cars of a race follow one another over the same road.
    struct ReadFaces {
        const btCollisionObject* object = nullptr;  // compared, never read
        std::uint64_t build = 0;
        std::vector<std::int32_t> slot;  // per node of the tree: its face in `faces`, or -1
        std::vector<SoupRayFace> faces;
        std::uint64_t used = 0;
    };
    // Soups whose faces are kept at once, the largest tree kept (in nodes) and the most faces kept
    // of one soup; beyond either, faces are read for each window as it is made.
    static constexpr std::size_t READ_SOUPS = 4;
    static constexpr int MOST_READ_NODES = 1 << 20;
    static constexpr std::size_t MOST_READ_FACES = 1 << 16;
    // The faces read of `object` as built `build`, whose tree has `nodes` nodes; null when its
    // tree is too large to keep them.
    ReadFaces* read_faces(const btCollisionObject& object, std::uint64_t build, int nodes);

    std::vector<std::uint32_t> cell_fill_;
    std::vector<SoupRayLeaf> spare_leaves_;
    std::vector<ReadFaces> read_;
    std::vector<btVector3> points_;  // the batch's ray ends in the soup's frame, from and to by turns
    std::vector<char> same_line_;    // per ray of the batch: set up as its line in the world is
    std::uint64_t batches_ = 0;
    std::uint64_t fills_ = 0;
    std::uint64_t rays_ = 0;
};

}  // namespace velkstra::physics_detail
