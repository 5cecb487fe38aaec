/*
 * Steps a DeckHold against a fake deck one sixtieth of a second at a time and checks when a car
 * gains, keeps and loses its hold. HoldRun supplies a standing car and a raised one; steps() feeds
 * either through hold.step() and counts the steps that returned true. The hold carries state from
 * step to step, so the tests settle the standing car first and then change the pose. A settled
 * hold outlasts a short bounce, while a turned, flipped, sunken, thrown or too high car ends it in
 * one step.
 */
#include <gtest/gtest.h>

#include "game/trailer/deck_fixture.hpp"
#include "game/trailer/deck_hold.hpp"

using namespace velkstra;
using namespace velkstra::game;
using test_fixture::FakeDeck;

namespace {

constexpr double DT = 1.0 / 60.0;

struct HoldRun {
    FakeDeck deck;
    DeckHold hold;
    DeckCar standing = deck.car(0, 1.4f, 0);
    // Raised 0.2 m: still validly placed, but the wheel rays no longer reach the deck.
    DeckCar bouncing = deck.car(0, 1.6f, 0);

    int steps(const DeckCar& car, int n) {
        int acquired_in_contact = 0;
        for (int i = 0; i < n; ++i) acquired_in_contact += hold.step(car, deck, DT) ? 1 : 0;
        return acquired_in_contact;
    }
};

}  // namespace

TEST(DeckHold, AcquiredAtTheTwentyFourthStepWithThatStepCounted) {
    HoldRun run;
    // 24 steps of 1/60 s make 0.4 s of settling; contact is already true at step 23 although the
    // hold is not yet acquired.
    EXPECT_EQ(run.steps(run.standing, 23), 0);
    EXPECT_FALSE(run.hold.acquired);
    EXPECT_TRUE(run.hold.contact);
    EXPECT_TRUE(run.hold.step(run.standing, run.deck, DT));
    EXPECT_TRUE(run.hold.acquired);
    EXPECT_DOUBLE_EQ(run.hold.seconds, DT);
}

TEST(DeckHold, AirGraceKeepsAShortBounceAndDropsALongOne) {
    struct Case {
        int air_steps;
        bool kept;
    };
    // 18, 39 and 42 steps are 0.30, 0.65 and 0.70 s in the air, so the grace has to end between
    // the last two.
    for (const Case c : {Case{18, true}, Case{39, true}, Case{42, false}}) {
        SCOPED_TRACE(c.air_steps);
        HoldRun run;
        run.steps(run.standing, 30);
        const double before = run.hold.seconds;
        EXPECT_EQ(run.steps(run.bouncing, c.air_steps), 0);
        EXPECT_FALSE(run.hold.contact);
        EXPECT_EQ(run.hold.acquired, c.kept);
        EXPECT_DOUBLE_EQ(run.hold.seconds, c.kept ? before : 0.0) << "no growth in the air";
        if (c.kept) {
            EXPECT_TRUE(run.hold.step(run.standing, run.deck, DT));
            EXPECT_DOUBLE_EQ(run.hold.airborne, 0.0);
            EXPECT_NEAR(run.hold.seconds, before + DT, 1e-12);
        } else {
            // entry_time was cleared along with the hold, so one standing step leaves it at a
            // single DT.
            EXPECT_FALSE(run.hold.step(run.standing, run.deck, DT)) << "settling again from zero";
            EXPECT_NEAR(run.hold.entry_time, DT, 1e-12);
        }
    }
}

TEST(DeckHold, SettlingRestartsWhenSupportIsLost) {
    HoldRun run;
    run.steps(run.standing, 20);
    run.steps(run.bouncing, 1);
    EXPECT_DOUBLE_EQ(run.hold.entry_time, 0.0);
    // The 20 steps before the bounce must not count; if they did, the fourth of these would
    // already acquire the hold.
    EXPECT_EQ(run.steps(run.standing, 23), 0);
    EXPECT_TRUE(run.hold.step(run.standing, run.deck, DT));
}

TEST(DeckHold, MisplacedTiltedOrThrownCarsLoseTheHoldAtOnce) {
    struct Case {
        const char* name;
        DeckCar (*make)(const FakeDeck&);
    };
    const Case cases[] = {
        {"turned 20 degrees", [](const FakeDeck& d) { return d.car(0, 1.4f, 0, math::deg_to_rad(20.0)); }},
        {"upside down", [](const FakeDeck& d) { return d.car(0, 1.9f, 0, 0, true); }},
        {"below 1 m", [](const FakeDeck& d) { return d.car(0, 0.95f, 0); }},
        {"thrown up at 6 m/s", [](const FakeDeck& d) {
             // The bouncing car keeps its hold at this same 1.6 m, so the upward speed alone has
             // to end it.
             DeckCar c = d.car(0, 1.6f, 0);
             c.velocity = d.trailer.basis.y() * 6.0f;
             return c;
         }},
        {"above 2.5 m", [](const FakeDeck& d) { return d.car(0, 2.6f, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoldRun run;
        run.steps(run.standing, 40);
        ASSERT_TRUE(run.hold.acquired);
        EXPECT_FALSE(run.hold.step(c.make(run.deck), run.deck, DT));
        EXPECT_FALSE(run.hold.acquired);
        EXPECT_DOUBLE_EQ(run.hold.seconds, 0.0);
    }
}

TEST(DeckHold, VerticalSpeedIsMeasuredRelativeToTheDeck) {
    HoldRun run;
    run.deck.surface_velocity = Vector3(0, 5.5f, 0);
    run.steps(run.standing, 40);
    DeckCar rising = run.bouncing;
    rising.velocity = Vector3(0, 6.0f, 0);  // 0.5 m/s relative to a deck that rises with it
    EXPECT_FALSE(run.hold.step(rising, run.deck, DT));
    EXPECT_TRUE(run.hold.acquired);
}
