// A built convex hull answers Bullet's support and distance queries exactly as Bullet's own hull
// over the same points would: the contacts of every car part depend on it to the bit.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/shape3d.hpp"

using namespace velkstra;

namespace {

bool same_bits(const btVector3& a, const btVector3& b) {
    return std::memcmp(&a.x(), &b.x(), sizeof(float)) == 0 && std::memcmp(&a.y(), &b.y(), sizeof(float)) == 0 &&
           std::memcmp(&a.z(), &b.z(), sizeof(float)) == 0;
}

// Three rounded rings one above the other, as a car body is laid out: every point a corner.
std::vector<Vector3> rings() {
    std::vector<Vector3> pts;
    const float widths[3] = {0.72f, 0.85f, 0.77f}, heights[3] = {-0.13f, 0.13f, 0.43f};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 32; ++i) {
            const double a = i * 3.14159265358979 / 16.0;
            pts.emplace_back(float(widths[r] * std::cos(a)), heights[r], float(1.4 * std::sin(a)));
        }
    return pts;
}

// A cube's corners (equal dots on faces and edges) with its centre and a repeated corner.
std::vector<Vector3> cube_with_extras() {
    std::vector<Vector3> pts;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) pts.emplace_back(x, y, z);
    pts.emplace_back(0.0f, 0.0f, 0.0f);
    pts.emplace_back(1.0f, 1.0f, 1.0f);
    return pts;
}

// A sphere of latitude rings whose poles repeat, as the differential colliders are sampled.
std::vector<Vector3> sampled_sphere() {
    std::vector<Vector3> pts;
    for (int v = 0; v <= 8; ++v)
        for (int u = 0; u < 16; ++u) {
            const double phi = 3.14159265358979 * v / 8, theta = 2 * 3.14159265358979 * u / 16;
            pts.emplace_back(float(0.216 * std::sin(phi) * std::cos(theta)), float(0.19 + 0.146 * std::cos(phi)),
                             float(0.135 * std::sin(phi) * std::sin(theta)));
        }
    return pts;
}

// Four hundred points spread over a ball, every one a corner: more than the search keeps aside.
std::vector<Vector3> fine_ball() {
    std::vector<Vector3> pts;
    for (int i = 0; i < 400; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / 400.0, r = std::sqrt(1.0 - y * y), a = i * 2.399963229728653;
        pts.emplace_back(float(r * std::cos(a)), float(y), float(r * std::sin(a)));
    }
    return pts;
}

// Five points: one whole lane and one padded.
std::vector<Vector3> wedge() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, 0.6f, 0.6f}}; }

struct Pair {
    std::shared_ptr<const physics_detail::BuiltShape> built;
    const btConvexShape* hull = nullptr;
    std::unique_ptr<btConvexHullShape> reference;  // Bullet's own hull over the very same points
};

Pair build(std::vector<Vector3> points) {
    Pair p;
    auto shape = ConvexPolygonShape3D::make(std::move(points));
    p.built = shape->built();
    p.hull = static_cast<const btConvexShape*>(p.built->shape.get());
    const auto* as_hull = static_cast<const btConvexHullShape*>(p.built->shape.get());
    p.reference = std::make_unique<btConvexHullShape>(&as_hull->getUnscaledPoints()[0].x(), as_hull->getNumPoints());
    p.reference->setMargin(p.hull->getMargin());
    return p;
}

std::vector<btVector3> directions() {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    std::vector<btVector3> dirs = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},   {0, -1, 0}, {0, 0, 1},    {0, 0, -1},
                                   {1, 1, 0},  {1, 1, 1},  {-1, 1, -1}, {0, 0, 0},  {-0.0f, 0, 0}, {inf, 0, 0},
                                   {inf, 1, 0}, {nan, 0, 0}, {nan, nan, nan}, {1e-30f, 0, 0}, {3e38f, 3e38f, 0}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) dirs.emplace_back(u(rng), u(rng), u(rng));
    // Directions along the rings' sides and corners, where neighbours come close to a tie.
    for (int i = 0; i < 256; ++i) {
        const double a = i * 3.14159265358979 / 128.0;
        dirs.emplace_back(float(std::cos(a)), 0.0f, float(std::sin(a)));
        dirs.emplace_back(float(std::cos(a)), 0.3f, float(std::sin(a)));
    }
    return dirs;
}

}  // namespace

