/*
 * Checks round scoring from car poses down to the awards. Some tests place cars on a FakeDeck and
 * go through step() or sample_car(), while others hand score() ready-made DeckSample values, one
 * per driver, so that only the timing rules are at work. reset() comes first, as it sets up the
 * driver rows that the samples are matched to by index. A round ends by hold, timeout,
 * overtime_fall or overtime_timeout, and that ending also hands out the awards as events.
 */
#include <gtest/gtest.h>

#include "game/trailer/deck_fixture.hpp"
#include "game/round/round_score.hpp"

using namespace velkstra;
using namespace velkstra::game;
using test_fixture::FakeDeck;

namespace {

// 1/60 has no exact binary value, so sums of steps drift slightly and most times are compared with
// a tolerance. In step counts, 60 steps are one second and 3600 are a regular round.
constexpr double DT = 1.0 / 60.0;

DeckSample off_deck() { return DeckSample(); }

// A car that is gaining hold time. Tests that need a car on the deck which cannot win by hold
// clear hold_active on a copy of this sample.
DeckSample holding() {
    DeckSample s;
    s.contact = s.active = s.hold_active = s.hold_contact = s.deck_alive = true;
    return s;
}

// Only deck_alive is set: without contact or active the car neither boards nor holds, yet it can
// keep an overtime running.
DeckSample on_roof() {
    DeckSample s;
    s.deck_alive = true;
    return s;
}

// Runs the scoring step until the round ends or `max_steps` pass.
int run(RoundScore& score, const std::vector<DeckSample>& samples, int max_steps) {
    // The cap keeps a round that fails to end from hanging the test. It also serves to stop on
    // purpose in mid-round, as with 3600 steps to reach the start of overtime.
    int steps = 0;
    while (!score.finished && steps < max_steps) {
        score.score(samples, DT);
        ++steps;
    }
    return steps;
}

}  // namespace

TEST(RoundScore, AHoldOfFiveSecondsWinsOnTheTrailer) {
    FakeDeck deck;
    RoundScore score;
    score.reset(2);
    // The cars keep plain pointers to these trackers, which carry the hold from step to step, so
    // they must outlive the loop.
    DeckHold hold0, hold1;
    std::vector<CompetitorFacts> cars(2);
    cars[0].car = deck.car(0, 1.4f, 0);
    cars[0].tracker = &hold0;
    cars[1].car = deck.car(0, 0.5f, 30);  // on the road far behind
    cars[1].tracker = &hold1;
    int steps = 0;
    while (!score.finished && steps < 1000) {
        score.step(deck, cars, TruckFacts{}, DT);
        ++steps;
    }
    ASSERT_TRUE(score.finished);
    EXPECT_EQ(score.finish_reason, "hold");
    EXPECT_EQ(score.winners(), std::vector<int>{0});
    EXPECT_NEAR(score.drivers[0].hold, 5.0, 1e-9) << "the last step is shortened onto 5 s";
    EXPECT_NEAR(score.drivers[0].best_hold, 5.0, 1e-9);
    // Settling takes 24 steps (0.4 s), the hold counts from the 24th.
    EXPECT_NEAR(score.time, 23 * DT + 5.0, 1e-9);
    EXPECT_EQ(score.drivers[0].first, 1);
    // The ending handed out the awards by itself, as finalize_awards() is not called here.
    EXPECT_TRUE(score.awarded);
    EXPECT_EQ(score.drivers[1].hold, 0.0);
    // Nothing moves once finished.
    const double t = score.time;
    score.step(deck, cars, TruckFacts{}, DT);
    EXPECT_EQ(score.time, t);
}

