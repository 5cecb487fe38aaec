// Two colliders shown apart before Bullet's closest-point search are so: the search finds them
// farther apart than the reach, for every kind of car part and any turn, by their turned boxes or
// by the axis a search parted them on a step before.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/fast_path/fast_path.hpp"
#include "engine/physics/shape3d.hpp"

using namespace velkstra;

// Each ordered pair of the five shapes, a shape with itself included, is tried in 400 random
// poses, and the quick test's verdict is held against a full closest-point search. The check runs
// one way: a pose the quick test leaves undecided is skipped, so it may be cautious but may not
// call a near pair apart.
TEST(ApartPairs, PartsJudgedApartAreBeyondTheReach) {
    // Three rings of 32 points make 96 in all, on an ellipse 0.8 by 1.5. The angle steps by a
    // sixteenth of pi, so i = 8 gives a quarter turn and the point (0, y, 1.5), and i = 32 would
    // repeat the first.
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
    // The fixed seed repeats the same poses from run to run of one build. Draws made as arguments
    // of one constructor have no set order in C++, so another compiler may see other poses.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const btScalar reach = 0.02f;
    int judged_apart = 0, tried = 0;
    for (const auto& first : parts)
        for (const auto& second : parts) {
            // The cast is unchecked, so the list may hold only shapes Bullet builds as convex; the
            // pointers are borrowed from the list.
            const auto* a = static_cast<const btConvexShape*>(first->built()->shape.get());
            const auto* b = static_cast<const btConvexShape*>(second->built()->shape.get());
            for (int i = 0; i < 400; ++i) {
                // Angles up to 3.2 either way pass pi, so every turn about the drawn axis can come
                // up.
                btTransform ta(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng)),
                               btVector3(u(rng), u(rng), u(rng)));
                btTransform tb(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng)),
                               btVector3(2.5f * u(rng), 2.5f * u(rng), 2.5f * u(rng)));
                ++tried;
                if (!physics_detail::parts_clearly_apart(*a, ta, *b, tb, reach)) continue;
                ++judged_apart;
                // A new simplex and detector for each pose keep the reference answer free of
                // anything left from the pose before.
                btVoronoiSimplexSolver simplex;
                btGjkPairDetector gjk(a, b, &simplex, &epa);
                btDiscreteCollisionDetectorInterface::ClosestPointInput input;
                input.m_transformA = ta;
                input.m_transformB = tb;
                btPointCollector out;
                gjk.getClosestPoints(input, out, nullptr);
                if (out.m_hasResult) { EXPECT_GT(out.m_distance, reach) << "pair " << int(first->type()) << "/" << int(second->type()) << " at " << i; }
            }
        }
    // Near misses are common in these poses: the test is not idle.
    EXPECT_GT(judged_apart, tried / 5);
    // With 25 pairs of 400 poses, more than 2000 and fewer than 10000 must be judged apart; a test
    // that always said yes would fail here.
    EXPECT_LT(judged_apart, tried);
}

