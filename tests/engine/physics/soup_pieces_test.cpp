// The small pieces the soup contacts are built from, each against the Bullet code it stands in for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "engine/physics/fast_path/collision/soup_part_math.hpp"
#include "engine/physics/detail/soup_triangle.hpp"
#include "tests/engine/physics/bullet_fixtures.hpp"

using velkstra::physics_detail::capsule_support;
using velkstra::physics_detail::cylinder_support;
using velkstra::physics_detail::exact_capsule_axis;
using velkstra::physics_detail::exact_cylinder_axis;
using velkstra::physics_detail::over_triangle;
using velkstra::physics_detail::read_soup_triangle;
using velkstra::physics_detail::soup_part_pose;
using velkstra::physics_detail::SoupTriangleReader;
using velkstra::physics_detail::turned_by_columns;

namespace {

bool same_bits(const btTransform& a, const btTransform& b) {
    // Every float of the three rows and the origin, the padding floats included.
    return std::memcmp(&a, &b, sizeof(btTransform)) == 0;
}

btTransform turned(float yaw, float pitch, float roll, const btVector3& at) {
    btQuaternion q;
    q.setEulerZYX(roll, yaw, pitch);
    return btTransform(q, at);
}

}  // namespace

// A part's pose from the body's pose and the part's place in it: Bullet's product to the bit,
// whatever the two hold (negative zeros, huge and tiny numbers, an infinity or a NaN).
TEST(SoupPartPose, IsBulletsProductToTheBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        btTransform body, part;
    };
    std::vector<Case> cases = {
        {"both identity", btTransform::getIdentity(), btTransform::getIdentity()},
        {"a turned car, a wheel beside it", turned(0.7f, 0.05f, -0.02f, {120.5f, 0.31f, -48.25f}),
         btTransform(btQuaternion::getIdentity(), btVector3(-0.8f, -0.2f, 1.3f))},
        {"negative zeros in both", btTransform(btMatrix3x3(-0.0f, 0, 1, 0, 1, -0.0f, -1, 0, -0.0f), btVector3(-0.0f, 0, 2)),
         btTransform(btMatrix3x3(1, -0.0f, 0, -0.0f, 1, 0, 0, 0, 1), btVector3(0, -0.0f, -0.0f))},
        {"huge and tiny", btTransform(btMatrix3x3(1e30f, 1e-30f, 3, -2e20f, 1, 1e-38f, 0.5f, -7, 1e-40f), btVector3(1e30f, -1e-30f, 0)),
         btTransform(btMatrix3x3(1e10f, 2, -3, 4, 1e-20f, 6, -7, 8, 1e30f), btVector3(-1e20f, 1e-40f, 5))},
        {"an infinity", btTransform(btMatrix3x3(inf, 0, 0, 0, 1, 0, 0, 0, 1), btVector3(0, 0, 0)),
         turned(0.3f, 0.2f, 0.1f, {1, 2, 3})},
        {"a NaN", turned(0.3f, 0.2f, 0.1f, {1, 2, 3}), btTransform(btMatrix3x3(1, 0, 0, 0, nan, 0, 0, 0, 1), btVector3(nan, 0, 0))},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), place(-500.0f, 500.0f);
    for (int i = 0; i < 200; ++i)
        cases.push_back({"random", turned(angle(random), angle(random), angle(random), {place(random), place(random), place(random)}),
                         turned(angle(random), angle(random), angle(random), {place(random) * 0.01f, place(random) * 0.01f, place(random) * 0.01f})});
    for (const Case& c : cases) {
        const btTransform bullets = c.body * c.part;
        const btTransform ours = soup_part_pose(c.body, c.part);
        // A NaN is no NaN's equal, so the bits are what is compared.
        EXPECT_TRUE(same_bits(ours, bullets)) << c.name;
    }
}

