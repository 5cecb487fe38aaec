/*
 * Checks the geometric tests that decide whether a car stands on the trailer, and the shape of the
 * ramp and curbs it drives over. A FakeDeck places cars by trailer-local coordinates, and each
 * pose then goes through the deck_occupancy functions, which answer from the deck and the car
 * handed to them. The five main tests can disagree about one pose, so a table fixes their answers
 * side by side. Later tests move the trailer, put an obstacle in a ray's way, flip the car, vary
 * its metadata, and examine the ramp profile and the curb mesh.
 */
#include <gtest/gtest.h>

#include "game/trailer/deck_fixture.hpp"
#include "game/trailer/deck_occupancy.hpp"
#include "game/trailer/ramp_entry.hpp"

using namespace velkstra;
using namespace velkstra::game;
using test_fixture::FakeDeck;

namespace {
// 1.4 - 0.5 puts the wheels at 0.9 m, the height that ramp_height_at() gives at the top of the
// ramp.
constexpr float STAND = 1.4f;  // origin height of a car whose wheels (body y -0.5) touch the deck top
}

TEST(DeckTests, CarPosesAgainstEveryTest) {
    struct Case {
        const char* name;
        float x, y, z;
        double yaw;
        bool inside, on_deck, hold_valid, support, occupation;
    };
    const double deg = math::PI / 180.0;
    // The rows sit on both sides of each limit. Origin heights of 1.0 and 2.5 m still count as on
    // the deck while 0.95 and 2.55 m do not, so both bounds are inclusive. A yaw of 17 degrees
    // keeps the hold position valid and 20 degrees does not, yet the turned car still occupies the
    // deck. Support can fail where the position is valid, as at 2.5 m, where the wheels hang 1.1 m
    // above the deck.
    const Case cases[] = {
        {"standing in the middle", 0, STAND, 0, 0, true, true, true, true, true},
        {"facing backward", 0, STAND, 0.3f, math::PI, true, true, true, true, true},
        {"origin 0.95 m high", 0, 0.95f, 0, 0, true, false, true, true, false},
        {"origin exactly 1.0 m high", 0, 1.0f, 0, 0, true, true, true, true, true},
        {"origin exactly 2.5 m high", 0, 2.5f, 0, 0, true, true, true, false, false},
        {"origin 2.55 m high", 0, 2.55f, 0, 0, true, false, true, false, false},
        {"turned 20 degrees", 0, STAND, 0, 20 * deg, true, true, false, false, true},
        {"turned 17 degrees", 0, STAND, 0, 17 * deg, true, true, true, true, true},
        {"left wheels on the curb", -0.75f, STAND, 0, 0, true, true, false, false, true},
        {"centre over the ramp", 0, STAND, 2.5f, 0, false, false, false, false, false},
        {"centre just inside the rear margin", 0, STAND, 2.16f, 0, true, true, false, false, false},
        {"beside the trailer", 3.0f, 0.5f, 0, 0, false, false, false, false, false},
    };
    FakeDeck deck;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeckCar car = deck.car(c.x, c.y, c.z, c.yaw);
        EXPECT_EQ(deck_occupancy::deck_center_inside(deck, car), c.inside);
        EXPECT_EQ(deck_occupancy::vehicle_on_deck(deck, car), c.on_deck);
        EXPECT_EQ(deck_occupancy::deck_hold_position_valid(deck, car), c.hold_valid);
        EXPECT_EQ(deck_occupancy::has_deck_support(deck, car), c.support);
        EXPECT_EQ(deck_occupancy::has_deck_occupation(deck, car), c.occupation);
        // None of these cars is upside down or marked as touching the trailer, so the roof test
        // has to refuse them all.
        EXPECT_FALSE(deck_occupancy::roof_on_deck(deck, car));
    }
}

// The trailer's frame is kept between tests: once the trailer moves, every test reads the new
// pose, and a car left behind is no longer on the deck.
TEST(DeckTests, TheKeptFrameFollowsTheTrailer) {
    FakeDeck deck;
    const DeckCar car = deck.car(0, STAND, 0);
    ASSERT_TRUE(deck_occupancy::has_deck_occupation(deck, car));
    const Transform3D first = deck.trailer;
    // The car keeps its world pose while the trailer moves away from under it, so a frame kept
    // from the earlier calls would still report it on the deck.
    deck.trailer = Transform3D(Basis::from_yaw(-1.1), Vector3(-30.0f, 2.0f, 41.0f));
    EXPECT_FALSE(deck_occupancy::vehicle_on_deck(deck, car));
    EXPECT_FALSE(deck_occupancy::has_deck_occupation(deck, car));
    const Vector3 world(3.0f, 1.0f, -2.0f);
    // The comparison is exact: the kept frame must give the same floats as inverting the trailer's
    // present pose.
    EXPECT_EQ(deck_occupancy::trailer_local(deck, world), deck.trailer.inverse().xform(world));
    // Putting the first pose back must refresh the frame again, otherwise the car would be
    // measured against the distant trailer.
    deck.trailer = first;
    EXPECT_TRUE(deck_occupancy::has_deck_support(deck, car));
}

