// Headless driving scenarios on a flat triangle-mesh ground and on a moving kinematic deck.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/mathf.hpp"
#include "game/vehicles/terrain_balance.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "tests/game/vehicles/drive_world.hpp"

using namespace velkstra;
using namespace velkstra::game;
using velkstra::test_support::DriveWorld;
using velkstra::test_support::forward_speed;
using velkstra::test_support::up_component;

namespace {

// Both the model number add_car takes and the index into catalogue tables such as SPEED.
constexpr int PUCE = 0;

// Settles a fresh car on its wheels.
void settle(DriveWorld& w, int steps = 30) { w.steps(steps); }

}  // namespace

TEST(VehicleDrive, ReachesTheCataloguesTopSpeedAndHoldsIt) {
    for (const int model : {0, 3, 4, 11, 13}) {
        SCOPED_TRACE(model);
        DriveWorld w;
        // Cars head towards -z, so starting at z = 120 leaves most of the 300 m ground for the
        // run.
        auto& car = w.add_car(model, {0, 0.52f, 120});
        settle(w);
        EXPECT_TRUE(car.drive.grounded);
        EXPECT_TRUE(car.drive.road_contact);
        car.input.gas = true;
        double peak = 0.0;
        for (int i = 0; i < 60 * 8; ++i) {
            w.step();
            // The peak is kept apart from the final speed: a car that overshot its top speed and
            // fell back would pass a check on the last step alone.
            peak = std::max(peak, forward_speed(*car.body));
        }
        const double top = vehicle_catalog::SPEED[model];
        EXPECT_GT(forward_speed(*car.body), top * 0.95) << "the engine brings the car to its top speed";
        EXPECT_LT(peak, top * 1.04) << "and no further";
        EXPECT_GT(up_component(*car.body), 0.95);
    }
}

TEST(VehicleDrive, HardCorneringKeepsEveryWheelOnAFlatMesh) {
    // A ground of many triangles: sliding over their shared edges must not make the car hop.
    for (const int model : {0, 4, 13}) {
        SCOPED_TRACE(model);
        DriveWorld w(150.0f, 40);
        auto& car = w.add_car(model, {0, 0.52f, 0});
        settle(w);
        // The fields are gas, brake and steer, so this is full gas with a steady left turn.
        car.input = {true, false, 0.8};
        int lifted = 0;
        for (int i = 0; i < 600; ++i) {
            w.step();
            // The comparison adds 1 for each step with a wheel off the ground; 6 of 600 allows for
            // 1 % of the time.
            lifted += car.drive.wheel_contact_count < 4;
        }
        EXPECT_LE(lifted, 6);
        EXPECT_GT(up_component(*car.body), 0.98);
    }
}

TEST(VehicleDrive, EarlyAccelerationFollowsTheEngineFactor) {
    // From rest on the docks road PUCE pulls 11.5 × 1.16 = 13.34 m/s², less damping and rolling.
    DriveWorld w;
    auto& car = w.add_car(PUCE, {0, 0.52f, 100});
    settle(w);
    car.input.gas = true;
    // Half a second at 13.34 m/s² would give 6.67 m/s. The bounds leave 5.67 to 6.80, with more
    // room below because damping and rolling take their share.
    w.steps(30);
    const double gained = forward_speed(*car.body);
    EXPECT_GT(gained, 13.34 * 0.5 * 0.85);
    EXPECT_LT(gained, 13.34 * 0.5 * 1.02);
}

TEST(VehicleDrive, BrakesThenReversesOnlyAfterStopping) {
    DriveWorld w;
    auto& car = w.add_car(PUCE, {0, 0.52f, 100});
    settle(w);
    car.input.gas = true;
    w.steps(60);
    ASSERT_GT(forward_speed(*car.body), 10.0);
    car.input = {false, true, 0.0};
    bool engaged_while_moving = false;
    int stop_step = -1;
    for (int i = 0; i < 120; ++i) {
        w.step();
        // Must come before the next line, which sets stop_step: the speed is judged at the step in
        // which reverse first engages, not while the car later gathers speed backwards.
        if (car.drive.reverse_engaged && std::abs(car.drive.speed) > 0.6 && stop_step < 0) engaged_while_moving = true;
        if (stop_step < 0 && car.drive.reverse_engaged) stop_step = i;
    }
    EXPECT_FALSE(engaged_while_moving) << "reverse waits until the car has stopped";
    ASSERT_GE(stop_step, 0);
    // 22 m/s² at most: from over 10 m/s it takes at least about half a second.
    EXPECT_GT(stop_step, 25);
    // After the ramp-up time reverse approaches its full limit.
    w.steps(180);
    EXPECT_LT(car.drive.speed, -10.0);
    EXPECT_GT(car.drive.speed, -VehicleDrive::REVERSE_LIMIT - 0.3);
    // The hold time stops exactly at the ramp's length, although the brake was held for three more
    // seconds.
    EXPECT_DOUBLE_EQ(car.drive.reverse_hold, VehicleDrive::REVERSE_RAMP);
    // Releasing the brake forgets the reverse state.
    car.input.brake = false;
    // One step without the brake is enough, so the next press has to go through the stop and the
    // ramp again.
    w.step();
    EXPECT_FALSE(car.drive.reverse_engaged);
    EXPECT_EQ(car.drive.reverse_hold, 0.0);
}