// A vector turned into a part's frame and back, given the matrix's transpose: Bullet's `m * v`
// (and `m * v + offset`) to the bit, special numbers included.
TEST(SoupTurnedByColumns, IsBulletsMatrixTimesVectorToTheBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        btMatrix3x3 m;
        btVector3 v, offset;
    };
    std::vector<Case> cases = {
        {btMatrix3x3::getIdentity(), {-0.0f, 0, -0.0f}, {0, -0.0f, 0}},
        {btMatrix3x3(-0.0f, 1, 0, 1, -0.0f, 0, 0, 0, -1), {0, -0.0f, 3}, {-0.0f, -0.0f, -0.0f}},
        {btMatrix3x3(1e30f, 1e-30f, 3, -2e20f, 1, 1e-38f, 0.5f, -7, 1e-40f), {1e10f, -1e-30f, 1e30f}, {1, 2, 3}},
        {btMatrix3x3(inf, 0, 0, 0, 1, 0, 0, 0, 1), {1, 2, 3}, {0, 0, 0}},
        {btMatrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), {nan, 2, 3}, {0, nan, 0}},
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    for (int i = 0; i < 300; ++i) {
        btQuaternion q(btVector3(d(random), d(random), d(random)).normalized(), d(random));
        cases.push_back({btMatrix3x3(q), {d(random) * 40, d(random), d(random) * 0.01f}, {d(random) * 100, d(random), d(random)}});
    }
    for (const Case& c : cases) {
        const btVector3 plain = turned_by_columns(c.m.transpose(), c.v);
        const btVector3 moved = turned_by_columns(c.m.transpose(), c.v, &c.offset);
        const btVector3 bullets = c.m * c.v;
        const btVector3 bullets_moved = c.m * c.v + c.offset;
        EXPECT_EQ(std::memcmp(&plain, &bullets, 3 * sizeof(btScalar)), 0) << c.v.x() << " " << c.v.y() << " " << c.v.z();
        EXPECT_EQ(std::memcmp(&moved, &bullets_moved, 3 * sizeof(btScalar)), 0)
            << c.v.x() << " " << c.v.y() << " " << c.v.z();
    }
}

// Whether a point of a face's plane lies over the face, three edges at once: the answer of
// Bullet's cross and dot products taken one edge at a time, for points inside, outside, on an
// edge or a corner, a hair beyond one (where the slack decides), and a NaN.
TEST(SoupOverTriangle, AnswersAsBulletsProductsEdgeByEdge) {
    const auto plain = [](const btVector3* t, const btVector3& front, btScalar slack, const btVector3& p) {
        const btVector3 pa = t[0] - p, pb = t[1] - p, pc = t[2] - p;
        return pa.cross(pb).dot(front) >= slack && pb.cross(pc).dot(front) >= slack && pc.cross(pa).dot(front) >= slack;
    };
    std::mt19937 random(9);
    std::uniform_real_distribution<float> d(-4.0f, 4.0f), share(0.0f, 1.0f);
    int over = 0, not_over = 0;
    for (int n = 0; n < 400; ++n) {
        const btVector3 t[3] = {{d(random), d(random) * 0.1f, d(random)},
                                {d(random), d(random) * 0.1f, d(random)},
                                {d(random), d(random) * 0.1f, d(random)}};
        btVector3 normal = (t[1] - t[0]).cross(t[2] - t[0]);
        if (normal.length2() < 1e-6f) continue;
        const btScalar twice_area = normal.length();
        const btVector3 front = normal / twice_area;
        const btScalar slack = btScalar(-1e-5) * twice_area;
        const float u = share(random), v = share(random) * (1 - u);
        const btVector3 inside = t[0] + (t[1] - t[0]) * u + (t[2] - t[0]) * v;
        const btVector3 on_edge = t[1] + (t[2] - t[1]) * u;
        const btVector3 out = on_edge + (on_edge - t[0]) * 1e-6f;
        const btVector3 points[] = {inside, on_edge, out, t[n % 3], inside + (t[0] - inside) * 3.0f,
                                    btVector3(std::numeric_limits<float>::quiet_NaN(), 0, 0)};
        for (const btVector3& p : points) {
            const bool expected = plain(t, front, slack, p);
            EXPECT_EQ(over_triangle(t, front, slack, p), expected) << n;
            (expected ? over : not_over) += 1;
        }
    }
    EXPECT_GT(over, 100);
    EXPECT_GT(not_over, 100);
}

