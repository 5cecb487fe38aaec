/*
 * Pins down the numeric conventions of the math types: wrapping, tolerances, yaw direction,
 * transform order, rotation conversions and hex colours. The vector, transform and basis tests
 * build on one another's conventions, with forward along -Z and up along +Y, so a changed sign
 * shows up in several of them. Results are mostly compared within a tolerance, because the
 * conversions go through trigonometry and float storage.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/color.hpp"
#include "engine/math/mathf.hpp"
#include "engine/math/quat.hpp"
#include "engine/math/transform3d.hpp"

using namespace velkstra;
using namespace velkstra::math;

TEST(Mathf, ScalarHelpersFollowTheGameConventions) {
    struct Case { double x, m, expected; };
    // The result takes the sign of the modulus: -0.5 modulo 4 is 3.5. A modulus of 0 answers 0
    // instead of NaN. In the last case -1e-17 + 400 rounds to exactly 400, which lies outside the
    // range, so 0 is expected.
    for (const Case c : {Case{5.5, 4.0, 1.5}, Case{-0.5, 4.0, 3.5}, Case{-8.0, 4.0, 0.0}, Case{3.0, 0.0, 0.0},
                         Case{-1e-17, 400.0, 0.0}}) {
        const double r = posmod(c.x, c.m);
        EXPECT_NEAR(r, c.expected, 1e-12) << c.x << " mod " << c.m;
        // The range is half open, from 0 up to but not including m; a modulus of 0 has no upper
        // bound to check.
        EXPECT_TRUE(r >= 0.0 && (c.m <= 0.0 || r < c.m));
    }
    EXPECT_EQ(posmod(-7LL, 3LL), 2);
    EXPECT_DOUBLE_EQ(lerp(2.0, 4.0, 1.5), 5.0);  // not clamped
    // Halfway gives t = 0.5, and 0.5 * 0.5 * (3 - 2 * 0.5) = 0.5. Outside the edges the result
    // stays at 0 or 1.
    EXPECT_DOUBLE_EQ(smoothstep(0.0, 2.0, 1.0), 0.5);
    EXPECT_DOUBLE_EQ(smoothstep(0.0, 2.0, -3.0), 0.0);
    EXPECT_DOUBLE_EQ(smoothstep(0.0, 2.0, 9.0), 1.0);
    // Three quarters of a turn less a full turn is a quarter turn the other way.
    EXPECT_NEAR(wrap_angle(3.0 * PI / 2.0), -PI / 2.0, 1e-12);
    EXPECT_NEAR(wrap_angle(-3.0 * PI / 2.0), PI / 2.0, 1e-12);
    // NaN becomes 0, so a bad angle does not spread through later sums.
    EXPECT_DOUBLE_EQ(wrap_angle(NAN), 0.0);
}

TEST(Mathf, NearlyEqualUsesRelativeAndAbsoluteTolerance) {
    // A gap of 0.5 at one million is 5e-7 of the value. Near zero a relative test would fail, so
    // an absolute one takes over.
    EXPECT_TRUE(nearly_equal(1000000.0, 1000000.5));  // relative
    EXPECT_TRUE(nearly_equal(0.0, 0.000009));         // absolute
    EXPECT_FALSE(nearly_equal(1.0, 1.0001));
}

TEST(Vector, YawAndSignedAngleConventions) {
    // yaw a -> (-sin a, 0, -cos a); positive yaw turns left (counter-clockwise from above).
    const Vector3 f0 = yaw_forward(0.0);
    EXPECT_TRUE(f0.is_equal_approx({0, 0, -1}));
    const Vector3 left = yaw_forward(PI / 2.0);
    EXPECT_TRUE(left.is_equal_approx({-1, 0, 0}));
    // Positive because the turn from the first direction to the second goes left.
    EXPECT_NEAR(signed_yaw(f0, left), PI / 2.0, 1e-6);
    EXPECT_NEAR(yaw_of(left), PI / 2.0, 1e-6);
    // The basis of the same yaw maps local forward to the same direction.
    EXPECT_TRUE(Basis::from_yaw(0.7).xform(Vector3::forward()).is_equal_approx(yaw_forward(0.7)));
}

TEST(Transform, ComposeInvertAndLookAt) {
    const Transform3D parent(Basis(Vector3::up(), 0.5f), {1, 2, 3});
    const Transform3D child(Basis(Vector3::right(), -0.3f), {0, 0, -4});
    // The child acts first, then the parent, as the next check spells out.
    const Transform3D world = parent * child;
    const Vector3 p(0.3f, -0.2f, 1.1f);
    EXPECT_TRUE(world.xform(p).is_equal_approx(parent.xform(child.xform(p)), 1e-5f));
    // With pure rotation and translation both inverses must agree.
    EXPECT_TRUE(world.affine_inverse().xform(world.xform(p)).is_equal_approx(p, 1e-5f));
    EXPECT_TRUE(world.inverse().xform(world.xform(p)).is_equal_approx(p, 1e-5f));

    const Transform3D look = Transform3D::looking_at({0, 0, 0}, {5, 0, 0});
    // Looking at +X turns local forward, -Z, onto +X, while the Y axis stays up.
    EXPECT_TRUE(look.basis.xform(Vector3::forward()).is_equal_approx({1, 0, 0}, 1e-6f));
    EXPECT_TRUE(look.basis.y().is_equal_approx({0, 1, 0}, 1e-6f));
}

TEST(Basis, EulerQuatAndSlerpRoundTrips) {
    const Vector3 e(0.3f, -1.2f, 0.4f);
    const Basis b = Basis::from_euler(e);
    EXPECT_TRUE(b.get_euler().is_equal_approx(e, 1e-5f));
    const Basis from_q(b.get_quat());
    EXPECT_TRUE(from_q.is_equal_approx(b, 1e-5f));
    const Basis a(Vector3::up(), 0.0f), c(Vector3::up(), 1.0f);
    // Halfway between yaws of 0 and 1 radian lies 0.5.
    EXPECT_TRUE(a.slerp(c, 0.5f).is_equal_approx(Basis(Vector3::up(), 0.5f), 1e-5f));
    EXPECT_TRUE(Basis::from_scale({2, 3, 4}).get_scale().is_equal_approx({2, 3, 4}));
    // Inverting a scale gives reciprocals: 2, 3, 4 become 1/2, 1/3, 1/4.
    EXPECT_TRUE(Basis::from_scale({2, 3, 4}).inverse().get_scale().is_equal_approx({0.5f, 1.0f / 3.0f, 0.25f}));
}

TEST(Color, ParsesHexForms) {
    struct Case { const char* text; bool ok; Color expected; };
    // The leading # is optional, eight digits add alpha (80 is 128), and three digits are doubled,
    // so fff is white. Five digits, a non-hex letter and empty text are refused.
    const Case cases[] = {
        {"#FF6B35", true, Color::from_rgba8(255, 107, 53)},
        {"202936", true, Color::from_rgba8(32, 41, 54)},
        {"#ff6b3580", true, Color::from_rgba8(255, 107, 53, 128)},
        {"#fff", true, Color(1, 1, 1)},
        {"#GG0000", false, {}},
        {"#12345", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = Color::parse_hex(c.text);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(parsed->is_equal_approx(c.expected)) << c.text;
        }
    }
    // Written in lower case without #, and without alpha for an opaque colour.
    EXPECT_EQ(Color::from_rgba8(255, 107, 53).to_hex(), "ff6b35");
}
