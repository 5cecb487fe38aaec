// The leaves of a soup's tree kept near a moving box: whatever the box does, the triangles handed
// on are the ones Bullet's own walk of the tree hands on, in its order, with its corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/fast_path/collision/soup_leaf_cache.hpp"
#include "tests/engine/physics/bullet_fixtures.hpp"

using velkstra::physics_detail::describe_soup_face;
using velkstra::physics_detail::SoupFace;
using velkstra::physics_detail::SoupFaceCallback;
using velkstra::physics_detail::SoupLeafCache;
using velkstra::physics_detail::SoupLeafRegion;

namespace {

// Every triangle handed to it, bit for bit; a described one counts as wrong unless its box and
// plane are, to the bit, those its corners give.
struct Recorder : SoupFaceCallback {
    struct Seen {
        int part, index;
        float corners[9];
        bool described_right;
        bool operator==(const Seen& o) const {
            return part == o.part && index == o.index && std::memcmp(corners, o.corners, sizeof(corners)) == 0 &&
                   described_right == o.described_right;
        }
    };
    std::vector<Seen> seen;
    void processTriangle(btVector3* triangle, int part, int index) override {
        Seen s{part, index, {}, true};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) s.corners[k * 3 + c] = triangle[k][c];
        seen.push_back(s);
    }
    void processFace(const SoupFace& face, int part, int index) override {
        SoupFace fresh;
        for (int k = 0; k < 3; ++k) fresh.corner[k] = face.corner[k];
        describe_soup_face(fresh);
        const auto same = [](const btVector3& a, const btVector3& b) {
            return std::memcmp(&a, &b, 3 * sizeof(btScalar)) == 0;
        };
        btVector3 corners[3] = {face.corner[0], face.corner[1], face.corner[2]};
        processTriangle(corners, part, index);
        seen.back().described_right = same(face.low, fresh.low) && same(face.high, fresh.high) &&
                                      same(face.front, fresh.front) && face.twice_area == fresh.twice_area &&
                                      face.flat == fresh.flat;
    }
};

// A bumpy ground of two parts (one with 16-bit indices), `cells` by `cells` squares of `size`
// metres each, over a tree Bullet builds.
struct Ground {
    std::vector<float> vertices[2];
    std::vector<int> wide;
    std::vector<unsigned short> narrow;
    btTriangleIndexVertexArray arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;

    Ground(int cells, float size, float lift) {
        for (int part = 0; part < 2; ++part) {
            const float x0 = part == 0 ? 0.0f : cells * size;  // side by side along x
            for (int i = 0; i <= cells; ++i)
                for (int k = 0; k <= cells; ++k) {
                    const float x = x0 + i * size, z = k * size;
                    vertices[part].insert(vertices[part].end(),
                                          {x, lift + 0.3f * std::sin(x * 0.7f) * std::cos(z * 0.45f), z});
                }
            for (int i = 0; i < cells; ++i)
                for (int k = 0; k < cells; ++k) {
                    const int a = i * (cells + 1) + k, b = a + 1, c = a + cells + 1, d = c + 1;
                    for (const int v : {a, b, c, c, b, d}) {
                        if (part == 0)
                            wide.push_back(v);
                        else
                            narrow.push_back(static_cast<unsigned short>(v));
                    }
                }
        }
        velkstra::physics_test::add_wide_and_narrow_parts(arrays, vertices, wide, narrow);
        shape = std::make_unique<btBvhTriangleMeshShape>(&arrays, true, true);
    }
};

std::vector<Recorder::Seen> bullets_walk(const btBvhTriangleMeshShape& soup, const btVector3& low, const btVector3& high) {
    Recorder r;
    soup.processAllTriangles(&r, low, high);
    return r.seen;
}

std::vector<Recorder::Seen> cached(SoupLeafCache& cache, const btBvhTriangleMeshShape& soup, const btVector3& low,
                                   const btVector3& high, SoupLeafRegion* region = nullptr) {
    Recorder r;
    cache.process_faces(soup, r, low, high, region);
    return r.seen;
}

}  // namespace

