/*
 * Drives the King display through the calls a race makes and reads the shown strings back by
 * control name. A test typically fills the facts of a KingHudScreen, passes them to refresh_scores
 * or present_driving, then checks clock, counters, notices or bars. Several tests keep one screen
 * over many cases, so they also prove that a call replaces what the last one showed. A guest's
 * counters take one more step: guest_card checks the received record before it becomes the card.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/label.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/hud/boost_hud.hpp"
#include "game/hud/compact_hud.hpp"
#include "game/hud/king_hud.hpp"
#include "game/touch/drive_pad.hpp"
#include "game/hud/race_ui_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The base is built first, so game_ui and input exist when build_ui receives them, and hud is
// destroyed before both.
struct KingHudScreen : test_support::RaceScreen {
    KingHud hud;
    ScoreFacts facts;
    KingHudScreen() {
        hud.build_ui(*game_ui, input.get());
        facts.score_rows = 6;
        facts.round_number = 1;
        facts.rounds = 3;
        facts.remaining = 60.0;
        // In the order defences, attempts, ramp seconds; the last is shown with one decimal, so
        // 12.34 reads 12,3.
        facts.card = std::array<double, 3>{2, 5, 12.34};
        ui.layout();
    }
    std::string text(std::string_view name) { return ui.text_of(name); }
};

}  // namespace

TEST(KingHud, RoundStartShowsTheFullMinuteAndTheRoundThenCountsDown) {
    KingHudScreen s;
    s.hud.refresh_scores(s.facts);
    EXPECT_EQ(s.text("RoundClock"), "01:00");
    EXPECT_EQ(s.text("RoundNumber"), "MANCHE 1 / 3");
    EXPECT_EQ(s.text("RoundClockTitle"), "TEMPS RESTANT");
    // Four seconds of racing steps at 60 a second.
    for (int step = 1; step <= 240; ++step) {
        // Computed from the step count and not by repeated subtraction, so the last value is
        // exactly 56.0 and does not round up to 00:57.
        s.facts.remaining = 60.0 - step / 60.0;
        s.hud.refresh_scores(s.facts);
    }
    EXPECT_EQ(s.text("RoundClock"), "00:56");
    s.facts.round_number = 2;
    s.hud.refresh_scores(s.facts);
    EXPECT_EQ(s.text("RoundNumber"), "MANCHE 2 / 3");
}

TEST(KingHud, ClockRoundsUpToWholeSecondsAndSwitchesToOvertimeOnce) {
    struct Case {
        double remaining;
        const char* shown;
    };
    KingHudScreen s;
    // Seconds round up, 65.2 to 66, but with a small tolerance: a plain ceiling would turn 2e-12
    // into 00:01. Negative time and NaN read as zero.
    for (const Case& c : {Case{65.2, "01:06"}, Case{0.3, "00:01"}, Case{0.0, "00:00"}, Case{2e-12, "00:00"},
                          Case{59.999999999997875, "01:00"}, Case{-1.0, "00:00"},
                          Case{NAN, "00:00"}}) {
        s.facts.remaining = c.remaining;
        s.hud.refresh_scores(s.facts);
        EXPECT_EQ(s.text("RoundClock"), c.shown) << c.remaining;
    }
    s.facts.overtime = true;
    s.facts.remaining = 30.0;
    s.hud.refresh_scores(s.facts);
    EXPECT_EQ(s.text("RoundClockTitle"), "PROLONGATION");
    EXPECT_EQ(s.text("RoundClock"), "00:30");
    // The caption is written on the switch only: a later rewrite by someone else stays.
    s.ui.find_as<Label>("RoundClockTitle")->set_text("X");
    // Overtime was already on at the last refresh, so this one moves the clock and leaves the
    // caption alone.
    s.facts.remaining = 29.0;
    s.hud.refresh_scores(s.facts);
    EXPECT_EQ(s.text("RoundClockTitle"), "X");
    EXPECT_EQ(s.text("RoundClock"), "00:29");
}

TEST(KingHud, NothingBeyondTheBoostWithoutScoreRows) {
    KingHudScreen s;
    // Without rows the clock and the round number stay empty, while the boost text is still shown.
    s.facts.score_rows = 0;
    s.hud.refresh_scores(s.facts);
    EXPECT_EQ(s.text("RoundClock"), "");
    EXPECT_EQ(s.text("BoostStatus"), "BOOST · 1/1");
    EXPECT_EQ(s.text("RoundNumber"), "");
}

TEST(KingHud, CompactCardLinesInBothLanguages) {
    struct Case {
        const char* locale;
        const char* defenses;
        const char* attempts;
        const char* ramp;
        const char* reverse;
    };
    for (const Case& c : {Case{"fr", "DÉFENSES · 2", "TENTATIVES · 5", "CUMUL RAMPE · 12,3 s", "RECUL"},
                          Case{"en_GB", "DEFENCES · 2", "ATTEMPTS · 5", "RAMP TOTAL · 12.3 s", "REVERSE"}}) {
        KingHudScreen s;
        // The screen was built in French; the card lines are worded at the refresh, so the
        // language has to be set before refresh_scores, not before build_ui.
        hud_theme::set_locale(c.locale);
        s.hud.refresh_scores(s.facts);
        s.hud.set_hud_speed(3.0, true);
        EXPECT_EQ(s.text("Defenses"), c.defenses);
        EXPECT_EQ(s.text("Attempts"), c.attempts);
        EXPECT_EQ(s.text("RampTime"), c.ramp);
        EXPECT_EQ(s.text("Reverse"), c.reverse);
    }
}

// guest_card takes the record, the slot and the running round. It gives nothing for another round,
// a negative or fractional count, a round sent as text, values that are no list, or a record that
// is itself a list. A card without a value is shown as dashes.
TEST(KingHud, CountersShowADashUntilFactsOfTheCurrentRoundArrive) {
    KingHudScreen s;
    const Record facts{{"round", 1}, {"values", Record::array({Record::array({1, 2, 3.5}), Record::array({4, 7, 0.5})})}};
    // The guest's last facts belong to round 1 while round 2 runs.
    s.facts.card = KingHud::guest_card(facts, 1, 2);
    s.hud.refresh_scores(s.facts);
    EXPECT_EQ(s.text("Defenses"), "DÉFENSES · —");
    EXPECT_EQ(s.text("Attempts"), "TENTATIVES · —");
    EXPECT_EQ(s.text("RampTime"), "CUMUL RAMPE · —");
    s.facts.card = KingHud::guest_card(facts, 1, 1);
    s.hud.refresh_scores(s.facts);
    EXPECT_EQ(s.text("Defenses"), "DÉFENSES · 4");
    EXPECT_EQ(s.text("RampTime"), "CUMUL RAMPE · 0,5 s");

    // Malformed facts never reach the card.
    for (const Record& bad : {Record{{"round", 1}, {"values", Record::array({Record::array({-1, 2, 3})})}},
                              Record{{"round", 1}, {"values", Record::array({Record::array({1.5, 2, 3})})}},
                              Record{{"round", "1"}, {"values", Record::array({Record::array({1, 2, 3})})}},
                              Record{{"round", 1}, {"values", "x"}}, Record::array()})
        EXPECT_FALSE(KingHud::guest_card(bad, 0, 1).has_value()) << bad.dump();
    EXPECT_FALSE(KingHud::guest_card(facts, 2, 1).has_value()) << "a slot past the rows";
}

TEST(KingHud, SpeedLineInWholeKilometresPerHour) {
    struct Case {
        double speed;
        const char* shown;
    };
    KingHudScreen s;
    // Metres per second times 3.6, cut and not rounded: 1.94 gives 6.98 and reads 06. An infinite
    // speed reads as zero.
    for (const Case& c : {Case{2.5, "09 km/h"}, Case{0.0, "00 km/h"}, Case{34.2, "123 km/h"}, Case{1.94, "06 km/h"},
                          Case{INFINITY, "00 km/h"}}) {
        s.hud.set_hud_speed(c.speed, false);
        EXPECT_EQ(s.text("Speed"), c.shown) << c.speed;
        EXPECT_EQ(s.text("Reverse"), "");
    }
}

TEST(KingHud, CountdownDigitsThenGoForOneStep) {
    KingHudScreen s;
    s.hud.set_hud_speed(10, true);
    // The countdown clears the speed line set just before, and rounds up: 2.4 s left shows 3.
    s.hud.present_countdown(2.4);
    EXPECT_EQ(s.text("CountdownLabel"), "3");
    EXPECT_EQ(s.text("Speed"), "");
    EXPECT_EQ(s.text("Reverse"), "");
    s.hud.present_countdown(0.0);
    EXPECT_EQ(s.text("CountdownLabel"), "GO !");
    s.hud.clear_countdown_display();
    EXPECT_EQ(s.text("CountdownLabel"), "");
}

TEST(KingHud, RecoveryNoticeFollowsTheRecoveryState) {
    struct Case {
        double idle, outside;
        const char* shown;
    };
    KingHudScreen s;
    // The idle numbers fit a wait of 3 s, rounded up: 3 − 2.2 = 0.8 shows 1, and 3 − 0.5 = 2.5
    // shows 3. A car still idle at 3.0 gets the notice that the space is occupied. Time off the
    // track wins over idle time, and its countdown stops at 0.
    for (const Case& c : {Case{2.2, 0, "Redressement dans 1…"}, Case{0.1, 0, ""}, Case{0.5, 0, "Redressement dans 3…"},
                          Case{3.0, 0, "Redressement : espace occupé"}, Case{2.2, 0.5, "Retour sur la piste dans 2…"},
                          Case{0.0, 2.5, "Retour sur la piste dans 0…"}}) {
        DrivingFacts d;
        d.idle_time = c.idle;
        d.outside_time = c.outside;
        s.hud.present_driving(s.facts, d);
        EXPECT_EQ(s.text("RecoveryLabel"), c.shown) << c.idle << " " << c.outside;
    }
    s.hud.clear_race_notices();
    EXPECT_EQ(s.text("RecoveryLabel"), "");
}

TEST(KingHud, DrivingShowsTheReverseBarAndThePressedPads) {
    KingHudScreen s;
    DrivingFacts d;
    // Fills half of the bar, so a full bar stands for 0.65 s.
    d.reverse_hold = 0.325;
    s.hud.present_driving(s.facts, d);
    ProgressBar* bar = s.hud.reverse_bar();
    EXPECT_TRUE(bar->is_visible());
    EXPECT_NEAR(bar->value(), 0.5, 1e-9);
    d.reverse_hold = 0;
    s.ui.press(s.ui.center_of("PadGas"), 3);
    s.hud.present_driving(s.facts, d);
    EXPECT_FALSE(bar->is_visible());
    EXPECT_TRUE(s.input->pad("gas")->pressed);
    EXPECT_FALSE(s.input->pad("brake")->pressed);
    EXPECT_EQ(s.text("Message"), "");
    EXPECT_FALSE(s.ui.is_visible("Message"));
}

TEST(KingHud, RoundCaptionOfTheGuestsSpeedLine) {
    EXPECT_EQ(KingHud::round_start_text(1, 3), "NOUVELLE PARTIE · MANCHE 1 SUR 3");
    EXPECT_EQ(KingHud::round_start_text(2, 3), "SUITE DE LA PARTIE · MANCHE 2 SUR 3");
}

TEST(KingHud, PauseButtonAsksForThePause) {
    KingHudScreen s;
    int asked = 0;
    s.hud.pause_pressed.connect([&] { ++asked; });
    ASSERT_TRUE(s.ui.tap("PauseButton"));
    EXPECT_EQ(asked, 1);
    const Rect2 r = s.ui.find("PauseButton")->global_rect();
    EXPECT_FLOAT_EQ(r.position.x, 1280 - 182);
    EXPECT_FLOAT_EQ(r.end().x, 1280 - 20);
}

TEST(KingHud, PadsSitAtTheirCorners) {
    KingHudScreen s;
    // The arrows show only in the arrows steering mode (hidden controls are not laid out).
    for (const char* arrow : {"PadLeft", "PadRight"}) s.ui.find(arrow)->set_visible(true);
    // The arrows became visible after the last layout, so their rectangles need a new one.
    s.ui.layout();
    struct Case {
        const char* name;
        Rect2 expected;
    };
    // All four pads end 72 px above the bottom edge: 224 − 152, 262 − 190 and 312 − 240 are the
    // same.
    for (const Case& c : {Case{"PadLeft", Rect2(28, 720 - 224, 152, 152)}, Case{"PadRight", Rect2(224, 720 - 224, 152, 152)},
                          Case{"PadBrake", Rect2(1280 - 520, 720 - 262, 244, 190)},
                          Case{"PadGas", Rect2(1280 - 260, 720 - 312, 236, 240)}}) {
        const Rect2 r = s.ui.find(c.name)->global_rect();
        EXPECT_EQ(r.position, c.expected.position) << c.name;
        EXPECT_EQ(r.size, c.expected.size) << c.name;
    }
}
