// Our closest-point search between convex cores gives Bullet's answer: for random poses of every
// kind of core the game builds, the same verdict (a point or none) away from the reach's edge, and
// where there is a point, the same normal, point and distance within Bullet's own convergence.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/detail/bullet_state.hpp"
#include "engine/physics/fast_path/collision/convex_distance.hpp"
#include "engine/physics/shape3d.hpp"

using namespace velkstra;
using physics_detail::ConvexCore;
using physics_detail::CoreDistance;
using physics_detail::CoreVerdict;

namespace {

struct Kind {
    std::string name;
    const btConvexShape* shape;
};

class ConvexDistance : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<Vector3> ring_hull;  // a car body's shape: rings of points, many on one plane
        for (const float y : {-0.13f, 0.13f, 0.43f})
            for (int i = 0; i < 32; ++i) {
                const double a = i * 3.14159265358979 / 16.0;
                ring_hull.emplace_back(float(0.8 * std::cos(a)), y, float(1.5 * std::sin(a)));
            }
        const std::vector<std::pair<std::string, std::shared_ptr<Shape3D>>> made = {
            {"hull", ConvexPolygonShape3D::make(ring_hull)},
            {"bar", BoxShape3D::make({1.56f, 0.16f, 0.16f})},
            {"box", BoxShape3D::make({1.4f, 0.5f, 2.2f})},
            {"tyre x", CylinderShape3D::make(0.38f, 0.32f, Axis::X)},
            {"drum y", CylinderShape3D::make(0.3f, 0.5f, Axis::Y)},
            {"drum z", CylinderShape3D::make(0.25f, 0.4f, Axis::Z)},
            {"capsule", CapsuleShape3D::make(0.07f, 1.2f)},
        };
        for (const auto& [name, shape] : made) {
            kept_.push_back(shape);
            kinds_.push_back({name, static_cast<const btConvexShape*>(shape->built()->shape.get())});
        }
        triangle_ = std::make_unique<btTriangleShape>(btVector3(-1.5f, 0, -1), btVector3(2, 0.1f, -0.5f), btVector3(0.2f, -0.05f, 2));
        triangle_->setMargin(0.04f);
        kinds_.push_back({"triangle", triangle_.get()});
    }

    std::vector<std::shared_ptr<Shape3D>> kept_;
    std::unique_ptr<btTriangleShape> triangle_;
    std::vector<Kind> kinds_;
};

btTransform random_pose(std::mt19937& rng, float spread) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    return btTransform(btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng)),
                       btVector3(spread * u(rng), spread * u(rng), spread * u(rng)));
}

// The gap between the two shapes' surfaces along `normal` (from b towards a), margins included,
// by Bullet's own support points of their cores.
btScalar gap_along(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb,
                   const btVector3& normal) {
    const btVector3 on_a = ta(a.localGetSupportVertexWithoutMarginNonVirtual(-normal * ta.getBasis()));
    const btVector3 on_b = tb(b.localGetSupportVertexWithoutMarginNonVirtual(normal * tb.getBasis()));
    return normal.dot(on_a - on_b) - a.getMarginNonVirtual() - b.getMarginNonVirtual();
}

}  // namespace