// The axis a search parted two parts on, one step later, as it was and as turned with the first
// part since: where either still shows them apart, they are; a degenerate axis shows nothing.
TEST(ApartPairs, PartsApartAlongAnEarlierAxisAreBeyondTheReach) {
    std::vector<Vector3> ring_hull;
    for (const float y : {-0.13f, 0.13f, 0.43f})
        for (int i = 0; i < 32; ++i) {
            const double a = i * 3.14159265358979 / 16.0;
            ring_hull.emplace_back(float(0.8 * std::cos(a)), y, float(1.5 * std::sin(a)));
        }
    const std::vector<std::shared_ptr<Shape3D>> parts = {
        ConvexPolygonShape3D::make(ring_hull), BoxShape3D::make({1.56f, 0.16f, 0.16f}),
        CylinderShape3D::make(0.38f, 0.32f, Axis::X), CapsuleShape3D::make(0.07f, 1.2f)};
    btGjkEpaPenetrationDepthSolver epa;
    // Runs Bullet's search afresh and, if asked, hands back the axis it ended on, which can be
    // read only after the search has run.
    const auto distance = [&](const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb,
                              btVector3* axis) {
        btVoronoiSimplexSolver simplex;
        btGjkPairDetector gjk(a, b, &simplex, &epa);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = ta;
        input.m_transformB = tb;
        btPointCollector out;
        gjk.getClosestPoints(input, out, nullptr);
        if (axis) *axis = gjk.getCachedSeparatingAxis();
        // The -1 for no result lies below the reach, so such a starting pose is dropped by the
        // caller.
        return out.m_hasResult ? out.m_distance : btScalar(-1);
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const btScalar reach = 0.02f;
    int judged_apart = 0, judged_carried = 0, tried = 0;
    for (const auto& first : parts)
        for (const auto& second : parts) {
            const auto* a = static_cast<const btConvexShape*>(first->built()->shape.get());
            const auto* b = static_cast<const btConvexShape*>(second->built()->shape.get());
            for (int i = 0; i < 300; ++i) {
                const btTransform ta(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng)),
                                     btVector3(u(rng), u(rng), u(rng)));
                const btTransform tb(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng)),
                                     btVector3(2.0f * u(rng), 2.0f * u(rng), 2.0f * u(rng)));
                btVector3 axis;
                // Only poses beyond the reach have an axis that parted them: 0.03 goes on, 0.015
                // is dropped and not counted as tried.
                if (distance(a, ta, b, tb, &axis) <= reach) continue;
                // A step later: b has moved by up to 10 cm and turned by up to 0.1 rad, and a has
                // turned by up to 0.1 rad.
                const btTransform moved(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 0.1f * u(rng)) * tb.getRotation(),
                                        tb.getOrigin() + btVector3(0.1f * u(rng), 0.1f * u(rng), 0.1f * u(rng)));
                const btTransform turned_a(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 0.1f * u(rng)) * ta.getRotation(),
                                           ta.getOrigin());
                ++tried;
                // A vector times a basis applies the transpose, which takes the world axis into
                // the first part's own frame; the turned basis then brings it back to the world.
                // If the part turned 0.1 rad about y, the axis (1, 0, 0) becomes about (0.995, 0,
                // -0.0998).
                const btVector3 carried = turned_a.getBasis() * (axis * ta.getBasis());
                const bool apart = physics_detail::apart_along(*a, turned_a, *b, moved, axis, reach);
                const bool apart_carried = physics_detail::apart_along(*a, turned_a, *b, moved, carried, reach);
                judged_carried += apart_carried;
                if (!apart && !apart_carried) continue;
                ++judged_apart;
                const btScalar now = distance(a, turned_a, b, moved, nullptr);
                if (now >= 0) { EXPECT_GT(now, reach) << "pair " << int(first->type()) << "/" << int(second->type()) << " at " << i; }
            }
        }
    // Most pairs apart stay shown apart by their earlier axis, either way: the test is not idle.
    EXPECT_GT(judged_apart, tried / 2);
    // Counted on its own, so that the unturned axis cannot make up for a carried one that shows
    // too little.
    EXPECT_GT(judged_carried, tried / 2);
    EXPECT_LT(judged_apart, tried);

    // The hull against itself 50 up: it is only 0.56 high, so the gap is plain and a refusal below
    // can come only from the axis.
    const auto* hull = static_cast<const btConvexShape*>(parts[0]->built()->shape.get());
    const btTransform far(btQuaternion::getIdentity(), btVector3(0, 50, 0));
    for (const btVector3& degenerate : {btVector3(0, 0, 0), btVector3(NAN, 0, 0)})
        EXPECT_FALSE(physics_detail::apart_along(*hull, far, *hull, btTransform::getIdentity(), degenerate, reach));
    // The same poses with a usable axis, pointing from the second part to the first; its length of
    // 3 shows that it need not be a unit vector.
    EXPECT_TRUE(physics_detail::apart_along(*hull, far, *hull, btTransform::getIdentity(), btVector3(0, 3, 0), reach));
}
