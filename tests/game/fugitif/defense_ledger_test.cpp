// The defence ledger's proof of an ejection, the looser ejection count, the deck volume and the
// observer's boarding bookkeeping. Most ledger cases play one scripted pursuer on truck 0's deck:
// a brake at 0 s whose force acts on it from 0.12 s, a backward kick of 2 m/s relative to the
// trailer, off the rear of the deck at 0.6 s and away for good; each case changes one thing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/fugitif/defense_ledger.hpp"

namespace velkstra::game {
namespace {

constexpr double DT = 1.0 / 60.0;
using Rows = std::vector<DefenseSample>;

// Times are in seconds counted from `start`, except `start` itself, which is on the ledger's own
// clock. That lets the same script be replayed later on one ledger. The defaults describe an
// ejection that is credited, so a case has to change only what it is about.
struct Script {
    const char* kind = "brake";
    double start = 0.0;      // when the gauge accepts the defence
    std::int64_t serial = 1;
    double board = -1.0;     // when the pursuer boards (before the start: already on)
    double leave = 0.6;      // when it leaves the deck
    double back = -1.0;      // when it is back on the deck (never when negative)
    // Negative z is towards the rear. The push and `exit_z` must agree in sign for a credit: a
    // forward kick followed by an exit at -3 is refused.
    float push = -2.0f;      // relative velocity along z gained once the defence acts
    float exit_z = -3.0f;    // where it is once off
    // Identifies one stay on the deck. The ledger pays a given number once, so a replay that
    // should pay again needs a new one.
    std::int64_t boarding = 1;
    std::function<void(DefenseSample&, double)> tweak;  // t is the time since the start
};

DefenseSample row_at(const Script& s, double t) {
    DefenseSample row;
    // With `leave` 0.6 and `back` 1.2 the pursuer is on the deck until 0.6 s, off it until 1.2 s,
    // then on it for the rest of the script.
    row.present = t >= s.board && (t < s.leave || (s.back >= 0.0 && t >= s.back));
    row.qualified = row.supported = row.engaged = row.present;
    row.boarding = s.boarding;
    row.position = Vector3(0.0f, 1.2f, row.present ? -1.5f : s.exit_z);
    // A brake acts from 0.12 to 1.02 s and a boost from 0.12 to 1.22 s. The string_view makes this
    // a comparison of text, since `==` on two `const char*` would compare addresses.
    const bool acting = t >= 0.12 && t <= 0.12 + (std::string_view(s.kind) == "boost" ? 1.1 : 0.9);
    // The serial ties the force to one particular action, and -1 says that no defence acts on the
    // pursuer in this step.
    row.applied_serial = acting ? s.serial : -1;
    // The kick comes once the defence acts, and after the pursuer is aboard.
    row.relative_velocity = Vector3(0.0f, 0.0f, t >= std::max(0.12, s.board + 0.1) ? s.push : 0.0f);
    // The tweak runs last so that it can override any field and can read what the script has set,
    // as the other-deck case does with `present`.
    if (s.tweak) s.tweak(row, t);
    return row;
}

// Plays the script on `ledger` for 4 s from its start.
void play(DefenseLedger& ledger, const Script& s) {
    // Four seconds cover the latest exit used here, 1.6 s, plus the clear second that must follow
    // an exit, so the action is settled when the loop ends.
    for (int i = 0; i <= 240; ++i) {
        const double t = i * DT;
        const Rows rows{row_at(s, t)};
        // The action opens before the first observe and gets the same rows, so the ledger knows
        // who was on the deck at the moment of the defence.
        if (i == 0) ledger.begin(0, s.kind, s.serial, s.start, rows);
        ledger.observe(s.start + t, DT, {rows, {}});
    }
}

TEST(FugitifDefenseLedger, CreditsOnlyAnEjectionTheDefenceExplains) {
    struct Case {
        const char* name;
        Script script;
        std::int64_t effective;
    };
    // Starts from a default script and applies one change, which keeps each case down to its
    // difference from the credited ejection.
    auto with = [](std::function<void(Script&)> change) {
        Script s;
        change(s);
        return s;
    };
    // The pairs of cases bracket the ledger's limits. An exit at 1.5 s counts and one at 1.6 s
    // does not; a return 0.6 s after the exit cancels the credit and one 1.1 s after does not. The
    // rig contact and the teleport happen after the exit at 0.6 s, so the second of waiting must
    // stay undisturbed too. The pursuer that boards at 1.1 s leaves at 1.3 s, inside the exit
    // window, so its late boarding is what rules it out.
    const Case cases[] = {
        {"thrown off the rear by the brake", Script{}, 1},
        {"thrown off the front by a boost",
         with([](Script& s) { s.kind = "boost", s.push = 2.0f, s.exit_z = 3.0f; }), 1},
        {"kicked forward but left by the rear", with([](Script& s) { s.push = 2.0f; }), 0},
        {"a kick too weak to prove anything", with([](Script& s) { s.push = -0.5f; }), 0},
        {"the kick is the pursuer's own driving",
         with([](Script& s) {
             // The relative velocity is exactly what the pursuer's own acceleration yields: -4
             // m/s² over 0.6 s gives -2.4 m/s. That is more than the 2 m/s kick credited above, so
             // the ledger must subtract the pursuer's own driving before it judges the response.
             s.tweak = [](DefenseSample& r, double t) {
                 r.own_accel.z = -4.0f;
                 r.relative_velocity.z = float(-4.0 * t);
             };
         }), 0},
        {"the defence never acted on it",
         with([](Script& s) { s.tweak = [](DefenseSample& r, double) { r.applied_serial = -1; }; }), 0},
        {"steering swung by more than 0.2",
         with([](Script& s) { s.tweak = [](DefenseSample& r, double t) { r.steer = t > 0.3 ? 0.3 : 0.0; }; }), 0},
        {"steering moved within 0.2",
         with([](Script& s) { s.tweak = [](DefenseSample& r, double t) { r.steer = t > 0.3 ? 0.15 : 0.0; }; }), 1},
        {"driver braking during a boost",
         with([](Script& s) {
             s.kind = "boost";
             s.tweak = [](DefenseSample& r, double) { r.driver_brake = true; };
         }), 0},
        {"driver braking during a brake defence",
         with([](Script& s) { s.tweak = [](DefenseSample& r, double) { r.driver_brake = true; }; }), 1},
        {"hit by another car or obstacle",
         with([](Script& s) { s.tweak = [](DefenseSample& r, double t) { r.foreign_contact = t > 0.3 && t < 0.35; }; }), 0},
        {"the rig hit by the other truck",
         with([](Script& s) { s.tweak = [](DefenseSample& r, double t) { r.rig_contact = t > 1.0 && t < 1.05; }; }), 0},
        {"a teleport", with([](Script& s) { s.tweak = [](DefenseSample& r, double t) { r.teleport = t > 0.9 && t < 0.92; }; }), 0},
        {"recovered meanwhile", with([](Script& s) { s.tweak = [](DefenseSample& r, double t) { r.reset = t > 0.4; }; }), 0},
        {"landed on the other truck's deck",
         with([](Script& s) { s.tweak = [](DefenseSample& r, double) { r.other_deck = !r.present; }; }), 0},
        {"back on the deck within a second", with([](Script& s) { s.back = 1.2; }), 0},
        {"back on the deck after its clear second", with([](Script& s) { s.back = 1.7; }), 1},
        {"left just inside the exit window", with([](Script& s) { s.leave = 1.5; }), 1},
        {"left after the exit window", with([](Script& s) { s.leave = 1.6; }), 0},
        {"boarded late, inside the window", with([](Script& s) { s.board = 0.3, s.leave = 0.8; }), 1},
        {"boarded after the window", with([](Script& s) { s.board = 1.1, s.leave = 1.3; }), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefenseLedger ledger;
        play(ledger, c.script);
        EXPECT_EQ(ledger.effective[0], c.effective);
        // Accepting and crediting are separate counts: the defence is accepted even when the
        // ejection is refused.
        EXPECT_EQ(ledger.accepted[0], 1);
        // A refused action must be closed as well, not left waiting for an exit that could be
        // credited later.
        EXPECT_EQ(ledger.pending(), 0u);
        EXPECT_EQ(ledger.report(1).effective, 0);
    }
}

TEST(FugitifDefenseLedger, TheEventRecordsTheExitAndTheConfirmation) {
    DefenseLedger ledger;
    play(ledger, Script{});
    const DefenseReport report = ledger.report(0);
    EXPECT_EQ(report.version, "defense-observation-v2-pedals");
    ASSERT_EQ(report.events.size(), 1u);
    const DefenseEvent& e = report.events[0];
    // The id is the truck's slot followed by the action's serial.
    EXPECT_EQ(e.action_id, "0:1");
    EXPECT_EQ(e.kind, "brake");
    EXPECT_EQ(e.bot, 0);
    // Half a step of tolerance means the exit must be dated to the very step whose row first shows
    // the pursuer off the deck. The confirmation follows one second later.
    EXPECT_NEAR(e.exit_seconds, 0.6, DT / 2);
    EXPECT_NEAR(e.confirmed_seconds, 1.6, DT / 2);
    // The response is reported as a positive size, although the kick itself is -2 along z.
    EXPECT_NEAR(e.response_m_s, 2.0, 1e-6);
    EXPECT_FALSE(report.events_truncated);
    const Record r = report.to_record();
    EXPECT_EQ(r["accepted"], 1);
    EXPECT_EQ(r["events"][0]["action_id"], "0:1");
}

TEST(FugitifDefenseLedger, OneEjectionPerActionTheLowerPursuerFirst) {
    DefenseLedger ledger;
    Script s;
    for (int i = 0; i <= 240; ++i) {
        const double t = i * DT;
        // Both pursuers follow the same script, so both meet every condition in the same step and
        // only the tie-break can decide between them.
        DefenseSample a = row_at(s, t), b = row_at(s, t);
        b.bot = 1;
        if (i == 0) ledger.begin(0, "brake", 1, 0.0, {a, b});
        ledger.observe(t, DT, {{a, b}, {}});
    }
    // Checked with ASSERT because the next line indexes the first event, which exists only if
    // something was credited.
    ASSERT_EQ(ledger.effective[0], 1);
    EXPECT_EQ(ledger.report(0).events[0].bot, 0);
}

TEST(FugitifDefenseLedger, ABoardingIsPaidOnce) {
    for (const std::int64_t second_boarding : {1, 2}) {
        SCOPED_TRACE(second_boarding);
        DefenseLedger ledger;
        play(ledger, Script{});
        Script again;
        // The first play ends at 4 s, so starting at 5 s keeps the ledger's clock moving forward.
        // The new serial makes this a second action, which leaves the boarding number as the one
        // thing that can withhold the credit.
        again.start = 5.0;
        again.serial = 2;
        again.boarding = second_boarding;
        play(ledger, again);
        EXPECT_EQ(ledger.accepted[0], 2);
        EXPECT_EQ(ledger.effective[0], second_boarding == 1 ? 1 : 2);
    }
}

TEST(FugitifDefenseLedger, BeginIgnoresWhatIsNotANewPricedDefence) {
    const Rows rows{row_at(Script{}, 0.0)};
    DefenseLedger ledger;
    ledger.begin(0, "brake", 1, 0.0, rows);
    ledger.begin(0, "brake", 1, 0.0, rows);   // the same serial again
    ledger.begin(0, "shield", 2, 0.0, rows);  // not a defence
    // The valid slots are 0 and 1, one for each truck.
    ledger.begin(2, "brake", 1, 0.0, rows);   // no such slot
    ledger.begin(-1, "brake", 1, 0.0, rows);
    EXPECT_EQ(ledger.pending(), 1u);
    EXPECT_EQ(ledger.accepted[0], 1);
    ledger.invalidate_bot(0);  // recovered: that action can no longer pay
    // Begins at step 1 because step 0 was given to `begin`. Without the invalidation these rows
    // are the credited default script, so the zero below comes from it alone.
    for (int i = 1; i <= 240; ++i) ledger.observe(i * DT, DT, {{row_at(Script{}, i * DT)}, {}});
    EXPECT_EQ(ledger.effective[0], 0);
    // Closing stops new actions but keeps the results: this begin has a valid slot, kind and
    // serial and is still ignored, while truck 0's report keeps its accepted count.
    ledger.close();
    ledger.begin(1, "boost", 1, 5.0, rows);
    EXPECT_EQ(ledger.accepted[1], 0);
    EXPECT_EQ(ledger.report(0).accepted, 1);
}

TEST(FugitifDefenseLedger, KeepsTheLatestSixtyFourEventsAndCountsThemAll) {
    DefenseLedger ledger;
    for (int n = 0; n < 70; ++n) {
        Script s;
        s.start = n * 5.0;
        // Serial and boarding both change on every round. Repeating the serial would make `begin`
        // ignore the action, and repeating the boarding would leave it unpaid.
        s.serial = n + 1;
        s.boarding = n + 1;
        play(ledger, s);
    }
    const DefenseReport report = ledger.report(0);
    EXPECT_EQ(report.effective, 70);
    ASSERT_EQ(report.events.size(), 64u);
    // 70 credited minus 64 kept drops the six oldest, so the list starts at serial 7. The
    // `effective` total does not shrink with the list.
    EXPECT_EQ(report.events.front().action_id, "0:7");
    EXPECT_EQ(report.events.back().action_id, "0:70");
    EXPECT_TRUE(report.events_truncated);
}

TEST(FugitifDefenseLedger, DrivingDefencesWhenEnabled) {
    // A swerve with a rider: the truck's steering push throws the pursuer off the right side.
    struct Case {
        const char* name;
        bool enabled;
        float push_x;         // driving acceleration across (the ledger integrates its opposite)
        float exit_x;
        std::int64_t applied; // a button defence acting at the same time
        std::int64_t effective;
    };
    // The relative velocity is the same in every case, so it cannot explain the differences. The
    // ledger's own integral can: -3 m/s² over about 0.5 s gives 1.5 m/s to the right, while -0.3
    // gives only 0.15. An exit at x = 1.0 is still within the deck's half width of 1.7, so that
    // pursuer left along the deck.
    const Case cases[] = {
        {"a swerve throws it off the side", true, -3.0f, 2.5f, -1, 1},
        {"not observed unless enabled", false, -3.0f, 2.5f, -1, 0},
        {"pushed too gently", true, -0.3f, 2.5f, -1, 0},
        {"left the deck along, not across", true, -3.0f, 1.0f, -1, 0},
        {"a button defence acted too", true, -3.0f, 2.5f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefenseLedger ledger;
        // Set before the first observe. No `begin` is called in this test, because the ledger
        // opens driving defences itself from the observed rows.
        ledger.driving_enabled = c.enabled;
        for (int i = 0; i <= 240; ++i) {
            const double t = i * DT;
            DefenseSample r;
            r.present = r.qualified = r.supported = t < 0.6;
            r.boarding = 1;
            r.driving_kind = t >= 0.1 ? "steering" : "";
            r.driving_accel = Vector3(t >= 0.1 && t < 0.6 ? c.push_x : 0.0f, 0.0f, 0.0f);
            r.relative_velocity = Vector3(t >= 0.2 ? 2.0f : 0.0f, 0.0f, 0.0f);
            r.position = Vector3(r.present ? 0.5f : c.exit_x, 1.2f, r.present ? 0.0f : 3.0f);
            r.applied_serial = c.applied;
            ledger.observe(t, DT, {{r}, {}});
        }
        EXPECT_EQ(ledger.driving_effective[0], c.effective);
        // The swerve is accepted whenever driving defences are enabled, even in the cases where it
        // earns no credit.
        EXPECT_EQ(ledger.driving_accepted[0], c.enabled ? 1 : 0);
        EXPECT_EQ(ledger.report(0).version, c.enabled ? "defense-observation-v3-driving" : "defense-observation-v2-pedals");
        if (c.effective) {
            // The `drive:` prefix keeps these ids apart from button actions, whose first id on
            // this truck would be `0:1`.
            EXPECT_EQ(ledger.report(0).events.at(0).action_id, "drive:0:1");
        }
    }
}

TEST(FugitifEjectionTracker, CountsAnArmedPursuerThatStaysOff) {
    struct Case {
        const char* name;
        int on_steps, off_steps;
        bool supported, teleport_when_off;
        int expected;
    };
    // 60 steps per second: 9 steps is 0.15 s, 21 steps 0.35 s.
    const Case cases[] = {
        {"supported 0.15 s, off 0.35 s", 9, 21, true, false, 1},
        {"supported too briefly", 8, 60, true, false, 0},
        {"on the deck but never supported", 30, 60, false, false, 0},
        {"not off for long enough", 30, 20, true, false, 0},
        {"a teleport is not an ejection", 30, 60, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EjectionTracker tracker;
        int count = 0;
        for (int i = 0; i < c.on_steps + c.off_steps; ++i) {
            DefenseSample r;
            r.present = i < c.on_steps;
            r.supported = r.present && c.supported;
            // The teleport is flagged on the first step off the deck only, yet it must spoil the
            // whole absence, however long the pursuer then stays away.
            r.teleport = !r.present && c.teleport_when_off && i == c.on_steps;
            // The extra nanosecond keeps rounding from pushing 9 or 21 summed steps just under
            // 0.15 or 0.35 s. The cases one step shorter, at 0.133 and 0.333 s, remain clearly
            // below.
            count += tracker.step({r}, DT + 1e-9);
        }
        EXPECT_EQ(count, c.expected);
    }
}

TEST(FugitifDefenseDeck, OverlapOfABodyBoxWithTheDeckVolume) {
    const std::array<Vector3, 3> upright{Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    // The body's long z axis now points along world -x, so its half length of 1.67 reaches
    // sideways in place of its half width of 1.01.
    const std::array<Vector3, 3> turned{Vector3(0, 0, 1), Vector3(0, 1, 0), Vector3(-1, 0, 0)};  // quarter turn
    const Vector3 half(1.01f, 0.5f, 1.67f);
    struct Case {
        const char* name;
        Vector3 at;
        const std::array<Vector3, 3>& axes;
        bool expected;
    };
    // The deck reaches 1.7 to each side and 2.2 to the rear, and each offset adds a gap to compare
    // with the body's half size. Beside the deck, 1.0 is under 1.01 and overlaps while 1.02 does
    // not; turned, 1.6 is under 1.67. The low box tops out at 0.8 and the high one starts at 2.6,
    // so the volume lies between those heights.
    const Case cases[] = {
        {"centred on the deck", Vector3(0, 1.4f, 0), upright, true},
        {"just beside the side", Vector3(1.7f + 1.0f, 1.4f, 0), upright, true},
        {"clear of the side", Vector3(1.7f + 1.02f, 1.4f, 0), upright, false},
        {"turned across: its length reaches sideways", Vector3(1.7f + 1.6f, 1.4f, 0), turned, true},
        {"behind the deck", Vector3(0, 1.4f, -(2.2f + 1.68f)), upright, false},
        {"on the ground below", Vector3(0, 0.3f, 0), upright, false},
        {"high above", Vector3(0, 3.1f, 0), upright, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defense_deck::overlaps(c.at, c.axes, half), c.expected);
    }
}

TEST(FugitifDefenseObserver, CountsBoardingsTeleportsAndResets) {
    DefenseObserver observer;
    DefenseSample r;
    // The number rises only when `qualified` goes from false to true. It stays at 1 through the
    // gap, so a pursuer that is off the deck still carries the number of the stay it came from.
    const bool qualified[] = {false, true, true, false, true};
    std::vector<std::int64_t> boardings;
    for (bool q : qualified) {
        r.qualified = q;
        observer.track(0, r, Vector3(), DT);
        boardings.push_back(r.boarding);
    }
    EXPECT_EQ(boardings, (std::vector<std::int64_t>{0, 1, 1, 1, 2}));
    // Another truck keeps its own count for the same pursuer.
    observer.track(1, r, Vector3(), DT);
    // The same row was 2 for truck 0, so `track` overwrites the number from the count of the truck
    // it is called for.
    EXPECT_EQ(r.boarding, 1);

    observer.track(0, r, Vector3(1.4f, 0, 0), DT);
    EXPECT_FALSE(r.teleport);
    // Each move is measured from the previous call's position: 1.4 m in one step passes, while
    // going on to 3.0 is 1.6 m and counts as a teleport. The next ordinary move clears the flag
    // again.
    observer.track(0, r, Vector3(3.0f, 0, 0), DT);
    EXPECT_TRUE(r.teleport);
    observer.track(0, r, Vector3(4.0f, 0, 0), 0.05);  // 3 m allowed in a twentieth of a second
    EXPECT_FALSE(r.teleport);

    // The row is not passed here, so the recovery shows only in the next one tracked. In the
    // ledger cases above, this value going from 0 to 1 is what spoils an ejection.
    observer.reset_bot(0);
    observer.track(0, r, Vector3(4.0f, 0, 0), DT);
    EXPECT_EQ(r.reset, 1);
}

}  // namespace
}  // namespace velkstra::game