TEST(HullSupport, EveryDirectionFindsBulletsOwnPoint) {
    const std::vector<std::vector<Vector3>> clouds = {rings(), cube_with_extras(), sampled_sphere(), fine_ball(), wedge()};
    const std::vector<btVector3> dirs = directions();
    for (std::size_t c = 0; c < clouds.size(); ++c) {
        Pair p = build(clouds[c]);
        for (const btVector3& scaling : {btVector3(1, 1, 1), btVector3(2.0f, 0.5f, 1.25f)}) {
            const_cast<btConvexShape*>(p.hull)->setLocalScaling(scaling);
            p.reference->setLocalScaling(scaling);
            for (std::size_t i = 0; i < dirs.size(); ++i) {
                const btVector3& d = dirs[i];
                EXPECT_TRUE(same_bits(p.hull->localGetSupportVertexWithoutMarginNonVirtual(d),
                                      p.reference->localGetSupportVertexWithoutMarginNonVirtual(d)))
                    << "cloud " << c << " direction " << i;
                EXPECT_TRUE(same_bits(p.hull->localGetSupportVertexNonVirtual(d), p.reference->localGetSupportVertexNonVirtual(d)))
                    << "cloud " << c << " direction " << i;
                // The virtual search (rays and casts) gives Bullet's point too, for any finite direction.
                if (std::isfinite(d.x()) && std::isfinite(d.y()) && std::isfinite(d.z())) {
                    EXPECT_TRUE(same_bits(p.hull->localGetSupportingVertexWithoutMargin(d),
                                          p.reference->localGetSupportingVertexWithoutMargin(d)))
                        << "cloud " << c << " direction " << i;
                }
            }
        }
    }
}

TEST(HullSupport, DistancesAndContactsMatchBulletsHull) {
    btBoxShape box(btVector3(1.7f, 0.1f, 2.2f));  // a deck a car rolls over
    box.setMargin(0.04f);
    btGjkEpaPenetrationDepthSolver epa;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (const auto& cloud : {rings(), sampled_sphere()}) {
        Pair p = build(cloud);
        for (int i = 0; i < 300; ++i) {
            btDiscreteCollisionDetectorInterface::ClosestPointInput input;
            input.m_transformA.setIdentity();
            input.m_transformB.setRotation(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.0f * u(rng)));
            // From clear of the deck to half sunk into it.
            input.m_transformB.setOrigin(btVector3(2.0f * u(rng), 0.35f + 0.5f * u(rng), 2.5f * u(rng)));
            const auto closest = [&](const btConvexShape* hull) {
                btVoronoiSimplexSolver simplex;
                btGjkPairDetector gjk(&box, hull, &simplex, &epa);
                btPointCollector out;
                gjk.getClosestPoints(input, out, nullptr);
                return out;
            };
            const btPointCollector ours = closest(p.hull), bullets = closest(p.reference.get());
            ASSERT_EQ(ours.m_hasResult, bullets.m_hasResult) << i;
            if (!ours.m_hasResult) continue;
            EXPECT_EQ(std::memcmp(&ours.m_distance, &bullets.m_distance, sizeof(float)), 0) << i;
            EXPECT_TRUE(same_bits(ours.m_normalOnBInWorld, bullets.m_normalOnBInWorld)) << i;
            EXPECT_TRUE(same_bits(ours.m_pointInWorld, bullets.m_pointInWorld)) << i;
        }
    }
}