TEST(RoundScore, HoldsReachingFiveInTheSameStepWinTogether) {
    struct Case {
        double hold0, hold1;
        double advanced;
        std::vector<int> winners;
    };
    // The step is cut to the smallest time a hold still lacks. With 4.99 and 4.995 that is 0.005
    // s, which brings the second to 5 s but the first only to 4.995, so one driver wins. With 4.9
    // the missing 0.1 s is longer than a step, so the full DT passes.
    const Case cases[] = {
        {4.99, 4.99, 0.01, {0, 1}},
        {4.99, 4.995, 0.005, {1}},
        {4.9, 3.0, DT, {}},
    };
    for (const Case& c : cases) {
        RoundScore score;
        score.reset(2);
        // Far from the end of regular time, so only the holds can shorten the step.
        score.time = 20.0;
        score.drivers[0].hold = c.hold0;
        score.drivers[1].hold = c.hold1;
        score.score({holding(), holding()}, DT);
        EXPECT_NEAR(score.time, 20.0 + c.advanced, 1e-12);
        EXPECT_EQ(score.winners(), c.winners);
        EXPECT_EQ(score.finished, !c.winners.empty());
        if (!c.winners.empty()) {
            EXPECT_EQ(score.finish_reason, "hold");
        }
    }
}

// The hold lacks 0.005 s and regular time 0.01 s. A full step would pass both limits, so the one
// reached first has to decide, at 59.995 s.
TEST(RoundScore, AHoldCompletingInTheLastHundredthBeatsTheTimeout) {
    RoundScore score;
    score.reset(1);
    score.time = 59.99;
    score.drivers[0].hold = 4.995;
    score.score({holding()}, DT);
    EXPECT_NEAR(score.time, 59.995, 1e-9);
    EXPECT_EQ(score.finish_reason, "hold");
    EXPECT_EQ(score.winners(), std::vector<int>{0});
}

TEST(RoundScore, TimeoutAndOvertimeEndings) {
    {
        RoundScore score;
        score.reset(3);
        run(score, {off_deck(), off_deck(), off_deck()}, 10000);
        EXPECT_EQ(score.finish_reason, "timeout");
        EXPECT_NEAR(score.time, 60.0, 1e-6);
        EXPECT_FALSE(score.overtime_started);
        EXPECT_TRUE(score.winners().empty());
    }
    {
        // A car standing on the deck and another on its roof both sustain the overtime; a car
        // boarding meanwhile does not.
        RoundScore score;
        score.reset(3);
        DeckSample standing = holding();
        standing.hold_active = false;  // on the deck, not holding
        // 3600 steps bring the round just to 60 s, where overtime starts with its full 30 s
        // remaining.
        run(score, {standing, on_roof(), off_deck()}, 3600);
        ASSERT_FALSE(score.finished);
        EXPECT_TRUE(score.overtime);
        // The list is drawn up when overtime starts. Driver 2 is off the deck at that moment and
        // so stays out, even when standing on it later.
        EXPECT_EQ(score.overtime_eligible, (std::vector<int>{0, 1}));
        EXPECT_NEAR(score.remaining(), 30.0, 1e-9);
        score.score({standing, on_roof(), standing}, DT);
        // Driver 0 is gone but driver 1 still sustains the overtime. Once driver 1 leaves too in
        // the next step, the round ends although driver 2 stands on the deck.
        score.score({off_deck(), on_roof(), standing}, DT);
        EXPECT_FALSE(score.finished);
        score.score({off_deck(), off_deck(), standing}, DT);
        EXPECT_EQ(score.finish_reason, "overtime_fall");
        EXPECT_TRUE(score.winners().empty());
    }
    {
        RoundScore score;
        score.reset(1, 90);
        DeckSample standing = holding();
        // Without this the car would win by hold after five seconds and overtime would not be
        // reached.
        standing.hold_active = false;
        run(score, {standing}, 100000);
        EXPECT_EQ(score.finish_reason, "overtime_timeout");
        EXPECT_NEAR(score.time, 120.0, 1e-6);
        // The last step must stop on the limit of 90 + 30 s, not run past it by a rounding error.
        EXPECT_LE(score.time, 120.0);
        EXPECT_TRUE(score.overtime_started);
    }
    {
        RoundScore score;
        score.reset(1, 75);
        EXPECT_DOUBLE_EQ(score.duration, 60.0) << "only 90 changes the round length";
    }
}

