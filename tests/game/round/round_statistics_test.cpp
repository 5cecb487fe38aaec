/*
 * Feeds hand-made deck samples, one fixed step at a time, to the round statistics functions and
 * checks the collisions, attempts, speed peak and defenses they leave in driver rows. No scene or
 * physics runs: the rows carry all state between calls, so the order and number of steps decide
 * each outcome. The defense tests share a script in which slot 0 threatens, is pushed, then fails
 * for a while.
 */
#include <gtest/gtest.h>

#include "game/round/round_statistics.hpp"

using namespace velkstra;
using namespace velkstra::game;
namespace stats = velkstra::game::round_statistics;

namespace {

// Time limits are tested as step counts: 30 steps are 0.5 s and 90 are 1.5 s.
constexpr double DT = 1.0 / 60.0;

DeckSample touching(std::vector<int> slots) {
    DeckSample s;
    s.collision_contacts = std::move(slots);
    return s;
}

DeckSample threatening() {
    DeckSample s;
    s.threat = s.approach = true;
    s.local = Vector3(0, 0.5f, 6);
    s.approach_speed = 2.0;
    return s;
}

// Works on a copy of the base, so the victim still threatens during the step in which it is
// pushed. The map key is the pusher's slot, the row that may earn the defense.
DeckSample pushed(const DeckSample& base, std::map<int, Vector3> pushes) {
    DeckSample s = base;
    s.defense_pushes = std::move(pushes);
    return s;
}

// The victim (slot 0) stops threatening and is moved 1 m aside.
DeckSample knocked_aside() {
    DeckSample s;
    s.local = Vector3(1.0f, 0.5f, 6);
    return s;
}

// The clock is taken by reference and moves before each observation, so consecutive calls form one
// continuous timeline.
void steps(std::vector<DriverRow>& rows, const DeckSample& s, int n, double& time) {
    for (int i = 0; i < n; ++i) {
        time += DT;
        stats::observe_defense(rows, 0, s, DT, time);
    }
}

}  // namespace

TEST(RoundStatistics, CollisionsWithTheSameCarCountOnceUntilApartHalfASecond) {
    DriverRow row;
    // The gaps total 64 steps, over a second, so the count stays at 1 only because each new
    // contact restarts the half second.
    for (int gap : {0, 10, 25, 29}) {  // steps apart, all under 0.5 s
        for (int i = 0; i < gap; ++i) stats::observe_collisions(row, touching({}), DT);
        stats::observe_collisions(row, touching({2}), DT);
    }
    EXPECT_EQ(row.collisions, 1);
    for (int i = 0; i < 30; ++i) stats::observe_collisions(row, touching({}), DT);
    EXPECT_TRUE(row.collision_locks.empty());
    stats::observe_collisions(row, touching({2, 3}), DT);
    EXPECT_EQ(row.collisions, 3) << "apart 0.5 s from car 2, and a first contact with car 3";
}

TEST(RoundStatistics, AttemptsNeedOneAndAHalfSecondsAway) {
    struct Case {
        int away_steps;
        int attempts;
    };
    // 89 steps are 1.483 s and still belong to the first attempt; the 90th reaches 1.5 s and lets
    // the next approach count.
    for (const Case c : {Case{60, 1}, Case{89, 1}, Case{90, 2}}) {
        DriverRow row;
        DeckSample approach;
        approach.approach = true;
        for (int i = 0; i < 10; ++i) stats::observe_attempts(row, approach, DT);
        for (int i = 0; i < c.away_steps; ++i) stats::observe_attempts(row, DeckSample(), DT);
        stats::observe_attempts(row, approach, DT);
        EXPECT_EQ(row.attempts, c.attempts) << c.away_steps;
    }
    DriverRow on_deck;
    on_deck.contact = true;
    DeckSample approach;
    approach.approach = true;
    stats::observe_attempts(on_deck, approach, DT);
    EXPECT_EQ(on_deck.attempts, 0) << "a car already on the deck is not approaching";
}