TEST_F(ConvexDistance, AgreesWithBulletsSearchForEveryKindOfPair) {
    btGjkEpaPenetrationDepthSolver epa;
    std::mt19937 rng(11);
    const btScalar breaking = 0.02f;
    int touching = 0, tried = 0, unsure = 0, bullet_short = 0, flat = 0;
    for (const Kind& first : kinds_)
        for (const Kind& second : kinds_) {
            if (first.shape == second.shape && first.name == "triangle") continue;  // never met
            const btScalar reach = first.shape->getMargin() + second.shape->getMargin() + breaking;
            for (int i = 0; i < 600; ++i) {
                const btTransform ta = random_pose(rng, 0.3f);
                // Placed near touching: b moved out along a random axis until the two are just apart.
                btTransform tb = random_pose(rng, 0.3f);
                const btVector3 out = btVector3(float(rng() % 200) - 100, float(rng() % 200) - 100, float(rng() % 200) - 100)
                                          .normalized();
                btVoronoiSimplexSolver simplex;
                btPointCollector bullet;
                for (int k = 0; k < 60; ++k) {
                    btGjkPairDetector probe(first.shape, second.shape, &simplex, &epa);
                    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
                    input.m_transformA = ta;
                    input.m_transformB = tb;
                    btPointCollector found;
                    probe.getClosestPoints(input, found, nullptr);
                    if (found.m_hasResult && found.m_distance > -0.01f) break;
                    tb.getOrigin() += out * 0.05f;
                }
                // A little farther or nearer, so that both sides of the reach are met.
                tb.getOrigin() += out * (0.08f * float(rng() % 1000) / 1000.0f - 0.02f);

                ConvexCore ca, cb;
                ASSERT_TRUE(physics_detail::describe_core(*first.shape, ta, ca)) << first.name;
                ASSERT_TRUE(physics_detail::describe_core(*second.shape, tb, cb)) << second.name;
                CoreDistance ours;
                const CoreVerdict verdict = physics_detail::core_distance(ca, cb, reach, ours);
                ++tried;
                if (verdict == CoreVerdict::Unsure) {
                    ++unsure;
                    continue;
                }
                btGjkPairDetector search(first.shape, second.shape, &simplex, &epa);
                btDiscreteCollisionDetectorInterface::ClosestPointInput input;
                input.m_transformA = ta;
                input.m_transformB = tb;
                input.m_maximumDistanceSquared = reach * reach;
                bullet = btPointCollector();
                search.getClosestPoints(input, bullet, nullptr);
                const std::string pair = first.name + " / " + second.name + " #" + std::to_string(i);
                // A point counts as a manifold keeps it: no farther than the breaking threshold.
                const bool ours_kept = verdict == CoreVerdict::Touching && ours.distance <= breaking;
                const bool bullet_kept = bullet.m_hasResult && bullet.m_distance <= breaking;
                // Near the edge, Bullet's own stopping short (below) may tip its verdict.
                if (bullet.m_hasResult && std::fabs(bullet.m_distance - breaking) < 2e-3f) continue;
                if (verdict == CoreVerdict::Touching && std::fabs(ours.distance - breaking) < 2e-3f) continue;
                ASSERT_EQ(ours_kept, bullet_kept) << pair << " at " << bullet.m_distance;
                if (!ours_kept) continue;
                ++touching;
                // Ours is a point pair of the two shapes, so never nearer than the truth, and
                // farther by a tenth of a millimetre at most (where rounding stalls the search);
                // where it is nearer than Bullet's, Bullet stopped short (it ends a search on a
                // point within a centimetre of one it has).
                EXPECT_LT(ours.distance, bullet.m_distance + 1e-4f) << pair;
                if (ours.distance < bullet.m_distance - 1e-5f) {
                    ++bullet_short;
                    continue;
                }
                if ((ours.normal - bullet.m_normalOnBInWorld).length() > 1e-3f ||
                    (ours.on_b - bullet.m_pointInWorld).length() > 1e-4f) {
                    // Near-parallel faces: the gap hardly changes with the direction, and Bullet's
                    // search settles for a direction near the best. Ours is the best: the shapes
                    // lie as far apart along its normal as it says.
                    EXPECT_NEAR(gap_along(*first.shape, ta, *second.shape, tb, ours.normal), ours.distance, 1e-4f) << pair;
                    ++flat;
                }
                EXPECT_LT((ours.on_a - (ours.on_b + ours.normal * ours.distance)).length(), 1e-5f) << pair;
            }
        }
    // The poses meet both verdicts, and overlapping cores (left to Bullet) stay the exception.
    EXPECT_GT(touching, tried / 4);
    EXPECT_LT(unsure, tried / 10);
}