TEST(RoundScore, AwardsTieByNearlyEqualValuesAndSplitExactly) {
    RoundScore score;
    score.reset(4);
    // The early call must leave awarded false, or the real ending would find the awards already
    // given.
    score.finalize_awards();
    EXPECT_FALSE(score.awarded) << "no awards before the end";
    // The first three values lie within 0.0005 s and tie, while 12.0 is clearly behind. They are
    // set before the round runs because the awards are worked out from the rows at its end.
    score.drivers[0].occupied = 12.3456;
    score.drivers[1].occupied = 12.3459;
    score.drivers[2].occupied = 12.3461;
    score.drivers[3].occupied = 12.0;
    score.drivers[3].returns = 2;
    score.drivers[1].peak = 0.81236;
    score.drivers[2].peak = 0.81244;  // 0.8124 both after rounding to 0.0001
    run(score, {off_deck(), off_deck(), off_deck(), off_deck()}, 10000);
    ASSERT_EQ(score.finish_reason, "timeout");

    struct Expected {
        int driver;
        const char* kind;
        double points;
        const char* metric;
        bool shared;
    };
    // Events come grouped by award, then by driver. Shares are not rounded: 4 points among three
    // give 4/3 apiece, and 1 point between two gives 0.5. Only the metric text is rounded for
    // display.
    const Expected expected[] = {
        {0, "Roi du plateau", 4.0 / 3.0, "12.3 s", true},
        {1, "Roi du plateau", 4.0 / 3.0, "12.3 s", true},
        {2, "Roi du plateau", 4.0 / 3.0, "12.3 s", true},
        {1, "Pied au plancher", 0.5, "81.2 % du potentiel", true},
        {2, "Pied au plancher", 0.5, "81.2 % du potentiel", true},
        {3, "Accrocheur", 1.0, "2 retour(s)", false},
    };
    // Must stop the test on a mismatch, since the loop indexes events by the length of expected.
    ASSERT_EQ(score.events.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(score.events[i].driver, expected[i].driver);
        EXPECT_EQ(score.events[i].kind, expected[i].kind);
        EXPECT_DOUBLE_EQ(score.events[i].points, expected[i].points);
        EXPECT_EQ(score.events[i].metric, expected[i].metric);
        EXPECT_EQ(score.events[i].shared, expected[i].shared);
        EXPECT_NEAR(score.events[i].time, 60.0, 1e-6);
    }
    EXPECT_DOUBLE_EQ(score.total(1), 4.0 / 3.0 + 0.5);
    EXPECT_DOUBLE_EQ(score.total(3), 1.0);
    // A driver index outside the rows yields zero instead of reading past them.
    EXPECT_EQ(score.total(9), 0.0);
    // Handing out again changes nothing.
    score.finalize_awards();
    EXPECT_EQ(score.events.size(), std::size(expected));
}

// Both drivers tie at zero in the other categories, yet there is a single event: a best value of
// zero earns no award.
TEST(RoundScore, DefenderAwardCountsWholeInterventions) {
    RoundScore score;
    score.reset(2);
    score.drivers[1].defenses = 3;
    run(score, {off_deck(), off_deck()}, 10000);
    ASSERT_EQ(score.events.size(), 1u);
    EXPECT_EQ(score.events[0].kind, "Meilleur défenseur");
    EXPECT_EQ(score.events[0].metric, "3 intervention(s)");
    EXPECT_DOUBLE_EQ(score.events[0].points, 3.0);
}