namespace {

// Two parts, one with 32-bit indices and one with 16-bit ones, the second scaled by the mesh.
struct TwoPartMesh {
    std::vector<float> vertices[2] = {{0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0.5f, 1}, {5, 1, 5, 6, 1, 5, 5, 1, 6}};
    std::vector<int> wide = {0, 1, 2, 2, 1, 3, 0, 1, 7};  // the last triangle names a vertex the part lacks
    std::vector<unsigned short> narrow = {0, 1, 2};
    btTriangleIndexVertexArray arrays;

    TwoPartMesh() {
        velkstra::physics_test::add_wide_and_narrow_parts(arrays, vertices, wide, narrow);
        arrays.setScaling(btVector3(2, 1, 0.5f));
    }
};

}  // namespace

// One reader for many triangles, hopping between parts as a tree's leaves do: each triangle as
// read alone, scaled; a triangle the mesh cannot give is refused and leaves the corners as they
// were, and the reader goes on reading after it.
TEST(SoupTriangleReader, ReadsEachTriangleAsOneReadAloneAndRefusesWhatTheMeshLacks) {
    TwoPartMesh mesh;
    struct Read {
        int part, index;
        bool ok;
        btVector3 first;  // the first corner, scaled
    };
    const Read reads[] = {
        {0, 1, true, {0, 0, 1.0f * 0.5f}},  // vertex 2 of part 0
        {1, 0, true, {10, 1, 2.5f}},
        {0, 0, true, {0, 0, 0}},
        {0, 2, false, {}},   // names vertex 7 of four
        {0, 3, false, {}},   // past the part's triangles
        {0, -1, false, {}},
        {2, 0, false, {}},   // no such part
        {-1, 0, false, {}},
        {1, 0, true, {10, 1, 2.5f}},
    };
    SoupTriangleReader reader(mesh.arrays);
    const btVector3 untouched(-9, -9, -9);
    for (const Read& r : reads) {
        btVector3 ours[3] = {untouched, untouched, untouched};
        btVector3 alone[3] = {untouched, untouched, untouched};
        EXPECT_EQ(reader.read(r.part, r.index, ours), r.ok) << r.part << "/" << r.index;
        EXPECT_EQ(read_soup_triangle(mesh.arrays, r.part, r.index, alone), r.ok) << r.part << "/" << r.index;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(std::memcmp(&ours[k], &alone[k], 3 * sizeof(btScalar)), 0) << r.part << "/" << r.index;
            if (!r.ok) {
                EXPECT_EQ(ours[k], untouched) << r.part << "/" << r.index;
            }
        }
        if (r.ok) {
            EXPECT_EQ(ours[0], r.first) << r.part << "/" << r.index;
        }
    }
}

namespace {

// Shapes derived from Bullet's, which Bullet's plain support may not serve.
struct WiderCylinder : btCylinderShapeX {
    using btCylinderShapeX::btCylinderShapeX;
};
struct LongerCapsule : btCapsuleShape {
    using btCapsuleShape::btCapsuleShape;
};

}  // namespace