// A soup's triangle at a car's distance from the world's origin keeps its accuracy: the search
// works near the pair, not near the soup's origin. The same pair moved near the origin gives
// the same answer, and Bullet's there.
TEST_F(ConvexDistance, FarFromTheOriginAsNearIt) {
    const btConvexShape* tyre = kinds_[3].shape;
    const btVector3 far(390, 0, 610);
    const btVector3 corners[] = {{0, 0, 0}, {4, 0.1f, 1}, {1, 0.05f, 4}};
    btTriangleShape far_face(corners[0] + far, corners[1] + far, corners[2] + far);
    btTriangleShape near_face(corners[0], corners[1], corners[2]);
    far_face.setMargin(0.04f);
    near_face.setMargin(0.04f);
    // A tyre leaning on a slightly tilted face, its rim's lowest corner nearest.
    const btTransform near_pose(btQuaternion(btVector3(0, 0, 1), 0.3f), btVector3(1.6f, 0.55f, 1.8f));
    btTransform far_pose = near_pose;
    far_pose.getOrigin() += far;
    CoreDistance far_answer, near_answer;
    ConvexCore ca, cb;
    ASSERT_TRUE(physics_detail::describe_core(*tyre, far_pose, ca));
    ASSERT_TRUE(physics_detail::describe_core(far_face, btTransform::getIdentity(), cb));
    ASSERT_EQ(physics_detail::core_distance_to_triangle(ca, cb, 1.0f, far_answer), CoreVerdict::Touching);
    ASSERT_TRUE(physics_detail::describe_core(*tyre, near_pose, ca));
    ASSERT_TRUE(physics_detail::describe_core(near_face, btTransform::getIdentity(), cb));
    ASSERT_EQ(physics_detail::core_distance_to_triangle(ca, cb, 1.0f, near_answer), CoreVerdict::Touching);
    EXPECT_NEAR(far_answer.distance, near_answer.distance, 1e-4f);
    EXPECT_LT((far_answer.on_b - far - near_answer.on_b).length(), 2e-4f);

    btGjkEpaPenetrationDepthSolver epa;
    btVoronoiSimplexSolver simplex;
    btGjkPairDetector search(tyre, &near_face, &simplex, &epa);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = near_pose;
    input.m_transformB = btTransform::getIdentity();
    btPointCollector bullet;
    search.getClosestPoints(input, bullet, nullptr);
    ASSERT_TRUE(bullet.m_hasResult);
    EXPECT_NEAR(near_answer.distance, bullet.m_distance, 1e-4f);
    EXPECT_LT((near_answer.normal - bullet.m_normalOnBInWorld).length(), 1e-3f);
    // The rim's lowest point is nearest, its foot on the face (where Bullet's search stops a few
    // tenths of a millimetre along the rim's flat bottom).
    btVector3 normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]).normalized();
    if (normal.dot(near_pose.getOrigin() - corners[0]) < 0) normal = -normal;
    const btVector3 lowest = near_pose(tyre->localGetSupportVertexWithoutMarginNonVirtual(-normal * near_pose.getBasis()));
    const btVector3 foot = lowest - normal * normal.dot(lowest - corners[0]);
    EXPECT_LT((near_answer.on_b - (foot + normal * 0.04f)).length(), 1e-5f);
}

// Cores that overlap are not ours to answer: Bullet's penetration solver takes them.
TEST_F(ConvexDistance, OverlappingCoresAreLeftToBullet) {
    for (const Kind& first : kinds_)
        for (const Kind& second : kinds_) {
            if (first.name == "triangle" && second.name == "triangle") continue;
            ConvexCore ca, cb;
            ASSERT_TRUE(physics_detail::describe_core(*first.shape, btTransform::getIdentity(), ca));
            // Turned, and moved so that both centres meet.
            btTransform tb(btQuaternion(btVector3(1, 2, 3).normalized(), 0.7f));
            ASSERT_TRUE(physics_detail::describe_core(*second.shape, tb, cb));
            tb.getOrigin() += ca.centre() - cb.centre();
            ASSERT_TRUE(physics_detail::describe_core(*second.shape, tb, cb));
            CoreDistance ours;
            EXPECT_EQ(physics_detail::core_distance(ca, cb, 1.0f, ours), CoreVerdict::Unsure) << first.name << " / " << second.name;
            if (second.name == "triangle") {  // as the soup asks it
                EXPECT_EQ(physics_detail::core_distance_to_triangle(ca, cb, 1.0f, ours), CoreVerdict::Unsure) << first.name;
            }
        }
}