TEST(RoundScore, BoardingsAreValidatedAfterOneSecondAndFirstIsShared) {
    RoundScore score;
    score.reset(3);
    DeckSample occupying;
    occupying.contact = true;
    // hold_active stays false, so long occupation in this test cannot end the round by a hold.
    occupying.active = true;
    DeckSample in_air;  // bounced off after 0.4 s, still counted as boarding
    in_air.active = true;
    for (int i = 0; i < 30; ++i) score.score({occupying, occupying, off_deck()}, DT);
    // Driver 1 completes 60 steps here and claims the first boarding. Driver 0 stays active in the
    // air, but that time does not add to its 0.5 s of occupation, nor does it wipe it.
    for (int i = 0; i < 30; ++i) score.score({in_air, occupying, off_deck()}, DT);
    EXPECT_FALSE(score.drivers[0].entry_awarded);
    EXPECT_TRUE(score.drivers[1].entry_awarded);
    EXPECT_EQ(score.drivers[1].first, 1);
    // 30 + 29 steps are one short of a full second, so the award must wait for the single step
    // after this loop.
    for (int i = 0; i < 29; ++i) score.score({occupying, occupying, off_deck()}, DT);
    EXPECT_FALSE(score.drivers[0].entry_awarded);
    score.score({occupying, occupying, off_deck()}, DT);
    EXPECT_TRUE(score.drivers[0].entry_awarded) << "1.0 s of occupation in total";
    EXPECT_EQ(score.drivers[0].first, 0) << "the first boarding was already claimed";

    RoundScore pair;
    pair.reset(2);
    // Both reach one second in the same step, so both are first and the one point is split.
    for (int i = 0; i < 60; ++i) pair.score({occupying, occupying}, DT);
    EXPECT_EQ(pair.drivers[0].first, 1);
    EXPECT_EQ(pair.drivers[1].first, 1);
    run(pair, {off_deck(), off_deck()}, 10000);
    // Other awards may be among the events as well, so only the shares of this kind are counted.
    int shares = 0;
    for (const AwardEvent& e : pair.events)
        if (e.kind == "Premier à bord") {
            ++shares;
            EXPECT_DOUBLE_EQ(e.points, 0.5);
            EXPECT_TRUE(e.shared);
        }
    EXPECT_EQ(shares, 2);
}

// A return needs a fall that lasts, then a new boarding. The fallen flag alone is not enough: 30
// steps do not arm return_ready, 48 steps do, and the boarding that follows raises the counter to
// one.
TEST(RoundScore, ReturnsCountBoardingsAfterAFall) {
    RoundScore score;
    score.reset(1);
    DeckSample occupying;
    occupying.contact = occupying.active = true;
    DeckSample fallen;
    fallen.fallen = true;
    for (int i = 0; i < 60; ++i) score.score({occupying}, DT);
    for (int i = 0; i < 30; ++i) score.score({fallen}, DT);  // 0.5 s: not a fall yet
    for (int i = 0; i < 60; ++i) score.score({occupying}, DT);
    EXPECT_EQ(score.drivers[0].returns, 0);
    for (int i = 0; i < 48; ++i) score.score({fallen}, DT);  // 0.8 s
    EXPECT_TRUE(score.drivers[0].return_ready);
    for (int i = 0; i < 60; ++i) score.score({occupying}, DT);
    EXPECT_EQ(score.drivers[0].returns, 1);
}

TEST(RoundScore, InvalidatingASlotForgetsItsActionsButKeepsItsCounters) {
    RoundScore score;
    score.reset(2);
    // A reference into the score, so the checks after invalidate_actions() read the changed row.
    DriverRow& row = score.drivers[0];
    row.hold = 3.0;
    row.best_hold = 3.0;
    row.occupied = 7.0;
    row.boarding = 2.0;
    row.contact = true;
    row.collision_locks[1] = 0.1;
    row.speed_window.emplace_back(0.5, 1.0);
    row.defenses = 2;
    DefenseCandidate against;
    // This candidate sits in the row of driver 1 but names slot 0. Invalidating a slot must also
    // clear what other rows hold against it, here the candidate and the pressure entry keyed by 0.
    against.defender = 0;
    score.drivers[1].candidate = against;
    score.drivers[1].defense_pressure[0] = DefensePressure{};
    score.invalidate_actions(0);
    // Whatever is in progress goes back to its start, while best_hold, occupied and defenses stay,
    // because the awards at the end of the round still need them.
    EXPECT_EQ(row.hold, 0.0);
    EXPECT_EQ(row.boarding, 0.0);
    EXPECT_FALSE(row.contact);
    EXPECT_TRUE(row.collision_locks.empty());
    EXPECT_TRUE(row.speed_window.empty());
    EXPECT_EQ(row.best_hold, 3.0);
    EXPECT_EQ(row.occupied, 7.0);
    EXPECT_EQ(row.defenses, 2);
    EXPECT_FALSE(score.drivers[1].candidate);
    EXPECT_TRUE(score.drivers[1].defense_pressure.empty());
    score.invalidate_actions(5);  // out of range: ignored
}

