// The truck's energy gauge: prices and their tolerance, regeneration after the delay, the defence
// phases, the once-per-round boost, manoeuvre costs and the time-left figure the HUD shows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/fugitif/resources.hpp"

namespace velkstra::game {
namespace {

// Drives the energy gauge by hand through its clock, so every expected figure can be worked out on
// paper. A request spends energy, stamps last_spend with the clock and starts a warning; step then
// advances the clock, the running defence and the refill. Manoeuvre costs go through the same
// last_spend stamp, which is why swerving delays the refill just as a defence does. Tests often
// set clock, energy and last_spend directly to reach a state without stepping there.
constexpr double STEP = 1.0 / 60.0;

// The step count is rounded, not truncated: a quotient landing just under a whole number, such as
// 599.9999, would otherwise lose a step and shift every later energy figure.
void run(Resources& r, double seconds, double dt = STEP) {
    for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i) r.step(dt);
}

TEST(FugitifResources, RequestsAreRefusedInTheRuleOrder) {
    struct Case {
        const char* name;
        double energy;
        bool boost_used;
        const char* running;
        const char* kind;
        bool accepted;
        double energy_after;
    };
    // A brake costs 40 and a boost 50. At 39.999995 the brake is 0.000005 short and passes, with
    // energy ending at 0 and not slightly below; at 39.99998 it is 0.00002 short and is refused
    // with nothing spent.
    const Case cases[] = {
        {"brake on a full gauge", 100.0, false, "", "brake", true, 60.0},
        {"boost on a full gauge", 100.0, false, "", "boost", true, 50.0},
        {"within the price tolerance", 39.999995, false, "", "brake", true, 0.0},
        {"just outside the tolerance", 39.99998, false, "", "brake", false, 39.99998},
        {"boost already used, full gauge", 100.0, true, "", "boost", false, 100.0},
        {"brake after the round's boost", 100.0, true, "", "brake", true, 60.0},
        {"a defence is running", 100.0, false, "brake", "brake", false, 100.0},
        {"boost while the brake runs", 100.0, false, "brake", "boost", false, 100.0},
        {"an unknown kind", 100.0, false, "", "shield", false, 100.0},
        {"an empty kind", 100.0, false, "", "", false, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Resources r;
        r.energy = c.energy;
        r.boost_used = c.boost_used;
        // Action and phase are set together because a running action never goes with the idle
        // phase.
        if (*c.running) {
            r.action = c.running;
            r.phase = "active";
        }
        const std::int64_t before = r.accepted_actions;
        EXPECT_EQ(r.request(c.kind), c.accepted);
        EXPECT_NEAR(r.energy, c.energy_after, 1e-9);
        EXPECT_EQ(r.accepted_actions, before + (c.accepted ? 1 : 0));
        if (c.accepted) {
            EXPECT_EQ(r.action, c.kind);
            EXPECT_EQ(r.phase, "warning");
            // This stamp is what starts the one-second wait before the refill.
            EXPECT_DOUBLE_EQ(r.last_spend, r.clock);
        }
    }
}

// The brake at clock 10 leaves 60, the wait lasts until 11, then 10 per second gives 80 at 13 and
// 100 at 15.
TEST(FugitifResources, RegenerationWaitsOneSecondThenRefillsAtTenPerSecond) {
    Resources r;
    run(r, 10.0);
    ASSERT_NEAR(r.clock, 10.0, 1e-9);
    ASSERT_TRUE(r.request("brake"));
    EXPECT_DOUBLE_EQ(r.energy, 60.0);
    run(r, 1.0);
    EXPECT_NEAR(r.energy, 60.0, 1e-6);  // still inside the delay at clock 11
    run(r, 2.0);
    EXPECT_NEAR(r.energy, 80.0, 1e-6);
    run(r, 2.0);
    EXPECT_NEAR(r.energy, 100.0, 1e-6);  // full at clock 15
    run(r, 1.0);
    EXPECT_DOUBLE_EQ(r.energy, 100.0);  // and capped
}

TEST(FugitifResources, AStepAcrossTheDelayIsCreditedOnlyAfterIt) {
    Resources r;
    r.clock = 5.0;
    r.energy = 50.0;
    r.last_spend = 4.2;  // the delay ends at 5.2
    // The step spans clock 5.0 to 5.5, and only the part after 5.2 counts: 0.3 s at 10 per second
    // adds 3.
    r.step(0.5);
    EXPECT_NEAR(r.energy, 53.0, 1e-9);  // 0.3 s of 0.5 s credited
}

TEST(FugitifResources, DefencesRunWarningThenActiveThenIdle) {
    struct Case {
        const char* kind;
        double ends;  // warning + duration
    };
    for (const Case c : {Case{"brake", 1.02}, Case{"boost", 1.22}}) {
        SCOPED_TRACE(c.kind);
        Resources r;
        ASSERT_TRUE(r.request(c.kind));
        double active_from = -1.0, idle_at = -1.0;
        // The limit of 200 steps, 2 s of play, makes a defence that never ends fail the checks
        // below instead of hanging the test.
        for (int i = 1; i <= 200 && idle_at < 0.0; ++i) {
            r.step(0.01);
            if (r.phase == "active" && active_from < 0.0) active_from = i * 0.01;
            if (r.phase == "idle") idle_at = i * 0.01;
            EXPECT_EQ(r.phase == "idle", r.action.empty());
        }
        // Both kinds share a 0.12 s warning. The tolerance is just over one 0.01 s step, since a
        // change can be seen a step late.
        EXPECT_NEAR(active_from, 0.12, 0.011);
        EXPECT_NEAR(idle_at, c.ends, 0.011);
    }
}

TEST(FugitifResources, ASingleLongStepEndsTheDefenceIdleNotActive) {
    Resources r;
    ASSERT_TRUE(r.request("brake"));
    // 1.5 s passes both the end of the warning at 0.12 and the end of the brake at 1.02, so one
    // step has to carry the defence through both changes.
    r.step(1.5);
    EXPECT_EQ(r.phase, "idle");
    EXPECT_EQ(r.action, "");
}

TEST(FugitifResources, RemainingCoversEnergyAndTheRunningDefence) {
    {
        Resources r;
        r.clock = 10.0;
        r.energy = 30.0;
        r.last_spend = 9.6;
        EXPECT_NEAR(r.remaining("brake"), 1.6, 1e-9);  // 0.6 s of delay + 10 missing / 10 per s
        // The boost needs 20 more energy: 0.6 s of delay plus 2 s of refill.
        EXPECT_NEAR(r.remaining("boost"), 2.6, 1e-9);
    }
    {
        Resources r;
        ASSERT_TRUE(r.request("brake"));
        r.step(0.2);
        // Enough energy for another brake, but the running one has 0.82 s left.
        EXPECT_NEAR(r.remaining("brake"), 0.82, 1e-9);
        EXPECT_FALSE(r.request("brake"));
    }
    Resources r;
    EXPECT_DOUBLE_EQ(r.remaining("brake"), 0.0);
    // An unknown kind never becomes available, so callers must be ready for infinity in this
    // figure.
    EXPECT_EQ(r.remaining("shield"), std::numeric_limits<double>::infinity());
}

TEST(FugitifResources, ManoeuvresCostEnergyOnlyWithAPursuerEngaged) {
    constexpr double PI = 3.14159265358979323846;
    struct Case {
        const char* name;
        bool engaged, steering, pedal;
        double speed;      // second sample; the first is 10 m/s
        double yaw_rate;   // rad/s
        double expected;
    };
    // PI / 3 rad/s is 60 degrees per second, so 0.1 s turns 6 degrees and costs 2.7. The jump from
    // 10 to 20 m/s is counted as 3 m/s, the most allowed in 0.1 s, and costs 7.2.
    const Case cases[] = {
        {"nobody engaged", false, true, true, 11.0, 1.0, 0.0},
        {"steering: degrees of yaw", true, true, false, 10.0, PI / 3.0, 60.0 * 0.1 * 0.45},
        {"yaw without steering is free", true, false, false, 10.0, PI / 3.0, 0.0},
        {"pedal: speed change", true, false, true, 11.0, 0.0, 1.0 * 2.4},
        {"speed change capped at 30 m/s per second", true, false, true, 20.0, 0.0, 3.0 * 2.4},
        {"speed change without a pedal is free", true, false, false, 11.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Resources r;
        r.clock = 3.0;
        // The speed charge is a difference between two samples, so one must come first; unengaged,
        // it costs nothing itself.
        r.consume_motion(10.0, 0.0, 0.1, false, false, false);  // the earlier sample
        EXPECT_NEAR(r.consume_motion(c.speed, c.yaw_rate, 0.1, c.engaged, c.steering, c.pedal), c.expected, 1e-6);
        EXPECT_NEAR(r.energy, 100.0 - c.expected, 1e-6);
        // -100 is the untouched starting value: free motion must not restart the refill delay.
        EXPECT_DOUBLE_EQ(r.last_spend, c.expected > 0.0 ? 3.0 : -100.0);
    }
}

TEST(FugitifResources, SwervingWithAPursuerHoldsRegenerationAndNeverGoesNegative) {
    Resources r;
    r.energy = 5.0;
    // One rad/s costs about 25.8 energy per second, so the 5 units are gone in roughly 0.2 s of
    // these 5 s. The rest of the loop shows that swerving on an empty gauge still moves last_spend
    // forward.
    for (int i = 0; i < 300; ++i) {
        r.step(STEP);
        const double taken = r.consume_motion(10.0, 1.0, STEP, true, true, false);
        EXPECT_GE(taken, 0.0);
        EXPECT_GE(r.energy, 0.0);
    }
    EXPECT_DOUBLE_EQ(r.energy, 0.0);
    EXPECT_NEAR(r.last_spend, r.clock, 1e-9);
    // Once the engagement stops, regeneration resumes a second later.
    run(r, 2.0);
    // Of the 2 s, the first is the delay and the second refills 10.
    EXPECT_NEAR(r.energy, 10.0, 1e-6);
}

TEST(FugitifResources, TheFirstEngagedStepMeasuresOnlyOneStepOfSpeedChange) {
    Resources r;
    // Unengaged calls must still record the speed. Were the sample left at 0, the next call would
    // charge the capped 3 m/s instead of 0.5.
    for (double v = 0.0; v <= 10.0; v += 1.0) r.consume_motion(v, 0.0, 0.1, false, false, true);
    EXPECT_NEAR(r.consume_motion(10.5, 0.0, 0.1, true, false, true), 0.5 * 2.4, 1e-9);
}

TEST(FugitifResources, RestoreChecksThePeersRecordFirst) {
    Resources source;
    source.clock = 4.0;
    ASSERT_TRUE(source.request("boost"));
    // 0.5 s in, the boost is past its warning and still active, so the record holds a running
    // defence and not just idle defaults.
    source.step(0.5);
    const Record good = source.snapshot().to_record();

    Resources copy;
    ASSERT_TRUE(copy.restore(good).ok);
    EXPECT_EQ(copy.snapshot().to_record(), good);
    EXPECT_TRUE(copy.boost_used);
    EXPECT_FALSE(copy.request("boost"));

    struct Case {
        const char* key;
        Record value;
        const char* reason;
    };
    // A wrong type or a NaN counts as "shape"; a well-typed value that is out of range or
    // contradicts another field is named by its own reason.
    const Case bad[] = {
        {"energy", 100.5, "energy"},
        {"energy", -1.0, "energy"},
        {"energy", std::nan(""), "shape"},
        {"energy", "90", "shape"},
        {"action", "shield", "action"},
        {"phase", "idle", "phase"},  // idle with a running action
        {"phase", "boosting", "phase"},
        {"action_time", -0.5, "time"},
        {"clock", Record(), "shape"},
        {"boost_used", 1, "shape"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.key);
        Record record = good;
        record[c.key] = c.value;
        Resources target;
        const Record before = target.snapshot().to_record();
        const auto restored = target.restore(record);
        EXPECT_FALSE(restored.ok);
        EXPECT_EQ(restored.reason, c.reason);
        // A refused record must change nothing, even when the fields before the bad one were
        // valid.
        EXPECT_EQ(target.snapshot().to_record(), before);
    }
    Resources target;
    EXPECT_EQ(target.restore(Record::array()).reason, "shape");
}

}  // namespace
}  // namespace velkstra::game