TEST(DeckTests, PlateauRayNeedsTheDeckTopItself) {
    FakeDeck deck;
    const DeckCar car = deck.car(0, STAND, 0);
    const Vector3 above_middle = deck.trailer.xform(Vector3(0, 1.5f, 0));
    // From 1.5 m a ray of 0.68 m ends at 0.82 m, below the deck top at 0.9 m; one of 0.5 m ends at
    // 1.0 m and falls short.
    EXPECT_TRUE(deck_occupancy::plateau_ray(deck, car, above_middle, 0.68));
    EXPECT_FALSE(deck_occupancy::plateau_ray(deck, car, above_middle, 0.5)) << "too short to reach the deck";
    // x = 1.55 lies between the curb's inner foot at 1.4 and its outer side at 1.7, so the ray
    // comes down on the curb.
    EXPECT_FALSE(deck_occupancy::plateau_ray(deck, car, deck.trailer.xform(Vector3(1.55f, 1.5f, 0)), 0.68)) << "curb";
    EXPECT_FALSE(deck_occupancy::plateau_ray(deck, car, deck.trailer.xform(Vector3(0, 1.2f, 3.0f)), 0.68)) << "ramp";
    EXPECT_FALSE(deck_occupancy::plateau_ray(deck, car, deck.trailer.xform(Vector3(0, 1.5f, 2.15f)), 0.68))
        << "within 0.12 m of the rear edge";
    // Another car lying on the deck is hit first.
    deck.blockers.push_back({Vector3(0, 1.1f, 0), Vector3(1, 0.2f, 1)});
    EXPECT_FALSE(deck_occupancy::plateau_ray(deck, car, above_middle, 0.68));
    EXPECT_FALSE(deck_occupancy::has_deck_support(deck, car));
}

TEST(DeckTests, RoofOnDeckNeedsUpsideDownTouchingAndTheDeckBelow) {
    FakeDeck deck;
    DeckCar flipped = deck.car(0, 1.9f, 0, 0, true);
    EXPECT_FALSE(deck_occupancy::roof_on_deck(deck, flipped)) << "not touching the trailer";
    flipped.touching_trailer = true;
    EXPECT_TRUE(deck_occupancy::roof_on_deck(deck, flipped));
    EXPECT_FALSE(deck_occupancy::vehicle_on_deck(deck, flipped));
    // The car holds a bare pointer to this record, so the record has to live as long as flipped is
    // tested.
    const Record low_roof{{"roof_height", 0.5}};
    flipped.meta = &low_roof;
    // With a roof height of 0.5 the ray is 0.65 m long and ends at 1.9 - 0.65 = 1.25 m, above the
    // deck top at 0.9 m.
    EXPECT_FALSE(deck_occupancy::roof_on_deck(deck, flipped)) << "the ray reaches roof height + 0.15 only";
    DeckCar upright = deck.car(0, STAND, 0);
    upright.touching_trailer = true;
    // Touching the trailer is not enough by itself; the car must also be upside down.
    EXPECT_FALSE(deck_occupancy::roof_on_deck(deck, upright));
}