TEST(RoundStatistics, SpeedPeakIsTheBestOneSecondMean) {
    DriverRow row;
    DeckSample fast;
    fast.speed_valid = true;
    fast.speed_ratio = 1.0;
    fast.top_speed = 14.5;
    for (int i = 0; i < 59; ++i) stats::observe_speed_peak(row, fast, DT);
    EXPECT_EQ(row.peak, 0.0) << "the window is not a full second yet";
    stats::observe_speed_peak(row, fast, DT);
    EXPECT_NEAR(row.peak, 1.0, 1e-9);
    // 14.5 m/s times 3.6 is 52.2 km/h.
    EXPECT_NEAR(row.peak_kmh, 52.2, 1e-6);
    // Slower driving keeps the window at one second and does not lower the peak.
    DeckSample slow = fast;
    slow.speed_ratio = 0.5;
    // Two seconds of slow driving push every fast sample out of the window, leaving a mean of 0.5
    // while the peak stays at 1.0.
    for (int i = 0; i < 120; ++i) stats::observe_speed_peak(row, slow, DT);
    EXPECT_NEAR(row.speed_seconds, 1.0, 1e-6);
    EXPECT_NEAR(row.speed_integral, 0.5, 1e-6);
    EXPECT_NEAR(row.peak, 1.0, 1e-9);
    // A sample with no speed set discards the window, so the next mean needs a full second again.
    stats::observe_speed_peak(row, DeckSample(), DT);
    EXPECT_TRUE(row.speed_window.empty());
    EXPECT_EQ(row.speed_seconds, 0.0);
    // Ratios are clamped to 2.
    DeckSample wild = fast;
    wild.speed_ratio = 9.0;
    for (int i = 0; i < 60; ++i) stats::observe_speed_peak(row, wild, DT);
    EXPECT_NEAR(row.peak, 2.0, 1e-9);
}

TEST(RoundStatistics, ALonePushThatMakesTheRivalFailEarnsADefense) {
    std::vector<DriverRow> rows(3);
    double time = 5.0;
    steps(rows, threatening(), 2, time);
    steps(rows, pushed(threatening(), {{1, Vector3(0.7f, 0.4f, 0)}}), 1, time);
    ASSERT_TRUE(rows[0].candidate);
    EXPECT_EQ(rows[0].candidate->defender, 1);
    steps(rows, knocked_aside(), 20, time);  // 0.33 s failing
    EXPECT_EQ(rows[1].defenses, 0);
    // The 21st failing step, at 0.35 s, brings the credit, which also clears the candidate and
    // blocks the victim.
    steps(rows, knocked_aside(), 1, time);
    EXPECT_EQ(rows[1].defenses, 1);
    EXPECT_TRUE(rows[0].defense_blocked);
    EXPECT_FALSE(rows[0].candidate);

    // Blocked until the victim has not threatened for 1.5 s; then the same defender within 3 s
    // of its credit is not credited again.
    steps(rows, knocked_aside(), 91, time);
    EXPECT_FALSE(rows[0].defense_blocked);
    steps(rows, pushed(threatening(), {{1, Vector3(0, 0, 0.9f)}}), 1, time);
    // 25 failing steps would be enough for a credit, but only 117 steps, 1.95 s, have passed since
    // the first one.
    steps(rows, knocked_aside(), 25, time);
    EXPECT_LT(time - rows[1].victims[0], 3.0);
    EXPECT_EQ(rows[1].defenses, 1);
}

TEST(RoundStatistics, PushesThatDoNotCount) {
    struct Case {
        const char* name;
        std::map<int, Vector3> pushes;
        bool cancelled;
    };
    // Each case breaks one condition. The forward push has strength 2.0, so its direction rules it
    // out, while 0.5 sideways fails on strength.
    const Case cases[] = {
        {"two pushers in the same step", {{1, Vector3(0.8f, 0, 0)}, {2, Vector3(-0.8f, 0, 0)}}, false},
        {"a forward push", {{1, Vector3(0, 0, -2.0f)}}, false},
        {"a push too soft", {{1, Vector3(0.5f, 0, 0)}}, false},
        {"a push during a truck swerve", {{1, Vector3(0.8f, 0, 0)}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DriverRow> rows(3);
        double time = 5.0;
        steps(rows, threatening(), 2, time);
        DeckSample s = pushed(threatening(), c.pushes);
        s.defense_cancelled = c.cancelled;
        steps(rows, s, 1, time);
        // A full second of failing is well past the 21 steps a credit takes, so a zero here is not
        // just a late credit.
        steps(rows, knocked_aside(), 60, time);
        EXPECT_EQ(rows[1].defenses + rows[2].defenses, 0);
    }
}

TEST(RoundStatistics, KnockingARivalOutOfItsHoldRearmsItsBoardingReward) {
    std::vector<DriverRow> rows(2);
    // Disarmed at the start, so finding it armed at the end shows that the defense did it.
    rows[0].boarding_reward_armed = false;
    double time = 10.0;
    DeckSample holding = threatening();
    holding.hold_active = true;
    steps(rows, holding, 2, time);
    steps(rows, pushed(holding, {{1, Vector3(0.9f, 0, 0)}}), 1, time);
    DeckSample lost = holding;  // still threatening, but the hold is gone
    lost.hold_active = false;
    // Losing the hold counts as failing even though the threat goes on, and the credit takes the
    // same 21 steps.
    steps(rows, lost, 21, time);
    EXPECT_EQ(rows[1].defenses, 1);
    EXPECT_TRUE(rows[0].boarding_reward_armed);
}