TEST(RoundScore, SamplingZonesAndAttempts) {
    FakeDeck deck;
    RoundScore score;
    score.reset(1);
    DeckHold hold;
    std::vector<CompetitorFacts> cars(1);
    cars[0].tracker = &hold;
    cars[0].road_contact = true;
    // Facing the trailer's front, 7 m behind the deck centre, closing at 2 m/s.
    cars[0].car = deck.car(0, 0.5f, 7.0f);
    // Local z grows towards the rear, so a car at z = 7 closes in by moving along minus z. The
    // sample reports this as a positive approach speed of 2.
    cars[0].car.velocity = deck.trailer.basis.z() * -2.0f;
    const DeckSample s = score.sample_car(deck, cars, 0, TruckFacts{}, DT);
    EXPECT_TRUE(s.approach);
    EXPECT_TRUE(s.threat);
    EXPECT_FALSE(s.near_ramp);
    EXPECT_NEAR(s.approach_speed, 2.0, 1e-5);
    EXPECT_NEAR(s.distance_speed, 2.0, 1e-5);
    EXPECT_NEAR(s.local.z, 7.0, 1e-5);
    EXPECT_FALSE(s.reverse_entry);
    // Sampling describes the approach, and score() turns it into an attempt and into distance: 2
    // m/s over one step is about 0.033 m.
    score.score({s}, DT);
    EXPECT_EQ(score.drivers[0].attempts, 1);
    EXPECT_NEAR(score.drivers[0].distance, 2.0 * DT, 1e-9);

    // From 13 m the car counts as near the ramp but not yet as approaching, the reverse of the
    // result at 7 m. It is a threat at both distances.
    cars[0].car = deck.car(0, 0.5f, 13.0f);
    cars[0].car.velocity = deck.trailer.basis.z() * -2.0f;
    const DeckSample near = score.sample_car(deck, cars, 0, TruckFacts{}, DT);
    EXPECT_TRUE(near.near_ramp);
    EXPECT_FALSE(near.approach);
    EXPECT_TRUE(near.threat);

    // A hard knock stops speed sampling for a second.
    cars[0].contacts = {ScoreContact{-1, Vector3(0, 0, 400.0f)}};
    score.time = 10.0;
    const DeckSample knocked = score.sample_car(deck, cars, 0, TruckFacts{}, DT);
    // sample_car() writes the time of the impact into the driver's row itself, before any call to
    // score().
    EXPECT_EQ(score.drivers[0].last_impact, 10.0);
    EXPECT_FALSE(knocked.speed_valid);
}

TEST(RoundScore, DriverRowRecordCarriesEveryFieldUnderItsFixedName) {
    // Progression, the weekly result and replication read rows by these names.
    const char* names[] = {"hold", "best_hold", "bonus", "contact", "occupied", "boarding", "presence_air", "qualified",
                           "entry_awarded", "first", "had_boarded", "return_ready", "fallen_time", "returns",
                           "reverse_entry", "distance", "boardings", "useful_boardings", "boarding_reward_armed",
                           "last_impact", "attempts", "approach_active", "approach_away", "collisions",
                           "collision_locks", "peak", "peak_kmh", "speed_window", "speed_seconds", "speed_integral",
                           "threat", "was_hold", "attempt_clear", "defense_blocked", "candidate", "defense_pressure",
                           "victims", "defenses"};
    DriverRow row;
    row.collision_locks[2] = 0.25;
    row.victims[1] = 12.0;
    DefenseCandidate c;
    c.defender = 3;
    c.position = Vector3(0.5f, 1.0f, 2.0f);
    row.candidate = c;
    const Record r = row.to_record();
    // Comparing the size catches a field added to the record without being listed here, and the
    // loop below catches one that was renamed or dropped.
    EXPECT_EQ(r.size(), std::size(names));
    for (const char* name : names) EXPECT_TRUE(r.contains(name)) << name;
    // The default lies far before the start of the round, so a fresh driver does not look as if it
    // had just been hit.
    EXPECT_EQ(r["last_impact"], -100.0);
    EXPECT_EQ(r["boarding_reward_armed"], true);
    // Slot numbers used as keys in a row turn into text in the record, so slot 2 is found under
    // "2".
    EXPECT_EQ(r["collision_locks"]["2"], 0.25);
    EXPECT_EQ(r["candidate"]["defender"], 3);
    EXPECT_EQ(r["candidate"]["ambiguous"], false);
    // A row without a candidate writes an empty object, so readers find the key in either case.
    EXPECT_EQ(DriverRow().to_record()["candidate"], Record::object());
}