TEST(DeckTests, WheelPointsFromContactPositionsOrAxleAndWheelbase) {
    // The metadata lists the left pair first, front then rear, and then the right pair. The wheel
    // points come out as front left, front right, rear left, rear right, so the middle two entries
    // change places. Forward is -z.
    const Record points = Record::array({Record::array({-1.0, 0.2, -1.3}), Record::array({-1.1, 0.2, 1.2}),
                                         Record::array({1.0, 0.2, -1.3}), Record::array({1.1, 0.2, 1.2})});
    struct Case {
        const char* name;
        Record meta;
        std::array<Vector3, 4> expected;
    };
    // Without usable points the axle gives the half width and the wheelbase the distance of either
    // pair from the centre, with 0.9 and 1 as defaults. The last case has three points and no
    // wheelbase, so it yields x = 0.7 and z = 1.
    const Case cases[] = {
        {"defaults", Record::object(), {Vector3(-0.9f, 0, -1), Vector3(0.9f, 0, -1), Vector3(-0.9f, 0, 1), Vector3(0.9f, 0, 1)}},
        {"axle and wheelbase", Record{{"axle", 0.8}, {"wheelbase", 1.2}},
         {Vector3(-0.8f, 0, -1.2f), Vector3(0.8f, 0, -1.2f), Vector3(-0.8f, 0, 1.2f), Vector3(0.8f, 0, 1.2f)}},
        {"manta contact points reordered", Record{{"model_id", 12}, {"wheel_contact_positions", points}},
         {Vector3(-1.0f, 0.2f, -1.3f), Vector3(1.0f, 0.2f, -1.3f), Vector3(-1.1f, 0.2f, 1.2f), Vector3(1.1f, 0.2f, 1.2f)}},
        {"titan points ignored", Record{{"model_id", 10}, {"wheel_contact_positions", points}},
         {Vector3(-0.9f, 0, -1), Vector3(0.9f, 0, -1), Vector3(-0.9f, 0, 1), Vector3(0.9f, 0, 1)}},
        {"three points fall back", Record{{"model_id", 13}, {"axle", 0.7},
                                          {"wheel_contact_positions", Record::array({points[0], points[1], points[2]})}},
         {Vector3(-0.7f, 0, -1), Vector3(0.7f, 0, -1), Vector3(-0.7f, 0, 1), Vector3(0.7f, 0, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeckCar car;
        car.meta = &c.meta;
        const auto w = deck_occupancy::deck_wheel_points(car);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(w[i].is_equal_approx(c.expected[i])) << i;
    }
}

TEST(DeckTests, SlotZeroAndAnyoneOnDeck) {
    FakeDeck deck;
    // The car on the deck is second in the list: car_is_on_deck() looks at slot zero and says no,
    // while anyone_on_deck() searches on and finds it.
    const std::vector<DeckCar> off_then_on = {deck.car(0, 0.5f, 8), deck.car(0, STAND, 0)};
    EXPECT_FALSE(deck_occupancy::car_is_on_deck(deck, off_then_on));
    EXPECT_TRUE(deck_occupancy::anyone_on_deck(deck, off_then_on));
    EXPECT_FALSE(deck_occupancy::anyone_on_deck(deck, {}));
}

TEST(RampEntry, ProfileAndCurbs) {
    struct Case {
        double f, height, half;
    };
    // The heights follow a smoothstep from 0.9 to 0.015: at f = 0.25 the blend is 0.15625, giving
    // 0.9 - 0.885 * 0.15625 = 0.7617. The half width stays at 2.65 / 2 = 1.325 up to at least f =
    // 0.3 and then widens by 0.3. Values of f outside 0 to 1 give the result of the nearer end.
    const Case cases[] = {{0, 0.9, 1.325}, {0.25, 0.7617, 1.325}, {0.5, 0.4575, 1.3656}, {0.75, 0.1533, 1.526},
                          {1, 0.015, 1.625}, {-0.5, 0.9, 1.325}, {1.5, 0.015, 1.625}, {0.3, 0.70884, 1.325}};
    for (const Case& c : cases) {
        EXPECT_NEAR(deck_geometry::ramp_height_at(c.f), c.height, 5e-4) << c.f;
        EXPECT_NEAR(ramp_entry::half_width(2.65, c.f), c.half, 5e-4) << c.f;
    }
    const auto right = ramp_entry::curb_points(1);
    const auto left = ramp_entry::curb_points(-1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(left[i].x, -right[i].x);
        EXPECT_FLOAT_EQ(left[i].y, right[i].y);
        EXPECT_FLOAT_EQ(left[i].z, right[i].z);
    }
    EXPECT_TRUE(right[0].is_equal_approx(Vector3(1.4f, 0.9f, -2.2f)));
    EXPECT_TRUE(right[1].is_equal_approx(Vector3(1.645f, 1.08f, -2.2f)));
    EXPECT_TRUE(right[7].is_equal_approx(Vector3(1.7f, 0.9f, 2.2f)));
}

TEST(RampEntry, CurbMeshFacesOutwardOnBothSides) {
    for (int side : {-1, 1}) {
        SCOPED_TRACE(side);
        const RouteMesh mesh = ramp_entry::curb_mesh(ramp_entry::curb_points(side));
        ASSERT_EQ(mesh.triangle_count(), 10u);
        // Face normals: the top faces up, the outer face away from the trailer's centre line.
        auto face = [&](int t) {
            const Vector3 a = mesh.vertices[mesh.indices[3 * t]], b = mesh.vertices[mesh.indices[3 * t + 1]],
                          c = mesh.vertices[mesh.indices[3 * t + 2]];
            // The normal depends on the order of the indices. Mirroring the points reverses that
            // order, so curb_mesh() has to wind the two sides differently for both to face
            // outward.
            return (b - a).cross(c - a).normalized();
        };
        EXPECT_GT(face(2).y, 0.99f) << "top";
        EXPECT_GT(face(4).x * side, 0.99f) << "outer face";
        // The right inner slope rises from (1.4, 0.9) to (1.645, 1.08), so its normal is about
        // (-0.59, 0.81): inward and up. That is why the signs are checked here and not a value
        // near 1.
        EXPECT_LT(face(0).x * side, 0.0f) << "inner slope looks inward";
        EXPECT_GT(face(0).y, 0.0f);
        EXPECT_LT(face(6).z, -0.99f) << "front cap";
        EXPECT_GT(face(8).z, 0.99f) << "rear cap";
    }
}
