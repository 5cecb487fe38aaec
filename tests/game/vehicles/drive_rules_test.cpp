// The tyre rules every car drive shares: what the wheels read of the ground, and the grip,
// traction and braking that come of it on each kind of ground or on a deck.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/tracks/circuit.hpp"
#include "game/vehicles/drive_rules.hpp"

using namespace velkstra::game;

// GroundSums keeps running totals, not means. Each add() puts in one wheel's sample: grip,
// traction, brake and drag are weighted by the tyres' affinity, while rolling and the speed factor
// go in unweighted.
TEST(DriveRules, WheelsSumWhatTheyReadAndANonFiniteSpeedFactorOrDragReadsAsTheRoad) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    drive_rules::GroundSums sums;
    SurfaceSample mud;
    mud.grip = 0.8;
    mud.rolling = 1.5;
    mud.speed_factor = 0.9;
    mud.drag = 0.2;
    // The four numbers are the grip, traction, brake and drag factors, in that order: the expected
    // grip is 0.8 × 0.5 and the expected drag 0.2 × 2.0.
    const terrain_balance::Affinity affinity{0.5, 0.75, 0.6, 2.0};
    sums.add(mud, affinity);
    // Three more wheels with default ground and affinity add 1 apiece to grip, traction, brake and
    // rolling, hence the + 3.0 below. A NaN or infinity let into a total would stay there whatever
    // later wheels add.
    for (const double broken : {nan, inf, -inf}) {
        SurfaceSample odd;
        odd.speed_factor = broken;
        odd.drag = broken;
        sums.add(odd, terrain_balance::Affinity{});
    }
    EXPECT_EQ(sums.wheels, 4);
    EXPECT_DOUBLE_EQ(sums.grip, 0.8 * 0.5 + 3.0);
    EXPECT_DOUBLE_EQ(sums.traction, 0.75 + 3.0);
    EXPECT_DOUBLE_EQ(sums.brake, 0.6 + 3.0);
    EXPECT_DOUBLE_EQ(sums.rolling, 1.5 + 3.0);
    EXPECT_DOUBLE_EQ(sums.speed_factor, 0.9 + 3.0) << "a broken factor counts as the road's 1";
    EXPECT_DOUBLE_EQ(sums.drag, 0.2 * 2.0) << "a broken drag counts as the road's 0";
}

TEST(DriveRules, TyresFollowTheGroundUnlessADeckCarriesThem) {
    // Two wheels on the course's ground: traction and braking scaled by their mean affinity.
    drive_rules::GroundSums sums;
    sums.wheels = 2;
    sums.traction = 1.6;  // mean 0.8
    sums.brake = 1.0;     // mean 0.5
    const drive_rules::GroundSums none;
    struct Case {
        const char* name;
        int track;
        bool carried;
        // A reference, so the sums a row names must outlive the table.
        const drive_rules::GroundSums& sums;
        bool dirt, snow;
        double grip_gain, limit, traction, brake_decel;
    };
    const double surface = 0.5, car_grip = 1.2, dirt_traction = 1.0;
    // With the surface at 0.5, the docks halve the grip gain to 4.75 but keep the limit of 24,
    // while canyon and glacier halve the limit to 12 as well. On dirt the limit is 9.5 × 1.2 =
    // 11.4, without the surface. The carried rows ignore both the surface and the sums.
    const Case cases[] = {
        {"docks road", Circuit::DOCKS, false, none, false, false, 9.5 * 0.5, 24.0, 1.0, 22.0},
        {"quarry dirt, averaged", Circuit::QUARRY, false, sums, true, false, 9.5 * 0.5 * 1.2, 9.5 * 1.2, 0.62 * 0.8,
         13.0 * 0.5},
        {"canyon: the limit follows the surface", Circuit::CANYON, false, none, false, false, 9.5 * 0.5, 24.0 * 0.5, 1.0, 22.0},
        {"glacier snow", Circuit::GLACIER, false, none, false, true, 9.5 * 0.5, 24.0 * 0.5, 0.66, 6.3},
        {"forest, carried: no dirt, no averages", Circuit::FOREST, true, sums, false, false, 5.0, 8.0, 1.0, 22.0},
        {"glacier, carried: no snow", Circuit::GLACIER, true, sums, false, false, 5.0, 8.0, 1.0, 22.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = drive_rules::tyres(c.track, c.carried, surface, car_grip, dirt_traction, c.sums);
        EXPECT_EQ(t.dirt, c.dirt);
        EXPECT_EQ(t.snow, c.snow);
        EXPECT_DOUBLE_EQ(t.grip_gain, c.grip_gain);
        EXPECT_DOUBLE_EQ(t.limit, c.limit);
        EXPECT_DOUBLE_EQ(t.traction, c.traction);
        EXPECT_DOUBLE_EQ(t.brake_decel, c.brake_decel);
    }

    // Shaking changes the tyres in place, here from the deck's fixed values: the gain falls from 5
    // to 2.3 and the limit from 8 to 5.2.
    auto shaken = drive_rules::tyres(Circuit::DOCKS, true, 1.0, 1.0, 1.0, none);
    drive_rules::shake_on_deck(shaken, 1.0);
    EXPECT_DOUBLE_EQ(shaken.grip_gain, 5.0 * 0.46);
    EXPECT_DOUBLE_EQ(shaken.limit, 8.0 * 0.65);
}