// Boxes moving over the ground as car parts do and as they seldom do: the cache answers every
// step as Bullet's walk does, keeps no more than a pair may, and walks the tree far less often
// than it is asked where the box moves steadily.
TEST(SoupLeafCache, AnswersEveryStepAsTheTreesOwnWalk) {
    Ground ground(24, 1.5f, 0.0f);
    struct Path {
        const char* name;
        btVector3 half;   // the box's half size
        btVector3 start;  // its centre at the first step
        btVector3 step;   // its move per step
        float turn;       // the heading's change per step (radians)
        float jitter;     // random shake per step, metres
        int steps;
        bool steady;  // whether the tree should be walked in few of the steps
    };
    const Path paths[] = {
        {"wheel driving straight", {0.35f, 0.35f, 0.2f}, {3, 0.2f, 5}, {0.4f, 0, 0.05f}, 0, 0, 160, true},
        {"body cornering", {1.0f, 0.4f, 2.0f}, {20, 0.5f, 18}, {0.35f, 0, 0}, 0.03f, 0.002f, 200, true},
        {"part at rest, rocking", {0.5f, 0.3f, 0.5f}, {10, 0.1f, 10}, {0, 0, 0}, 0, 0.004f, 120, true},
        // Over the edge of the tree's bounds and beyond, where the query is clamped.
        {"leaving the ground", {0.6f, 0.3f, 0.6f}, {60, 0.2f, 30}, {0.5f, 0.05f, 0.4f}, 0, 0, 80, false},
        {"under the ground", {0.6f, 0.3f, 0.6f}, {12, -3.0f, 12}, {0.1f, 0, 0.1f}, 0, 0, 40, false},
        // More leaves than a pair may keep: Bullet's walk answers.
        {"box over half the ground", {18, 1, 18}, {36, 0, 18}, {0.1f, 0, 0}, 0, 0, 60, false},
        // Thrown about: a new place every step.
        {"teleporting", {0.4f, 0.4f, 0.4f}, {18, 0.2f, 18}, {0, 0, 0}, 0, 9.0f, 60, false},
    };
    for (const Path& p : paths) {
        SoupLeafCache cache;
        std::mt19937 shake(7);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        btVector3 centre = p.start, step = p.step;
        int mismatches = 0;
        for (int n = 0; n < p.steps; ++n) {
            // A turning box's bounds change shape as well as place.
            const float heading = p.turn * static_cast<float>(n);
            const float c = std::fabs(std::cos(heading)), s = std::fabs(std::sin(heading));
            const btVector3 half(c * p.half.x() + s * p.half.z(), p.half.y(), s * p.half.x() + c * p.half.z());
            const btVector3 low = centre - half, high = centre + half;
            if (cached(cache, *ground.shape, low, high) != bullets_walk(*ground.shape, low, high)) ++mismatches;
            EXPECT_LE(cache.room(), SoupLeafCache::MOST_LEAVES) << p.name;
            step = step.rotate(btVector3(0, 1, 0), p.turn);
            centre += step + btVector3(unit(shake), unit(shake) * 0.2f, unit(shake)) * p.jitter;
        }
        EXPECT_EQ(mismatches, 0) << p.name;
        if (p.steady) {
            EXPECT_LT(cache.walks(), p.steps / 4) << p.name;
        }
    }
}