TEST(RoundScore, ACarOnItsRoofOnTheTrailerKeepsTheOvertimeAlive) {
    FakeDeck deck;
    RoundScore score;
    score.reset(2);
    // Close enough to the end that the first step crosses into overtime.
    score.time = 59.99;
    DeckHold h0, h1;
    std::vector<CompetitorFacts> cars(2);
    cars[0].car = deck.car(0, 1.9f, 0, 0, true);
    cars[0].car.touching_trailer = true;
    cars[0].tracker = &h0;
    cars[1].car = deck.car(4, 0.5f, 20);
    cars[1].tracker = &h1;
    score.step(deck, cars, TruckFacts{}, DT);
    ASSERT_FALSE(score.finished);
    EXPECT_TRUE(score.overtime_started);
    EXPECT_EQ(score.overtime_eligible, std::vector<int>{0});
    // Two seconds of overtime, well inside its 30 s, so nothing but the car leaving the deck can
    // end the round below.
    for (int i = 0; i < 120; ++i) score.step(deck, cars, TruckFacts{}, DT);
    EXPECT_FALSE(score.finished);
    EXPECT_EQ(h0.seconds, 0.0) << "a car on its roof never holds";
    cars[0].car = deck.car(0, 0.5f, 9, 0, true);  // slid off the back
    score.step(deck, cars, TruckFacts{}, DT);
    EXPECT_EQ(score.finish_reason, "overtime_fall");
    // The step that crossed the end of regular time stopped at 60.0. After it come 120 steps on
    // the roof and one after the slide, which makes 121.
    EXPECT_NEAR(score.time, 60.0 + 121 * DT, 1e-9);
}

TEST(RoundScore, AirGraceStartsOnTheStepBoardingReachesItsDelay) {
    // 24 steps of 1/60 s sum to just under 0.4 in floating point; the step that reaches the delay
    // must count as boarded for the air grace, as it does for `active`.
    FakeDeck deck;
    RoundScore score;
    score.reset(1);
    std::vector<CompetitorFacts> cars(1);
    cars[0].car = deck.car(0, float(deck_geometry::DECK_TOP + 0.5), 0.0f);
    // Only sample_car() runs in this test, so it is the sampling that builds up boarding and
    // starts the air grace, not score().
    for (int i = 0; i < 24; ++i) {
        const DeckSample s = score.sample_car(deck, cars, 0, TruckFacts{}, DT);
        ASSERT_TRUE(s.contact) << i;
    }
    cars[0].car = deck.car(0, float(deck_geometry::DECK_TOP + 1.2), 0.0f);  // bounced up, still over the deck
    const DeckSample bounced = score.sample_car(deck, cars, 0, TruckFacts{}, DT);
    EXPECT_FALSE(bounced.contact);
    // The bound is 0.39 because the sum of 24 steps ends slightly below 0.4. A strict comparison
    // with 0.4 would treat the car as not yet boarded, and presence_air would stay at zero.
    EXPECT_GT(score.drivers[0].boarding, 0.39);
    EXPECT_GT(score.drivers[0].presence_air, 0.0);
}