// The expected braking is a base for the ground times the model's affinity. On the same dirt base
// of 13, GECKO reaches 17.8 m/s² and FUSÉE 9.75; on the glacier GECKO's factor rises from 1.22 on
// ice to 1.36 on loose snow.
TEST(VehicleDrive, BrakingFollowsTheSurfaceAndTheModelsAffinity) {
    SurfaceSample snow;
    snow.loose = 1.0;
    const struct {
        const char* name;
        int model, track;
        SurfaceSample surface;
        double decel;  // m/s² of the brakes alone
    } cases[] = {
        {"PUCE on the docks", 0, 0, {}, 22.0},
        {"GECKO on glacier ice", 2, 4, {}, 6.3 * 1.22},
        {"GECKO on loose snow", 2, 4, snow, 6.3 * 1.36},
        {"GECKO on the quarry's dirt", 2, 1, {}, 13.0 * 1.37},
        {"FUSÉE on the quarry's dirt", 3, 1, {}, 13.0 * 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriveWorld w;
        w.scene.track = c.track;
        w.scene.surface = c.surface;
        auto& car = w.add_car(c.model, {0, 0.52f, 100});
        settle(w);
        car.input.gas = true;
        w.steps_until(600, [&] { return car.drive.speed > 9.0; });
        car.input = {false, true, 0.0};
        // One braked step goes by before the first reading, so the switch from gas to brake falls
        // outside the measured span.
        w.step();
        const double start = car.drive.speed;
        // A tenth of a second costs about 2.2 m/s even at 22 m/s², so a car starting near 9 m/s is
        // still rolling at the second reading and the average is not cut short by a stop.
        w.steps(6);
        const double decel = (start - car.drive.speed) / (6.0 / 60.0);
        // Damping and rolling add a little on top of the brakes.
        EXPECT_GT(decel, c.decel * 0.95);
        // For 22 m/s² the window is 20.9 to 25.4. The fixed 0.8 gives the weak brakes on ice some
        // room, where a percentage alone would be tight.
        EXPECT_LT(decel, c.decel * 1.12 + 0.8);
    }
}

TEST(VehicleDrive, PositiveSteeringTurnsLeftAndStandstillSteeringTurnsNothing) {
    DriveWorld w;
    auto& still = w.add_car(PUCE, {-20, 0.52f, 0});
    auto& moving = w.add_car(PUCE, {20, 0.52f, 60});
    settle(w);
    still.input = {false, false, 1.0};
    moving.input = {true, false, 0.0};
    w.steps(60);
    // Steering starts after a second of straight driving, because the yaw it asks for needs speed.
    moving.input.steer = 1.0;
    const double start_yaw = yaw_of(-moving.body->global_transform().basis.z());
    w.steps(30);
    // Wrapping keeps the difference right should the heading pass from π to -π on the way.
    const double turned = math::wrap_angle(yaw_of(-moving.body->global_transform().basis.z()) - start_yaw);
    EXPECT_GT(turned, 0.3) << "counter-clockwise seen from above: a left turn";
    EXPECT_GT(moving.body->angular_velocity().y, 0.5f);
    EXPECT_NEAR(still.body->angular_velocity().y, 0.0f, 0.02f);
    EXPECT_NEAR(yaw_of(-still.body->global_transform().basis.z()), 0.0, 0.02);
    // The steering value itself reaches full lock at a standstill; what the missing speed holds
    // back is the turning.
    EXPECT_NEAR(still.drive.steering, 1.0, 1e-9);
}

TEST(VehicleDrive, BackingUpWithLeftSteeringTurnsTheOtherWay) {
    DriveWorld w;
    auto& car = w.add_car(PUCE, {0, 0.52f, 0});
    settle(w);
    car.input = {false, true, 0.0};
    w.steps(60);
    // Makes sure the car is really rolling backwards before the wheel is turned; otherwise a small
    // yaw rate would prove nothing.
    ASSERT_LT(car.drive.speed, -1.6);
    car.input.steer = 1.0;
    w.steps(20);
    EXPECT_LT(car.body->angular_velocity().y, -0.3f);
}

TEST(VehicleDrive, ControlsFromOutsideAreCleaned) {
    // Pedals become switches, with 0.2 read as released and 0.9 as pressed. A finite steer is
    // clamped, so -7 gives -1, but an infinite one becomes 0 rather than full lock, and an
    // infinite brake counts as released.
    const struct {
        double gas, brake, steer;
        bool want_gas, want_brake;
        double want_steer;
    } cases[] = {
        {1.0, 0.0, 0.4, true, false, 0.4},
        {NAN, INFINITY, NAN, false, false, 0.0},
        {0.2, 0.9, -7.0, false, true, -1.0},
        {1e30, -1e30, INFINITY, true, false, 0.0},
    };
    for (const auto& c : cases) {
        const DriveInput in = DriveInput::clean(c.gas, c.brake, c.steer);
        EXPECT_EQ(in.gas, c.want_gas);
        EXPECT_EQ(in.brake, c.want_brake);
        EXPECT_EQ(in.steer, c.want_steer);
    }
    // A non-finite steering request straight into step never reaches the physics.
    DriveWorld w;
    auto& car = w.add_car(PUCE, {0, 0.52f, 0});
    settle(w, 10);
    // NaN goes in for the steering and for the number after it. A NaN velocity would not recover
    // by itself, so the transform is checked again after a full world step.
    car.drive.step(*car.body, w.scene, true, false, NAN, NAN, 1.0 / 60.0);
    EXPECT_EQ(car.drive.steering, 0.0);
    w.step();
    EXPECT_TRUE(car.body->global_transform().is_finite());
    // A non-positive step changes nothing.
    const double before = car.drive.speed;
    // With a time step of 0 the gas and full steering given here have no effect on the measured
    // speed.
    car.drive.step(*car.body, w.scene, true, false, 1.0, 1.0, 0.0);
    EXPECT_EQ(car.drive.speed, before);
}

TEST(VehicleDrive, ParkedCarIsCarriedByTheMovingDeck) {
    DriveWorld w;
    auto* trailer = w.add_trailer({0, 0, 0}, false);
    // The deck's top at 0.9 plus the 0.52 at which cars are set down on the road.
    auto& car = w.add_car(PUCE, {0, 0.9f + 0.52f, 0});
    settle(w);
    ASSERT_TRUE(car.drive.on_trailer);
    ASSERT_FALSE(car.drive.road_contact);
    // The truck pulls away gently up to 6 m/s, then holds it.
    w.trailer_acceleration = 0.6;
    w.trailer_target = {0, 0, -6.0f};
    // At 0.6 m/s² the truck needs 600 steps to reach 6 m/s, which leaves 120 steps, or two
    // seconds, at constant speed.
    w.steps(720);
    // Taken into the trailer's frame, since both have travelled tens of metres; what matters is
    // how far the car slid along the deck.
    const Vector3 local = trailer->global_transform().affine_inverse().xform(car.body->global_position());
    EXPECT_TRUE(car.drive.on_trailer) << "still on the deck after 4 s";
    EXPECT_LT(std::abs(local.z), 1.0f);
    EXPECT_NEAR(car.body->linear_velocity().z, -6.0f, 0.5f);
    EXPECT_NEAR(car.drive.speed, 0.0, 0.5) << "speed is measured against the deck";
}

TEST(VehicleDrive, OnTheDeckTheCarTurnsWithTheTrailerAndOnTheRoadItDoesNot) {
    // The deck itself stays put; only the rate the scene reports changes, so what turns the car
    // is its own yaw control (held back by the still deck's friction).
    DriveWorld w;
    w.add_trailer({0, 0, 0}, false);
    auto& deck_car = w.add_car(PUCE, {0, 0.9f + 0.52f, 0});
    // Same model, same world and same reported turn rate, so the one difference between the two
    // cars is what their wheels stand on.
    auto& road_car = w.add_car(PUCE, {10, 0.52f, 0});
    settle(w);
    ASSERT_TRUE(deck_car.drive.on_trailer);
    ASSERT_FALSE(road_car.drive.on_trailer);
    w.scene.yaw_rate = 0.4;
    w.steps(30);
    EXPECT_GT(deck_car.body->angular_velocity().y, 0.15f) << "the wanted yaw follows the trailer";
    // Just above the reported 0.4 rad/s: the car may follow the trailer's turn but not outrun it.
    EXPECT_LT(deck_car.body->angular_velocity().y, 0.45f);
    EXPECT_NEAR(road_car.body->angular_velocity().y, 0.0f, 0.02f) << "off the deck the trailer's turn is nothing";
}

TEST(VehicleDrive, GasOnTheDeckNeverPassesDeckSpeedPlusThreeAndAHalf) {
    DriveWorld w;
    w.add_trailer({0, 0, 0}, false);
    // Already cruising with the deck at 5 m/s, parked near its rear edge.
    w.scene.trailer_speed = w.trailer_target = {0, 0, -5.0f};
    auto& car = w.add_car(PUCE, {0, 1.42f, 0.6f});
    car.body->set_linear_velocity(w.scene.trailer_speed);
    settle(w, 20);
    ASSERT_TRUE(car.drive.on_trailer);
    car.input.gas = true;
    double peak = 0.0;
    // Ends early if the car leaves the deck, because the limit under test holds for driving on it.
    for (int i = 0; i < 50 && car.drive.on_trailer; ++i) {
        w.step();
        peak = std::max(peak, car.drive.speed);
    }
    // The lower bound shows that the gas does move the car along the deck; a car standing still
    // would meet the upper one too.
    EXPECT_GT(peak, 2.5);
    EXPECT_LT(peak, 3.5 + 0.3);
}

TEST(VehicleDrive, TwoWheelsOnTheDeckAndTwoOnTheRoadTakeHalfTheDecksMotion) {
    DriveWorld w;
    // A deck lying flat on the road under the car's left wheels only.
    auto body = std::make_unique<AnimatableBody3D>("Trailer");
    // 4 m wide and centred at x = -2, the slab ends at the car's centre line. Its top is at 0.02,
    // so the left and right wheels stand at almost the same height.
    body->add(std::make_unique<CollisionShape3D>(BoxShape3D::make({4.0f, 0.04f, 6.0f}),
                                                 Transform3D::from_origin({-2.0f, 0.0f, 0.0f}), "Deck"));
    w.scene.trailer_body = w.root->add(std::move(body));
    w.scene.trailer_speed = {0, 0, -4.0f};  // what the scene reports; the slab itself stays
    auto& car = w.add_car(PUCE, {0, 0.54f, 0});
    // One direct drive step with no physics before or after it: contacts and speed come from the
    // rays and the reported deck velocity alone.
    car.drive.step(*car.body, w.scene, false, false, 0.0, 1.0, 1.0 / 60.0);
    EXPECT_EQ(car.drive.wheel_contact_count, 4);
    EXPECT_TRUE(car.drive.on_trailer);
    EXPECT_TRUE(car.drive.road_contact);
    // Two of four wheels give a support velocity of -2 along z, which is 2 m/s forwards. The car
    // stands still, so against that support it moves at -2.
    EXPECT_NEAR(car.drive.speed, -2.0, 0.05) << "half of the deck's 4 m/s is the support";
}

TEST(VehicleDrive, ACarBalancedOnOneSideOfTheDeckIsDampedLessAfterAMoment) {
    // Deck posts under some of the wheels only; the road is out of the rays' reach.
    const struct {
        const char* name;
        std::vector<int> wheels;  // ray points: 0 left front, 1 right front, 2 left rear, 3 right rear
        double settled;           // deck_support after 0.5 s
    } cases[] = {
        {"one wheel", {0}, 0.65},
        {"two wheels on the left", {0, 2}, 0.85},
        {"two wheels across", {0, 3}, 1.0},
        {"all four", {0, 1, 2, 3}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriveWorld w;
        auto& car = w.add_car(PUCE, {0, 1.5f, 0});
        auto body = std::make_unique<AnimatableBody3D>("Trailer");
        for (const int i : c.wheels) {
            // Odd indices are on the right and the first two at the front, where z is negative.
            // Posts are 0.2 high around y = 0.9, so their tops lie at 1.0, half a metre below the
            // car's origin.
            const Vector3 under = car.body->to_global(Vector3{(i % 2 ? 1.0f : -1.0f) * 0.748f, 0.0f, (i < 2 ? -0.9f : 0.9f)});
            body->add(std::make_unique<CollisionShape3D>(BoxShape3D::make({0.3f, 0.2f, 0.3f}),
                                                         Transform3D::from_origin({under.x, 0.9f, under.z}), "Post"));
        }
        w.scene.trailer_body = w.root->add(std::move(body));
        auto drive = [&](int steps) {
            // Drives without stepping the physics, so the car hangs in place and its contacts stay
            // the same throughout.
            for (int i = 0; i < steps; ++i) car.drive.step(*car.body, w.scene, false, false, 0.0, 1.0, 1.0 / 60.0);
        };
        // 11 steps are 0.18 s, still inside the grace.
        drive(11);
        ASSERT_EQ(car.drive.wheel_contact_count, static_cast<int>(c.wheels.size()));
        ASSERT_TRUE(car.drive.on_trailer);
        EXPECT_EQ(car.drive.deck_support, 1.0) << "a moment of imbalance changes nothing";
        // 30 steps, or 0.5 s, in all. A fall from 1 to 0.65 at 2 per second takes 0.175 s and one
        // to 0.85 takes 0.075 s, so both have reached their floor. Two wheels across from each
        // other count as balanced and keep 1.
        drive(19);
        EXPECT_NEAR(car.drive.deck_support, c.settled, 1e-9);
        if (c.settled < 1.0) {
            // Falling at 2 per second from 1: 0.65 is reached ~0.18 s after the grace.
            EXPECT_GT(car.drive.weak_deck_support_time, 0.45);
        }
    }
}

TEST(VehicleDrive, ClimbsTheRampOntoTheDeckAndStaysUpright) {
    // Cars on the default wheel rays and cars that list their own wheel centres.
    for (const int model : {0, 1, 4, 11, 12, 13}) {
        SCOPED_TRACE(model);
        DriveWorld w;
        w.add_trailer({0, 0, 0}, true);
        // The ramp's foot is at z = 5.2, so the car has nearly 7 m to gather speed.
        auto& car = w.add_car(model, {0, 0.52f, 12});
        settle(w);
        car.input.gas = true;
        double lowest_up = 1.0;
        // steps_until calls this before each step, so it doubles as the place where the lowest
        // tilt is recorded. The z condition asks for a car well onto the deck, whose rear edge is
        // at 2.2, not one just touching it.
        const int taken = w.steps_until(60 * 6, [&] {
            lowest_up = std::min(lowest_up, up_component(*car.body));
            return car.drive.on_trailer && car.body->global_position().z < 1.0f;
        });
        // steps_until returns the limit itself when the condition was not met in time.
        EXPECT_LT(taken, 60 * 6) << "the car reaches the deck";
        EXPECT_GT(lowest_up, 0.85) << "and never tips on the way up";
    }
}

TEST(VehicleDrive, TitanClimbsOntoACarsFlank) {
    DriveWorld w;
    auto& titan = w.add_car(vehicle_catalog::TITAN, {0, 0.52f, 8});
    w.add_car(PUCE, {0, 0.52f, 0}, math::PI / 2);  // broadside in its way
    settle(w);
    titan.input.gas = true;
    bool climbed = false;
    float highest = 0.0f;
    for (int i = 0; i < 60 * 4; ++i) {
        w.step();
        // Latched, because the wheels may touch the other car for a few steps and leave it again.
        climbed |= titan.drive.on_vehicle;
        highest = std::max(highest, titan.body->global_position().y);
    }
    EXPECT_TRUE(climbed) << "its wheels end up on the other car";
    // On the road the car's origin starts at 0.52, so this height cannot come from driving on flat
    // ground.
    EXPECT_GT(highest, 0.9f);
}

TEST(VehicleDrive, RidesOnAnotherCarAndPushesItBack) {
    DriveWorld w;
    auto& carrier = w.add_car(4, {0, 0.52f, 0});  // BISON, the broad one
    settle(w, 20);
    // Dropped in after the carrier has come to rest, so that it lands on a still body.
    auto& rider = w.add_car(PUCE, {0, 0.52f + 1.25f, 0});
    w.steps(40);
    ASSERT_TRUE(rider.drive.on_vehicle) << "the rider's wheels rest on the carrier";
    // Must stop the test on an empty list, since front() on an empty vector is undefined
    // behaviour.
    ASSERT_FALSE(rider.drive.vehicle_supports.empty());
    EXPECT_EQ(rider.drive.vehicle_supports.front().body.get(), carrier.body);
    rider.input.gas = true;
    w.steps(10);
    // Both cars head towards -z, so a rider pulling forwards pushes the carrier towards +z.
    EXPECT_GT(carrier.body->linear_velocity().z, 0.05f) << "the carrier takes the reaction, backwards";
}

TEST(VehicleDrive, TitanCountsItsTyreContactsWhenTheRaysFindNothing) {
    DriveWorld w;
    auto& titan = w.add_car(vehicle_catalog::TITAN, {0, 0.52f, 0});
    settle(w, 40);
    ASSERT_EQ(titan.drive.wheel_contact_count, 4);
    // A scene without a space for rays: only the contact rows of the last step remain.
    w.scene.world = nullptr;
    // The drive is called directly because a world step would run the physics as well; here the
    // contacts have to be those left by the settling.
    titan.drive.step(*titan.body, w.scene, false, false, 0.0, 1.0, 1.0 / 60.0);
    EXPECT_TRUE(titan.drive.grounded);
    EXPECT_TRUE(titan.drive.road_contact);
    EXPECT_GE(titan.drive.wheel_contact_count, 2);
    EXPECT_LE(titan.drive.wheel_contact_count, 4);
    // Any other model is left to gravity.
    auto& puce = w.add_car(PUCE, {10, 0.52f, 0});
    // The rays must work again while PUCE settles, so that it truly stands on its wheels before
    // they are taken away.
    w.scene.world = &w.world;
    w.steps(40);
    w.scene.world = nullptr;
    puce.drive.step(*puce.body, w.scene, false, false, 0.0, 1.0, 1.0 / 60.0);
    // It stands on the road as TITAN did, and yet without rays it counts as airborne.
    EXPECT_FALSE(puce.drive.grounded);
}

TEST(VehicleDrive, RoundBoostMultipliesEngineAndTopSpeedForItsDuration) {
    DriveWorld w;
    auto& plain = w.add_car(PUCE, {-10, 0.52f, 100});
    // The twin starts level with the first car, 20 m to the side, and gets the same input, so any
    // difference in gain comes from the boost.
    auto& boosted = w.add_car(PUCE, {10, 0.52f, 100});
    settle(w);
    plain.input.gas = boosted.input.gas = true;
    w.steps(10);
    ASSERT_TRUE(boosted.drive.round_boost.request(1, true));
    const double plain_start = forward_speed(*plain.body), boosted_start = forward_speed(*boosted.body);
    // 0.2 s lies well within the boost's 1.1 s, so the ratio is not thinned by steps without it.
    w.steps(12);
    const double plain_gain = forward_speed(*plain.body) - plain_start;
    const double boosted_gain = forward_speed(*boosted.body) - boosted_start;
    EXPECT_NEAR(boosted_gain / plain_gain, RoundBoost::ENGINE_MULTIPLIER, 0.25);
    EXPECT_FALSE(boosted.drive.round_boost.request(2, true)) << "one boost per round";
    // At top speed the boost lifts the limit towards × 1.55.
    w.steps(60 * 6);
    const double top = vehicle_catalog::SPEED[PUCE];
    // Without a new round this request would be refused, as the boost is used; the new round also
    // lets serial 1 count again.
    boosted.drive.round_boost.new_round();
    ASSERT_TRUE(boosted.drive.round_boost.request(1, true));
    double peak = 0.0;
    // 66 steps are exactly 1.1 s, so the loop covers the whole boost and the last check finds it
    // just ended.
    for (int i = 0; i < 66; ++i) {
        w.step();
        peak = std::max(peak, forward_speed(*boosted.body));
    }
    EXPECT_GT(peak, top * 1.15);
    EXPECT_LT(peak, top * RoundBoost::SPEED_MULTIPLIER * 1.04) << "one step of overshoot at most";
    EXPECT_FALSE(boosted.drive.round_boost.active()) << "1.1 s later it is over";
}

TEST(VehicleDrive, ResetEndsTheBoostForGoodAndClearsTheCarsKeys) {
    DriveWorld w;
    auto& car = w.add_car(PUCE, {0, 0.52f, 0});
    settle(w, 5);
    ASSERT_TRUE(car.drive.round_boost.request(3, true));
    car.drive.steering = 0.7;
    car.drive.reset();
    EXPECT_FALSE(car.drive.round_boost.active());
    // A reset cuts the boost off but does not hand it back: being put back on the road must not
    // earn a second one in the same round.
    EXPECT_TRUE(car.drive.round_boost.used);
    EXPECT_EQ(car.drive.steering, 0.0);
    EXPECT_FALSE(car.body->play.pedals.has_value());
    EXPECT_EQ(car.body->play.resets, 1);
    EXPECT_FALSE(car.body->play.draft_road);
}

TEST(VehicleDrive, OnCanyonSandTheDrawnModelSinksAndRisesAgain) {
    DriveWorld w;
    w.scene.track = 2;
    w.scene.surface.loose = 1.0;
    w.scene.surface.sand = true;
    auto& car = w.add_car(4, {0, 0.52f, 0});  // BISON sinks 0.14 m
    // The drive moves this node in animate(), which DriveWorld calls after each drive step while
    // the car is drawn. Its height of 0.1 is the rest position the sink is taken from.
    auto* visuals = car.body->emplace_child<Node3D>("CartoonVisuals");
    visuals->set_position({0, 0.1f, 0});
    settle(w);
    EXPECT_NEAR(visuals->position().y, 0.1f - 0.14f, 1e-4);
    EXPECT_NEAR(car.drive.sand_sink, terrain_balance::SAND_SINK[4], 1e-9);
    const float body_y = car.body->global_position().y;
    // Back on the paved road it rises at 0.35 m/s.
    w.scene.surface.loose = 0.0;
    w.steps(12);
    // 12 steps are 0.2 s, in which it rises 0.07 m and leaves 0.07 of the 0.14. The 30 steps after
    // that exceed the other 0.2 s it needs.
    EXPECT_NEAR(car.drive.sand_sink, 0.14 - 0.35 * 12 / 60.0, 1e-6);
    w.steps(30);
    EXPECT_NEAR(visuals->position().y, 0.1f, 1e-5);
    EXPECT_NEAR(car.body->global_position().y, body_y, 0.01f) << "the body itself never sinks";
    // Elsewhere nothing sinks.
    w.scene.track = 1;
    w.scene.surface.loose = 1.0;
    w.steps(30);
    EXPECT_EQ(car.drive.sand_sink, 0.0);
}

TEST(VehicleDrive, SnapshotRowsRoundTripAndMalformedRowsRest) {
    VehicleDrive host;
    host.steering = -0.4;
    host.reverse_hold = 0.3;
    host.reverse_engaged = true;
    host.on_trailer = true;
    VehicleDrive guest;
    guest.accept_snapshot(host.snapshot());
    EXPECT_DOUBLE_EQ(guest.steering, -0.4);
    EXPECT_DOUBLE_EQ(guest.reverse_hold, 0.3);
    EXPECT_TRUE(guest.reverse_engaged);
    EXPECT_FALSE(guest.road_contact);
    EXPECT_TRUE(guest.on_trailer);
    // Follows from the contacts: the deck alone is enough, though road_contact is false.
    EXPECT_TRUE(guest.grounded);

    // Numbers out of range are clamped, 7 to 1 and -2 to 0, while values of the wrong type read as
    // false: neither 3 nor "1" stands for true. The unknown key does no harm.
    guest.accept_snapshot(Record::parse(R"({"steering": 7, "reverse_hold": -2, "reverse_engaged": 3,
                                            "road_contact": "1", "on_trailer": null, "extra": 1})"));
    EXPECT_EQ(guest.steering, 1.0);
    EXPECT_EQ(guest.reverse_hold, 0.0);
    EXPECT_FALSE(guest.reverse_engaged);
    EXPECT_FALSE(guest.road_contact);
    EXPECT_FALSE(guest.grounded);
    // A row that is no table at all puts the state to rest; steering stood at 1 from the row
    // before, so the 0 is not left over.
    guest.accept_snapshot(Record::parse("[1, 2]"));
    EXPECT_EQ(guest.steering, 0.0);
}

TEST(VehicleDrive, KeysChangedOnTheCarTakeEffectAtItsNextStep) {
    DriveWorld w;
    auto& car = w.add_car(PUCE, {0, 0.52f, 120});
    settle(w);
    // Changed on a car that has already driven, so values read at an earlier step must be
    // refreshed. With the half width of 0.85 the ray moves out to 1.02.
    car.body->set_meta(vehicle_metas::AXLE, 1.2);
    w.step();
    // Stops the test before the index below could run past the end.
    ASSERT_EQ(car.drive.ray_points().size(), 4u);
    EXPECT_FLOAT_EQ(car.drive.ray_points()[1].x, static_cast<float>(0.85 * 1.2)) << "the rays follow the new axle";

    car.input.gas = true;
    w.steps(60 * 5);
    const double top = vehicle_catalog::SPEED[PUCE];
    // The car has to be well above the new limit first, or the final check would hold without any
    // change.
    ASSERT_GT(forward_speed(*car.body), top * 0.9);
    car.body->set_meta(vehicle_metas::TOP_SPEED, top / 2);
    // The gas stays pressed for these five seconds, so it is the lowered limit that slows the car,
    // not a released pedal.
    w.steps(60 * 5);
    EXPECT_LT(forward_speed(*car.body), top / 2 * 1.05) << "the lowered top speed holds the car back";
}

TEST(VehicleBody, ItsWheelCollidersFollowShapesAddedAndRemoved) {
    DriveWorld w;
    auto& car = w.add_car(PUCE, {0, 0.52f, 120});
    // Shapes are numbered from 0, so the count is the index the next one will get.
    const int count = static_cast<int>(car.body->shape_nodes().size());
    EXPECT_FALSE(car.body->is_wheel_shape(count)) << "no collider under that index yet";
    // A nested group, as the model builders make: its shapes count for the body too.
    auto* group = car.body->emplace_child<Node3D>("Extra");
    auto* wheel = group->add(std::make_unique<CollisionShape3D>(CylinderShape3D::make(0.3f, 0.2f), Transform3D(), "Spare"));
    // The cylinder sits one level down in the group and still takes the next index; once it is
    // removed, that index must stop answering as a wheel.
    EXPECT_TRUE(car.body->is_wheel_shape(count));
    (void)group->remove_child(wheel);
    EXPECT_FALSE(car.body->is_wheel_shape(count));
}

// A car driven into the docks' basin wall (a box 1.86 m high) head on or at a slant, gas held
// against it: holding brake alone reverses it off the wall. Without the way out, an upright car
// against a wall stays there (only an overturned car is recovered).
TEST(VehicleDrive, HoldingBrakeBacksACarOutOfAWall) {
    struct Row {
        const char* what;
        int model;
        double yaw;    // the car's heading against the wall ahead of it (-z)
        double steer;  // held while pushing
    };
    const Row rows[] = {
        {"PUCE head on", PUCE, 0.0, 0.0},
        {"PUCE at a slant", PUCE, 0.6, 0.0},
        {"a heavier car head on", 3, 0.0, 0.0},
        {"a quick car at a slant", 11, -0.3, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DriveWorld w;
        // Centred at z = -10.6 and 1.2 thick, the wall has its near face at z = -10. A car whose
        // origin is beyond -7 has therefore come up against it.
        auto wall = std::make_unique<StaticBody3D>("BasinWall");
        wall->add(std::make_unique<CollisionShape3D>(BoxShape3D::make({64.0f, 1.86f, 1.2f}),
                                                     Transform3D::from_origin({0.0f, 0.93f, -10.6f}), "Wall"));
        w.root->add(std::move(wall));
        auto& car = w.add_car(row.model, {0, 0.52f, 6.0f}, row.yaw);
        settle(w);
        car.input = {true, false, row.steer};
        w.steps(60 * 4);  // into the wall and held there
        const Vector3 stuck = car.body->global_position();
        // Without this a car that stopped short could back away freely and the test would pass for
        // the wrong reason.
        ASSERT_LT(stuck.z, -7.0f) << "the car reached the wall";
        EXPECT_LT(std::abs(forward_speed(*car.body)), 1.5) << "and stands against it";
        car.input = {false, true, 0.0};
        w.steps(60 * 3);
        const Vector3 out = car.body->global_position();
        // The wall lies towards -z, so a growing z is distance gained from it, whatever the car's
        // slant.
        EXPECT_GT(out.z - stuck.z, 4.0f) << "brake held three seconds backs the car well off the wall";
        EXPECT_TRUE(car.drive.reverse_engaged);
        EXPECT_GT(up_component(*car.body), 0.9);
        // The recovery runs in every world step, so a count of 0 rules out that it moved the car.
        EXPECT_EQ(car.recovered, 0) << "out by driving, not by a rescue";
    }
}