// A tyre resting on an arena's floor (one box a hundred metres across) anywhere on it: the
// difference's points are tens of metres long, so rounding blurs the search's last steps far
// above its usual closeness. Ours answers still, at the true distance and along the floor's normal.
TEST(ConvexDistanceFloor, ATyreOnAHugeBoxIsAnsweredAnywhereOnIt) {
    btBoxShape floor(btVector3(55.0f, 0.5f, 47.0f));
    btCylinderShapeX tyre(btVector3(0.13f, 0.36f, 0.36f));
    const btScalar reach = floor.getMargin() + tyre.getMargin() + 0.02f;
    struct Case {
        float x, z, turn, gap;
    };
    const Case cases[] = {
        {0, 0, 0, 0.01f},      {36.5f, 18.5f, 0.3f, 0.004f}, {-73.0f + 20, 18.5f, 1.2f, -0.006f},
        {35.2f, -44.5f, 2.0f, 0.015f}, {-54.2f, 13.0f, -0.7f, 0.0f},  {54.0f, -40.0f, 3.0f, -0.01f},
    };
    for (const Case& c : cases) {
        // The floor's top at y = 0.5; the tyre's lowest line `gap` above it.
        const btTransform pose(btQuaternion(btVector3(0, 1, 0), c.turn), btVector3(c.x, 0.5f + 0.36f + c.gap, c.z));
        ConvexCore ca, cb;
        ASSERT_TRUE(physics_detail::describe_core(tyre, pose, ca));
        ASSERT_TRUE(physics_detail::describe_core(floor, btTransform::getIdentity(), cb));
        CoreDistance ours;
        ASSERT_EQ(physics_detail::core_distance(ca, cb, reach, ours), CoreVerdict::Touching) << c.x << ", " << c.z;
        EXPECT_NEAR(ours.distance, c.gap, 1e-4f) << c.x << ", " << c.z;
        EXPECT_LT((ours.normal - btVector3(0, 1, 0)).length(), 1e-3f) << c.x << ", " << c.z;
        EXPECT_NEAR(ours.on_b.y(), 0.5f, 1e-4f) << c.x << ", " << c.z;
    }
}