// A query the tree cannot place, or a tree built without quantised boxes, goes to Bullet's walk.
TEST(SoupLeafCache, LeavesToBulletWhatItCannotKeep) {
    Ground ground(8, 2.0f, 0.0f);
    btBvhTriangleMeshShape plain(&ground.arrays, false, true);
    SoupLeafCache cache;
    const float nan = std::nanf("");
    const struct {
        const char* name;
        const btBvhTriangleMeshShape* soup;
        btVector3 low, high;
    } cases[] = {
        {"plain tree", &plain, {3, -1, 3}, {5, 1, 5}},
        {"no number", ground.shape.get(), {nan, -1, 3}, {5, 1, 5}},
        {"infinite", ground.shape.get(), {3, -1, 3}, {5, 1, INFINITY}},
        {"quantised tree", ground.shape.get(), {3, -1, 3}, {5, 1, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cached(cache, *c.soup, c.low, c.high), bullets_walk(*c.soup, c.low, c.high)) << c.name;
    EXPECT_FALSE(bullets_walk(*ground.shape, {3, -1, 3}, {5, 1, 5}).empty());
}

// A node whose box does not hold a leaf under it hides that leaf from Bullet's walk; the cache,
// which would find the leaf among those it keeps, stops answering for that tree instead.
TEST(SoupLeafCache, ATreeWhoseNodesDoNotHoldTheirLeavesIsLeftToBullet) {
    Ground ground(16, 1.0f, 0.0f);
    QuantizedNodeArray& nodes = ground.shape->getOptimizedBvh()->getQuantizedNodeArray();
    // The first inner node below the root: shrink its box to a sliver along x.
    int inner = 1;
    while (nodes[inner].isLeafNode()) ++inner;
    nodes[inner].m_quantizedAabbMax[0] = nodes[inner].m_quantizedAabbMin[0];
    SoupLeafCache cache;
    int met = 0;
    for (int n = 0; n < 60; ++n) {
        const btVector3 centre(0.5f + 0.5f * static_cast<float>(n), 0.0f, 4.0f);
        const btVector3 low = centre - btVector3(0.6f, 0.5f, 0.6f), high = centre + btVector3(0.6f, 0.5f, 0.6f);
        const auto expected = bullets_walk(*ground.shape, low, high);
        met += static_cast<int>(expected.size());
        EXPECT_EQ(cached(cache, *ground.shape, low, high), expected) << "step " << n;
    }
    EXPECT_GT(met, 0);
    EXPECT_FALSE(cache.answering());
}

// One cache handed another soup (its owner's pair never is, but the key must not mistake one
// for the other) answers for the new one.
TEST(SoupLeafCache, AnotherSoupStartsAfresh) {
    Ground first(8, 2.0f, 0.0f), second(8, 2.0f, 0.25f);
    SoupLeafCache cache;
    const btVector3 low(5, -1, 5), high(6, 1, 6);
    EXPECT_EQ(cached(cache, *first.shape, low, high), bullets_walk(*first.shape, low, high));
    const auto on_second = bullets_walk(*second.shape, low, high);
    ASSERT_FALSE(on_second.empty());
    EXPECT_EQ(cached(cache, *second.shape, low, high), on_second);
    cache.clear();
    EXPECT_EQ(cache.room(), 0u);
    EXPECT_EQ(cached(cache, *first.shape, low, high), bullets_walk(*first.shape, low, high));
}

// A box passed by must be one the walk would hand no triangle, and passing it by must leave the
// cache as the walk would (the same refills follow): boxes hovering a hair over the ground's
// crests, sinking into them and rising again, and far above.
TEST(SoupLeafCache, PassesByOnlyBoxesThatMeetNoTriangle) {
    Ground ground(24, 1.5f, 0.0f);
    // The crest nearest (9, 9): the ground's highest point there, to start the boxes from.
    float crest = -1;
    for (const float& y : ground.vertices[0]) crest = std::max(crest, y);
    struct Path {
        const char* name;
        btVector3 half;
        btVector3 start;  // the box's centre at the first step
        btVector3 step;
        int steps;
        bool passes;  // whether some steps should be passed by
    };
    const Path paths[] = {
        {"sinking onto the crests", {0.3f, 0.1f, 0.3f}, {2, crest + 0.1f + 0.003f, 9}, {0.05f, -0.00002f, 0.02f}, 300, true},
        {"rising off the crests", {0.3f, 0.1f, 0.3f}, {2, crest + 0.1f - 0.004f, 9}, {0.05f, 0.0002f, 0.02f}, 60, true},
        {"far above, driving", {1.0f, 0.4f, 2.0f}, {3, 2.5f, 4}, {0.3f, 0, 0.2f}, 100, true},
        {"in the ground, driving", {0.35f, 0.35f, 0.2f}, {3, -0.1f, 5}, {0.4f, 0, 0.05f}, 100, false},
        {"dropping through", {0.5f, 0.3f, 0.5f}, {10, 1.5f, 10}, {0.02f, -0.04f, 0.0f}, 90, true},
    };
    for (const Path& p : paths) {
        SoupLeafCache passing, walking;
        btVector3 centre = p.start;
        int mismatches = 0, passed = 0;
        for (int n = 0; n < p.steps; ++n) {
            const btVector3 low = centre - p.half, high = centre + p.half;
            const auto expected = bullets_walk(*ground.shape, low, high);
            if (passing.passes_over(*ground.shape, low, high)) {
                passing.pass(low, high);
                ++passed;
                mismatches += !expected.empty();
            } else {
                mismatches += cached(passing, *ground.shape, low, high) != expected;
            }
            mismatches += cached(walking, *ground.shape, low, high) != expected;
            centre += p.step;
        }
        EXPECT_EQ(mismatches, 0) << p.name;
        EXPECT_EQ(passing.walks(), walking.walks()) << p.name;
        EXPECT_EQ(passed > 0, p.passes) << p.name << ": " << passed << " passed by";
    }
}

// The parts of one body sharing the body's region: each part's answer stays Bullet's walk's for
// its own box, whatever the body does, with the tree walked far less often than the parts refill
// where the body moves steadily; a region that cannot keep its leaves (a body over half the
// ground) or a tree it cannot trust leaves the parts to their own walks, still exact.
TEST(SoupLeafCache, PartsOfABodyTakingTheirLeavesFromItsRegionAnswerAsTheTreesOwnWalk) {
    struct Path {
        const char* name;
        float size;       // of the body, which scales its parts' places and boxes
        btVector3 start;  // its centre at the first step
        btVector3 step;
        float turn;
        float jitter;
        int steps;
        bool steady;
        bool bad_tree;  // a node shrunk so that it no longer holds its leaves
    };
    const Path paths[] = {
        {"driving straight", 1, {3, 0.3f, 5}, {0.4f, 0, 0.05f}, 0, 0, 160, true, false},
        {"cornering, shaken", 1, {20, 0.3f, 18}, {0.35f, 0, 0}, 0.03f, 0.003f, 200, true, false},
        {"at rest", 1, {12, 0.2f, 12}, {0, 0, 0}, 0, 0.002f, 100, true, false},
        {"leaving the ground", 1, {55, 0.3f, 30}, {0.5f, 0.05f, 0.4f}, 0, 0, 60, false, false},
        {"teleporting", 1, {18, 0.3f, 18}, {0, 0, 0}, 0, 9.0f, 60, false, false},
        {"a body over half the ground", 12, {30, 0.3f, 18}, {0.1f, 0, 0}, 0, 0, 60, false, false},
        {"over a tree it cannot trust", 1, {1, 0.3f, 4}, {0.4f, 0, 0}, 0, 0, 60, false, true},
    };
    // Four wheels and a floor pan, about a car's: where each sits on the body and its half size.
    const struct {
        btVector3 at, half;
    } parts[] = {{{1.3f, -0.1f, 0.8f}, {0.35f, 0.35f, 0.2f}},
                 {{1.3f, -0.1f, -0.8f}, {0.35f, 0.35f, 0.2f}},
                 {{-1.3f, -0.1f, 0.8f}, {0.35f, 0.35f, 0.2f}},
                 {{-1.3f, -0.1f, -0.8f}, {0.35f, 0.35f, 0.2f}},
                 {{0, 0.2f, 0}, {2.0f, 0.2f, 0.9f}}};
    for (const Path& p : paths) {
        Ground ground(24, 1.5f, 0.0f);
        if (p.bad_tree) {
            QuantizedNodeArray& nodes = ground.shape->getOptimizedBvh()->getQuantizedNodeArray();
            int inner = 1;
            while (nodes[inner].isLeafNode()) ++inner;
            nodes[inner].m_quantizedAabbMax[0] = nodes[inner].m_quantizedAabbMin[0];
        }
        // The body the region asks its box of: a compound of the parts' boxes.
        std::vector<std::unique_ptr<btBoxShape>> boxes;
        btCompoundShape compound;
        for (const auto& part : parts) {
            boxes.push_back(std::make_unique<btBoxShape>(part.half * p.size));
            compound.addChildShape(btTransform(btQuaternion::getIdentity(), part.at * p.size), boxes.back().get());
        }
        btCollisionObject body;
        body.setCollisionShape(&compound);
        SoupLeafRegion region;
        SoupLeafCache caches[5];
        std::mt19937 shake(11);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        btVector3 centre = p.start, step = p.step;
        int mismatches = 0, met = 0;
        for (int n = 0; n < p.steps; ++n) {
            const btTransform pose(btQuaternion(btVector3(0, 1, 0), p.turn * static_cast<float>(n)), centre);
            body.setWorldTransform(pose);
            const btCollisionObjectWrapper wrap(nullptr, &compound, &body, body.getWorldTransform(), -1, -1);
            region.set_body(&wrap);
            for (int k = 0; k < 5; ++k) {
                btVector3 low, high;
                compound.getChildShape(k)->getAabb(pose * compound.getChildTransform(k), low, high);
                const auto expected = bullets_walk(*ground.shape, low, high);
                met += static_cast<int>(expected.size());
                mismatches += cached(caches[k], *ground.shape, low, high, &region) != expected;
                EXPECT_LE(caches[k].room(), SoupLeafCache::MOST_LEAVES) << p.name;
            }
            region.set_body(nullptr);
            EXPECT_LE(region.room(), SoupLeafRegion::MOST_LEAVES) << p.name;
            step = step.rotate(btVector3(0, 1, 0), p.turn);
            centre += step + btVector3(unit(shake), unit(shake) * 0.2f, unit(shake)) * p.jitter;
        }
        EXPECT_EQ(mismatches, 0) << p.name;
        EXPECT_GT(met, 0) << p.name;
        if (p.steady) {
            int part_walks = 0;
            for (const SoupLeafCache& cache : caches) part_walks += cache.walks();
            EXPECT_EQ(part_walks, 0) << p.name;
            EXPECT_LT(region.walks(), p.steps / 8) << p.name;
        }
    }
}