// A tyre's or a capsule's farthest point along a direction: Bullet's to the bit for each of its
// three cylinders and three capsules, with and without a margin, along any direction (along the
// axis, across it, too short to turn into a unit one, zero, a negative zero, a NaN); and only
// Bullet's own shapes of those kinds are taken for them.
TEST(SoupRoundSupport, IsBulletsSupportToTheBit) {
    btCylinderShapeX x(btVector3(0.12f, 0.34f, 0.34f));
    btCylinderShape y(btVector3(0.5f, 1.25f, 0.5f));
    btCylinderShapeZ z(btVector3(0.3f, 0.3f, 0.05f));
    btCylinderShapeZ bare(btVector3(0.3f, 0.3f, 0.05f));
    bare.setMargin(0);
    btCylinderShape thick(btVector3(0.5f, 0.5f, 0.5f));
    thick.setMargin(0.45f);
    btCapsuleShapeX capsule_x(0.2f, 1.1f);
    btCapsuleShape capsule_y(0.35f, 0.4f);
    btCapsuleShapeZ capsule_z(0.1f, 2.0f);
    btCapsuleShape ball(0.3f, 0.0f);  // no segment: both ends tie
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<btVector3> directions = {
        {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, 0}, {-0.0f, -0.0f, -0.0f}, {1e-5f, 0, 0},
        {0, 1e-4f, -1e-5f}, {0.006f, -0.007f, 0}, {3, -4, 12}, {-0.0f, 1, 0}, {nan, 1, 0}, {0.3f, nan, -0.2f},
        {1e30f, -1e30f, 1},
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    for (int i = 0; i < 300; ++i) directions.emplace_back(d(random), d(random), d(random));
    const auto cylinder = [](const btCylinderShape& c, int axis) {
        return [&c, axis](const btVector3& v) {
            return cylinder_support(axis, c.getHalfExtentsWithoutMargin(), c.getMargin(), v);
        };
    };
    const auto capsule = [](const btCapsuleShape& c, int axis) {
        return [&c, axis](const btVector3& v) { return capsule_support(axis, c.getHalfHeight(), c.getMargin(), v); };
    };
    struct Shape {
        const char* name;
        const btConvexShape* shape;
        int cylinder_axis, capsule_axis;
        std::function<btVector3(const btVector3&)> ours;
    };
    const Shape shapes[] = {
        {"cylinder x", &x, 0, -1, cylinder(x, 0)},
        {"cylinder y", &y, 1, -1, cylinder(y, 1)},
        {"cylinder z", &z, 2, -1, cylinder(z, 2)},
        {"cylinder z without margin", &bare, 2, -1, cylinder(bare, 2)},
        {"cylinder y with a margin near its size", &thick, 1, -1, cylinder(thick, 1)},
        {"capsule x", &capsule_x, -1, 0, capsule(capsule_x, 0)},
        {"capsule y", &capsule_y, -1, 1, capsule(capsule_y, 1)},
        {"capsule z", &capsule_z, -1, 2, capsule(capsule_z, 2)},
        {"capsule without a segment", &ball, -1, 1, capsule(ball, 1)},
    };
    for (const Shape& s : shapes) {
        ASSERT_EQ(exact_cylinder_axis(*s.shape), s.cylinder_axis) << s.name;
        ASSERT_EQ(exact_capsule_axis(*s.shape), s.capsule_axis) << s.name;
        for (const btVector3& v : directions) {
            const btVector3 bullets = s.shape->localGetSupportingVertex(v);
            const btVector3 ours = s.ours(v);
            EXPECT_EQ(std::memcmp(&ours, &bullets, 3 * sizeof(btScalar)), 0)
                << s.name << " along " << v.x() << " " << v.y() << " " << v.z();
        }
    }
    WiderCylinder derived(btVector3(0.1f, 0.3f, 0.3f));
    LongerCapsule derived_capsule(0.1f, 0.3f);
    btBoxShape box(btVector3(1, 1, 1));
    for (const btCollisionShape* other : {static_cast<const btCollisionShape*>(&derived),
                                          static_cast<const btCollisionShape*>(&derived_capsule),
                                          static_cast<const btCollisionShape*>(&box)}) {
        EXPECT_EQ(exact_cylinder_axis(*other), -1);
        EXPECT_EQ(exact_capsule_axis(*other), -1);
    }
}

namespace {

// A cylinder whose world box is not Bullet's: a part of this class must have its own asked.
struct PaddedCylinder : btCylinderShape {
    using btCylinderShape::btCylinderShape;
    void getAabb(const btTransform& t, btVector3& low, btVector3& high) const override {
        btCylinderShape::getAabb(t, low, high);
        low -= btVector3(1, 1, 1);
        high += btVector3(1, 1, 1);
    }
};

}  // namespace

// A part's box in the world: Bullet's own for its box, cylinders and capsules, margins and
// scaling included, at any pose (negative zeros, huge numbers, a NaN); any other shape, a class
// derived from one of those included, is asked for its own.
TEST(SoupPartBox, IsTheShapesOwnBoxToTheBit) {
    using velkstra::physics_detail::part_box_kind;
    using velkstra::physics_detail::PartBoxKind;
    using velkstra::physics_detail::soup_part_box;
    btBoxShape box(btVector3(0.8f, 0.2f, 1.6f));
    btBoxShape thin(btVector3(0.01f, 0.5f, 0.5f));
    thin.setMargin(0.3f);
    btBoxShape scaled(btVector3(1, 1, 1));
    scaled.setLocalScaling(btVector3(0.5f, 2.0f, 3.0f));
    btCylinderShapeX wheel(btVector3(0.15f, 0.35f, 0.35f));
    btCylinderShape post(btVector3(0.2f, 1.5f, 0.2f));
    btCylinderShapeZ drum(btVector3(0.4f, 0.4f, 0.1f));
    drum.setMargin(0);
    btCapsuleShapeX bar(0.1f, 1.2f);
    btCapsuleShape pole(0.35f, 0.4f);
    btCapsuleShapeZ rail(0.05f, 3.0f);
    btCapsuleShape ball(0.3f, 0.0f);
    btConvexHullShape hull;
    for (const float x : {-0.7f, 0.7f})
        for (const float y : {0.0f, 0.5f})
            for (const float z : {-1.2f, 1.0f}) hull.addPoint(btVector3(x, y, z));
    PaddedCylinder padded(btVector3(1, 1, 1));
    WiderCylinder derived_cylinder(btVector3(0.1f, 0.3f, 0.3f));
    LongerCapsule derived_capsule(0.1f, 0.3f);
    btSphereShape sphere(0.4f);
    const struct {
        const char* name;
        const btCollisionShape* shape;
        PartBoxKind kind;
    } shapes[] = {
        {"box", &box, PartBoxKind::HalfExtents},
        {"box with a margin beyond its size", &thin, PartBoxKind::HalfExtents},
        {"box scaled", &scaled, PartBoxKind::HalfExtents},
        {"cylinder x", &wheel, PartBoxKind::HalfExtents},
        {"cylinder y", &post, PartBoxKind::HalfExtents},
        {"cylinder z without margin", &drum, PartBoxKind::HalfExtents},
        {"capsule x", &bar, PartBoxKind::Capsule},
        {"capsule y", &pole, PartBoxKind::Capsule},
        {"capsule z", &rail, PartBoxKind::Capsule},
        {"capsule without a segment", &ball, PartBoxKind::Capsule},
        {"hull", &hull, PartBoxKind::Ask},
        {"cylinder of a class with its own box", &padded, PartBoxKind::Ask},
        {"class derived from a cylinder", &derived_cylinder, PartBoxKind::Ask},
        {"class derived from a capsule", &derived_capsule, PartBoxKind::Ask},
        {"sphere", &sphere, PartBoxKind::Ask},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<btTransform> poses = {
        btTransform::getIdentity(),
        btTransform(btMatrix3x3(-0.0f, 0, 1, 0, 1, -0.0f, -1, 0, -0.0f), btVector3(-0.0f, 0, 2)),
        btTransform(btMatrix3x3(1e30f, 1e-30f, 3, -2e20f, 1, 1e-38f, 0.5f, -7, 1e-40f), btVector3(1e30f, -1e-30f, 0)),
        btTransform(btMatrix3x3(1, 0, 0, 0, nan, 0, 0, 0, 1), btVector3(nan, 0, 0)),
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), place(-800.0f, 800.0f);
    for (int i = 0; i < 200; ++i)
        poses.push_back(turned(angle(random), angle(random), angle(random), {place(random), place(random), place(random)}));
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        const PartBoxKind kind = part_box_kind(*s.shape);
        ASSERT_EQ(kind, s.kind);
        for (const btTransform& pose : poses) {
            btVector3 low, high, bullets_low, bullets_high;
            soup_part_box(kind, *s.shape, pose, low, high);
            s.shape->getAabb(pose, bullets_low, bullets_high);
            EXPECT_EQ(std::memcmp(&low, &bullets_low, 3 * sizeof(btScalar)), 0);
            EXPECT_EQ(std::memcmp(&high, &bullets_high, 3 * sizeof(btScalar)), 0);
        }
    }
}