namespace {

// The exact gap between a cylinder's core and a triangle, in doubles, by projecting a point onto
// each in turn until it settles (for two convex sets apart, the pair it settles on is nearest).
struct Exact {
    btVector3 on_cylinder, on_triangle;  // the cores' nearest points
    double distance;
};

struct D3 {
    double x, y, z;
    D3 operator+(D3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator-(D3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 operator*(double k) const { return {x * k, y * k, z * k}; }
    double dot(D3 o) const { return x * o.x + y * o.y + z * o.z; }
};
D3 d3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btVector3 back(D3 v) { return {btScalar(v.x), btScalar(v.y), btScalar(v.z)}; }

// The triangle's point nearest p (by the regions of its corners and edges).
D3 nearest_on_triangle(D3 p, D3 a, D3 b, D3 c) {
    const D3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const D3 bp = p - b;
    const double d3_ = ab.dot(bp), d4 = ac.dot(bp);
    if (d3_ >= 0 && d4 <= d3_) return b;
    const double vc = d1 * d4 - d3_ * d2;
    if (vc <= 0 && d1 >= 0 && d3_ <= 0) return a + ab * (d1 / (d1 - d3_));
    const D3 cp = p - c;
    const double d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const double va = d3_ * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3_) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3_) / ((d4 - d3_) + (d5 - d6)));
    const double denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

Exact exact_gap(const btCylinderShape& cylinder, const btTransform& pose, const btVector3* corners) {
    const int up = cylinder.getUpAxis();
    const btVector3 half = cylinder.getHalfExtentsWithoutMargin();
    const double radius = half[up == 0 ? 1 : 0], height = half[up];
    const D3 centre = d3(pose.getOrigin()), axis = d3(pose.getBasis().getColumn(up));
    const auto onto_cylinder = [&](D3 q) {
        const D3 d = q - centre;
        const double h = d.dot(axis);
        const D3 radial = d - axis * h;
        const double r = std::sqrt(radial.dot(radial));
        const D3 base = centre + axis * std::clamp(h, -height, height);
        return r > radius ? base + radial * (radius / r) : base + radial;
    };
    const D3 a = d3(corners[0]), b = d3(corners[1]), c = d3(corners[2]);
    D3 y = (a + b + c) * (1.0 / 3), x = onto_cylinder(y);
    for (int i = 0; i < 20000; ++i) {
        const D3 next_y = nearest_on_triangle(x, a, b, c);
        const D3 next_x = onto_cylinder(next_y);
        const D3 moved = (next_y - y) + (next_x - x);
        y = next_y;
        x = next_x;
        if (moved.dot(moved) < 1e-26) break;
    }
    const D3 gap = x - y;
    return {back(x), back(y), std::sqrt(gap.dot(gap))};
}

// A cylinder with the game's margin (Bullet's own would be a tenth of its smallest half extent).
template <class Cylinder>
Cylinder with_margin(Cylinder cylinder) {
    cylinder.setMargin(0.04f);
    return cylinder;
}

// Our answer for a cylinder against a triangle (margins as the soup gives them), held to the exact
// gap: the same verdict, distance and normal, and points that lie on the two shapes.
void expect_exact(const btCylinderShape& cylinder, const btTransform& pose, const btVector3* corners,
                  const std::string& label, CoreDistance* answer = nullptr) {
    btTriangleShape face(corners[0], corners[1], corners[2]);
    face.setMargin(0.0f);
    ConvexCore ca, cb;
    ASSERT_TRUE(physics_detail::describe_core(cylinder, pose, ca));
    ASSERT_TRUE(physics_detail::describe_core(face, btTransform::getIdentity(), cb));
    const btScalar reach = cylinder.getMargin() + 0.02f;
    CoreDistance ours;
    const CoreVerdict verdict = physics_detail::core_distance_to_triangle(ca, cb, reach, ours);
    const Exact exact = exact_gap(cylinder, pose, corners);
    // Cores within two millimetres are Bullet's penetration solver's (and either, near that).
    if (exact.distance < 0.0025) {
        if (exact.distance < 0.0015) {
            EXPECT_EQ(verdict, CoreVerdict::Unsure) << label;
        }
        return;
    }
    const double distance = exact.distance - cylinder.getMargin();
    if (std::fabs(distance - reach) < 1e-4) return;  // either verdict stands at the reach's edge
    ASSERT_EQ(verdict, distance < reach ? CoreVerdict::Touching : CoreVerdict::Apart) << label << " at " << distance;
    if (verdict != CoreVerdict::Touching) return;
    EXPECT_NEAR(ours.distance, distance, 1e-5) << label;
    const btVector3 normal = (exact.on_cylinder - exact.on_triangle).normalized();
    EXPECT_LT((ours.normal - normal).length(), 1e-3f) << label;
    // On the triangle, and the tyre's surface point the distance off along the normal.
    const btVector3 on = ours.on_b;
    EXPECT_LT((on - back(nearest_on_triangle(d3(on), d3(corners[0]), d3(corners[1]), d3(corners[2])))).length(), 1e-5f)
        << label;
    EXPECT_LT((ours.on_a - (ours.on_b + ours.normal * ours.distance)).length(), 1e-5f) << label;
    if (answer) *answer = ours;
}

}  // namespace

