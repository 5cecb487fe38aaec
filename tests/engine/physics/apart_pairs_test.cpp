// Two colliders judged clearly apart before Bullet's closest-point search are so: the search
// finds them farther apart than the reach, for every kind of car part and any turn.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/shape3d.hpp"

using namespace velkstra;

TEST(ApartPairs, PartsJudgedApartAreBeyondTheReach) {
    std::vector<Vector3> ring_hull;
    for (const float y : {-0.13f, 0.13f, 0.43f})
        for (int i = 0; i < 32; ++i) {
            const double a = i * 3.14159265358979 / 16.0;
            ring_hull.emplace_back(float(0.8 * std::cos(a)), y, float(1.5 * std::sin(a)));
        }
    const std::vector<std::shared_ptr<Shape3D>> parts = {
        ConvexPolygonShape3D::make(ring_hull), BoxShape3D::make({1.56f, 0.16f, 0.16f}), BoxShape3D::make({3.4f, 0.2f, 4.4f}),
        CylinderShape3D::make(0.38f, 0.32f, Axis::X), CapsuleShape3D::make(0.07f, 1.2f)};
    btGjkEpaPenetrationDepthSolver epa;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const btScalar reach = 0.02f;
    int judged_apart = 0, tried = 0;
    for (const auto& first : parts)
        for (const auto& second : parts) {
            const auto* a = static_cast<const btConvexShape*>(first->built()->shape.get());
            const auto* b = static_cast<const btConvexShape*>(second->built()->shape.get());
            for (int i = 0; i < 400; ++i) {
                btTransform ta(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng)),
                               btVector3(u(rng), u(rng), u(rng)));
                btTransform tb(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng)),
                               btVector3(2.5f * u(rng), 2.5f * u(rng), 2.5f * u(rng)));
                ++tried;
                if (!physics_detail::parts_clearly_apart(*a, ta, *b, tb, reach)) continue;
                ++judged_apart;
                btVoronoiSimplexSolver simplex;
                btGjkPairDetector gjk(a, b, &simplex, &epa);
                btDiscreteCollisionDetectorInterface::ClosestPointInput input;
                input.m_transformA = ta;
                input.m_transformB = tb;
                btPointCollector out;
                gjk.getClosestPoints(input, out, nullptr);
                if (out.m_hasResult) EXPECT_GT(out.m_distance, reach) << "pair " << int(first->type()) << "/" << int(second->type()) << " at " << i;
            }
        }
    // Near misses are common in these poses: the test is not idle.
    EXPECT_GT(judged_apart, tried / 5);
    EXPECT_LT(judged_apart, tried);
}