// A tyre (and a drum on its cap) beside a triangle whose face it does not lie over: an edge or a
// corner is nearest, and the answer is the exact gap. Where a stretch of the edge is nearest (an
// edge along the axle under the tread, across a cap), the point is its middle.
TEST(ConvexDistanceEdges, ACylinderBesideATriangleMeetsItsEdgeOrCornerAtTheExactGap) {
    const btCylinderShapeX tyre = with_margin(btCylinderShapeX(btVector3(0.16f, 0.38f, 0.38f)));  // core: 0.34 by 0.12
    const btCylinderShape drum = with_margin(btCylinderShape(btVector3(0.3f, 0.25f, 0.3f)));
    struct Case {
        const char* name;
        const btCylinderShape* shape;
        btTransform pose;
        btVector3 corners[3];
        float middle_x, middle_z;  // where a nearest stretch has its middle (NAN: a single point)
    };
    const float none = NAN;
    const btQuaternion level = btQuaternion::getIdentity();
    const Case cases[] = {
        {"edge along the axle ahead of the lowest line", &tyre, btTransform(level, btVector3(0, 0.385f, 0)),
         {{-2, 0, 0.03f}, {2, 0, 0.03f}, {0, 0, 3}}, 0.0f, 0.03f},
        {"edge along the rolling line under the tread", &tyre, btTransform(level, btVector3(0, 0.385f, 0)),
         {{0.05f, 0, -3}, {-3, 0, 0}, {0.05f, 0, 3}}, 0.05f, 0.0f},
        {"diagonal edge beside the tread, the rim nearest", &tyre, btTransform(level, btVector3(0, 0.345f, 0)),
         {{0.13f, 0, -0.5f}, {0.2f, 0, 0.5f}, {2, 0.3f, 0}}, none, none},
        {"corner under the rim", &tyre, btTransform(level, btVector3(0, 0.345f, 0)),
         {{0.14f, 0, 0.1f}, {1, -0.2f, 0.5f}, {1, -0.2f, -0.3f}}, none, none},
        {"turned and leaning over a crest's edge", &tyre,
         btTransform(btQuaternion(0.6f, 0, 0.2f), btVector3(0.1f, 0.39f, -0.05f)), {{-2, 0, 0}, {2, 0, 0}, {0, -0.7f, 2}},
         none, none},
        {"climbing onto a kerb's top edge", &tyre, btTransform(btQuaternion(0.1f, 0, 0), btVector3(0, 0.29f, -0.34f)),
         {{-2, 0.12f, -0.02f}, {2, 0.12f, -0.02f}, {0, 0.12f, 2}}, none, none},
        {"drum's cap over an edge", &drum, btTransform(level, btVector3(0, 0.255f, 0)),
         {{-0.2f, 0, -2}, {-3, 0, 0}, {-0.2f, 0, 2}}, -0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        CoreDistance ours;
        ours.distance = NAN;
        expect_exact(*c.shape, c.pose, c.corners, c.name, &ours);
        ASSERT_FALSE(std::isnan(ours.distance)) << c.name << ": no contact";
        if (!std::isnan(c.middle_x)) {
            EXPECT_NEAR(ours.on_b.x(), c.middle_x, 1e-4f) << c.name;
            EXPECT_NEAR(ours.on_b.z(), c.middle_z, 1e-4f) << c.name;
        }
    }

    // Sunk through the face's middle, the cores overlap: Bullet's penetration solver answers.
    const btVector3 under[] = {{-2, 0, -2}, {2, 0, -2}, {0, 0, 3}};
    btTriangleShape face(under[0], under[1], under[2]);
    ConvexCore ca, cb;
    ASSERT_TRUE(physics_detail::describe_core(tyre, btTransform(level, btVector3(0, 0.2f, 0)), ca));
    ASSERT_TRUE(physics_detail::describe_core(face, btTransform::getIdentity(), cb));
    CoreDistance sunk;
    EXPECT_EQ(physics_detail::core_distance_to_triangle(ca, cb, 0.06f, sunk), CoreVerdict::Unsure);
}

// Tyres anywhere around a road's triangle and a sliver, turned every way: the exact gap each time.
TEST(ConvexDistanceEdges, TyresAroundATriangleMeetItAtTheExactGap) {
    const btCylinderShapeX tyre = with_margin(btCylinderShapeX(btVector3(0.16f, 0.38f, 0.38f)));
    const btVector3 triangles[][3] = {
        {{-1.2f, 0, -0.8f}, {1.5f, 0.08f, -0.4f}, {0.1f, -0.05f, 1.6f}},
        {{-1, 0, 0}, {1, 0.01f, 0.002f}, {0.2f, 0.02f, 0.001f}},  // a sliver
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int answered = 0;
    for (const auto& corners : triangles)
        for (int i = 0; i < 1500; ++i) {
            const btQuaternion turn(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng));
            btTransform pose(turn, btVector3(1.8f * u(rng), 0, 1.8f * u(rng)));
            // Lifted until its lowest point lies a little above or below the triangle's highest.
            const btVector3 lowest = pose(tyre.localGetSupportingVertex(btVector3(0, -1, 0) * pose.getBasis()));
            pose.getOrigin() += btVector3(0, 0.1f - lowest.y() + 0.07f * u(rng), 0);
            ConvexCore ca;
            ASSERT_TRUE(physics_detail::describe_core(tyre, pose, ca));
            // Where the cores come within a few millimetres, Bullet's penetration solver answers.
            if (exact_gap(tyre, pose, corners).distance < 0.003) continue;
            const std::string label = "#" + std::to_string(i);
            expect_exact(tyre, pose, corners, label);
            if (HasFatalFailure()) return;
            ++answered;
        }
    EXPECT_GT(answered, 1000);
}
