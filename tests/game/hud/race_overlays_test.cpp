/*
 * Checks the hold badge, the rear warning and the slipstream notice by feeding them hand-made
 * frames. A test changes a frame, hands it over, lets the harness lay out the screen and reads
 * back text, meter or rectangle. The badge and the warning share one HoldIndicators object that
 * keeps state between updates, such as the driver shown and the time a message still lingers, so
 * the order and length of the steps matter.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/hud/hold_indicators.hpp"
#include "game/style/hud_theme.hpp"
#include "game/hud/slipstream_indicator.hpp"
#include "game/round/hold_state.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

constexpr double FRAME = 1.0 / 60.0;

// Slot 0 is the player's own car, shown as TOI. The cars face -z, so a larger z is behind;
// standing 30 apart along x, the others raise no warning until a test moves them.
struct Overlays {
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    HoldIndicators* holds = tree.root()->emplace_child<HoldIndicators>();
    HoldFrame frame;
    Overlays() {
        hud_theme::set_locale("fr");
        holds->setup();
        for (int i = 0; i < 3; ++i) {
            HoldCar car;
            car.position = {static_cast<float>(i) * 30.0f, 0, 0};
            car.forward = {0, 0, -1};
            car.right = {1, 0, 0};
            car.name = "Pilote " + std::to_string(i);
            frame.cars.push_back(car);
        }
        frame.states.assign(3, hold_state::NONE);
        ui.layout();
    }
    // Zero seconds forces the state NONE whatever state is passed, so the two lists agree when a
    // hold is lost.
    void hold(int slot, double seconds, int state = hold_state::RUNNING) {
        frame.cars[slot].hold = seconds;
        frame.states[slot] = seconds > 0 ? state : hold_state::NONE;
    }
    void update(double delta = FRAME) {
        holds->update(frame, delta);
        ui.layout();
    }
    std::string status() { return holds->badge_status()->text(); }
    std::string title() { return holds->badge_title()->text(); }
};

}  // namespace

TEST(HoldBadge, RunningHoldShowsProgressAndTheTimeLeft) {
    struct Case {
        double hold;
        const char* status;
    };
    // The hold rounds to the nearest tenth and the time left rounds up: at 4.96 the hold reads 5,0
    // while the remaining 0.04 s still reads 0,1. The full hold of 5.0 shows 0,0.
    for (const Case& c : {Case{1.23, "1,2 / 5 s · reste 3,8 s"}, Case{4.96, "5,0 / 5 s · reste 0,1 s"},
                          Case{5.0, "5,0 / 5 s · reste 0,0 s"}, Case{4.9, "4,9 / 5 s · reste 0,1 s"}}) {
        Overlays o;
        o.hold(0, c.hold);
        o.update();
        EXPECT_EQ(o.status(), c.status) << c.hold;
        EXPECT_EQ(o.title(), "TOI");
        EXPECT_NEAR(o.holds->badge_meter()->value(), std::min(c.hold, 5.0), 1e-9);
        EXPECT_TRUE(o.ui.is_visible("HoldBadge"));
        const Rect2 r = o.holds->badge()->global_rect();
        EXPECT_FLOAT_EQ(r.position.y, 166);
        EXPECT_FLOAT_EQ(r.center().x, 640);
    }
}

TEST(HoldBadge, StatusByHoldState) {
    struct Case {
        int state;
        double hold;
        const char* status;
        const char* colour;
    };
    // The time left appears only while the hold runs; settling shows no numbers at all, and
    // suspended keeps the seconds reached.
    for (const Case& c : {Case{hold_state::SETTLING, 0.4, "CALAGE…", "#C8D0DA"},
                          Case{hold_state::SUSPENDED, 2.0, "2,0 / 5 s · SUSPENDU", "#C8D0DA"},
                          Case{hold_state::RUNNING, 2.0, "2,0 / 5 s · reste 3,0 s", "#FFAD66"}}) {
        Overlays o;
        o.hold(1, c.hold, c.state);
        o.update();
        EXPECT_EQ(o.status(), c.status);
        EXPECT_EQ(o.title(), "Pilote 1");
        EXPECT_EQ(o.holds->badge_status()->font_color, Color::hex(c.colour)) << c.status;
    }
}

TEST(HoldBadge, ALostHoldLingersUnlessAnotherDriverHolds) {
    Overlays o;
    o.hold(1, 2.0);
    o.update();
    o.hold(1, 0.0);
    // The driver was on the badge one update ago, so the drop to zero is seen as a loss.
    o.update();
    EXPECT_EQ(o.status(), "MAINTIEN PERDU");
    EXPECT_EQ(o.holds->badge_meter()->value(), 0.0);
    for (int i = 0; i < 36; ++i) o.update();  // 0.6 s more
    EXPECT_TRUE(o.ui.is_visible("HoldBadge"));
    // With these, 40 frames make 0.667 s, just past the limit.
    for (int i = 0; i < 4; ++i) o.update();
    EXPECT_FALSE(o.ui.is_visible("HoldBadge")) << "gone after 0.65 s";
    EXPECT_EQ(o.holds->displayed_driver(), -1);

    Overlays other;
    other.hold(1, 2.0);
    other.update();
    other.hold(1, 0.0);
    // Starts in the same update as the loss of slot 1, so the badge goes straight to the new
    // driver and the loss is not announced.
    other.hold(2, 0.5);
    other.update();
    EXPECT_EQ(other.title(), "Pilote 2");
}

TEST(HoldBadge, EqualHoldsKeepTheDriverAlreadyShown) {
    Overlays o;
    o.hold(1, 1.0);
    o.hold(2, 1.0);
    o.update();
    EXPECT_EQ(o.title(), "Pilote 1") << "at the start the lower slot wins";
    o.hold(1, 1.0);
    o.hold(2, 1.5);
    o.update();
    EXPECT_EQ(o.title(), "Pilote 2");
    // Both are now level at 1.5; the lower slot would win at a fresh start, but slot 2 is already
    // on the badge.
    o.hold(1, 1.5);
    o.update();
    EXPECT_EQ(o.title(), "Pilote 2") << "a tie keeps the badge where it is";
    o.hold(1, 1.6, hold_state::RUNNING);
    o.hold(2, 3.0, hold_state::SUSPENDED);
    o.update();
    EXPECT_EQ(o.title(), "Pilote 1") << "a running hold comes before a larger suspended one";
}

TEST(HoldBadge, PausedRoomHidesBothOverlaysAndForgetsTheHolds) {
    Overlays o;
    o.hold(1, 2.0);
    o.frame.cars[2].position = {0, 0, 10};
    o.frame.cars[2].velocity = {0, 0, -4};
    o.update();
    EXPECT_TRUE(o.ui.is_visible("HoldBadge"));
    EXPECT_TRUE(o.ui.is_visible("RearWarning"));
    o.frame.room_paused = true;
    o.update();
    EXPECT_FALSE(o.ui.is_visible("HoldBadge"));
    EXPECT_FALSE(o.ui.is_visible("RearWarning"));
    EXPECT_EQ(o.holds->rear_linger(), 0.0);
    o.frame.room_paused = false;
    // This hold stood at 2.0 before the pause, so an object that still remembered it would show
    // the lost message here.
    o.hold(1, 0.0);
    o.frame.cars[2].velocity = {};
    o.update();
    EXPECT_FALSE(o.ui.is_visible("HoldBadge")) << "the lost hold was forgotten with the pause";
}

TEST(RearWarning, ACarClosingFromBehindRaisesTheWarning) {
    struct Case {
        Vector3 offset;
        Vector3 velocity;
        const char* caption;  // "" for nothing
        int side;
    };
    // The times fit a gap 3 shorter than the distance: (10 − 3) / 4 = 1.75 s raises the warning,
    // (12 − 3) / 3 = 3 s does not. The car at 17 would arrive in under half a second, so distance
    // is a limit of its own. A sideways offset of 0.5 still counts as straight behind, while 2
    // names a side.
    const Case cases[] = {
        {{0.5f, 0, 10}, {0, 0, -4}, "DERRIÈRE TOI · Pilote 1", 1},   // reaches in 1.75 s
        {{0, 0, 17}, {0, 0, -30}, "", 1},                             // too far behind
        {{-2, 0, 6}, {0, 0, -3}, "ARRIÈRE GAUCHE · Pilote 1", -1},
        {{2, 0, 6}, {0, 0, -3}, "ARRIÈRE DROITE · Pilote 1", 1},
        {{0, 0, 10}, {0, 0, -1}, "", 1},                              // closing too slowly
        {{0, 0, 12}, {0, 0, -3}, "", 1},                              // 3 s away
        {{5, 0, 6}, {0, 0, -5}, "", 1},                               // beside, not behind
        {{0, 4, 6}, {0, 0, -5}, "", 1},                               // on another level
    };
    for (const Case& c : cases) {
        Overlays o;
        o.frame.cars[1].position = o.frame.cars[0].position + c.offset;
        o.frame.cars[1].velocity = c.velocity;
        o.update();
        const bool expected = c.caption[0] != 0;
        EXPECT_EQ(o.ui.is_visible("RearWarning"), expected) << c.caption << " " << c.offset.z;
        if (!expected) continue;
        EXPECT_EQ(o.holds->rear_caption()->text(), c.caption);
        const Rect2 r = o.holds->rear_warning()->global_rect();
        // A car straight behind uses the right edge too; only one on the left moves the warning
        // across.
        if (c.side > 0) EXPECT_FLOAT_EQ(r.end().x, 1280 - 24);
        else EXPECT_FLOAT_EQ(r.position.x, 24);
        EXPECT_FLOAT_EQ(r.position.y, 720 - 300);
    }
}

TEST(RearWarning, FadesOutOverItsLastMoment) {
    Overlays o;
    o.frame.cars[1].position = {0, 0, 10};
    o.frame.cars[1].velocity = {0, 0, -4};
    o.update();
    o.frame.cars[1].velocity = {};
    o.update(0.14);
    EXPECT_TRUE(o.ui.is_visible("RearWarning"));
    // The numbers fit a linger of 0.2 s: 0.06 s is left, and the fade takes the last 0.12 s, so
    // half the opacity remains.
    EXPECT_NEAR(o.holds->rear_warning()->modulate.a, 0.06 / 0.12, 1e-4);
    o.update(0.07);
    EXPECT_FALSE(o.ui.is_visible("RearWarning"));
}

TEST(HoldStates, AGuestUsesTheReceivedListOnlyWhenItCoversEveryCar) {
    const std::vector<double> holds{0.0, 1.5, 0.0};
    const std::vector<int> local{1, 3, 0};
    // The first argument tells a guest from a host: with false the received list is ignored even
    // though its length is right.
    EXPECT_EQ(HoldIndicators::hold_states(false, {2, 2, 2}, holds, local), local);
    EXPECT_EQ(HoldIndicators::hold_states(true, {0, 3, 1}, holds, local), (std::vector<int>{0, 3, 1}));
    // Two states for three cars are refused as a whole; the states are then derived from the
    // seconds, a hold above zero counting as running.
    EXPECT_EQ(HoldIndicators::hold_states(true, {0, 3}, holds, local),
              (std::vector<int>{hold_state::NONE, hold_state::RUNNING, hold_state::NONE}));
}

namespace {
struct Slipstream {
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    SlipstreamIndicator* indicator = tree.root()->emplace_child<SlipstreamIndicator>();
    Camera3D* camera = tree.root()->emplace_child<Camera3D>("Camera");
    SlipstreamFrame frame;
    Slipstream() {
        hud_theme::set_locale("fr");
        indicator->setup();
        camera->fov = 61;
        // Looks from above and behind at the origin, where the car stands, so the notice has a
        // place on screen.
        camera->set_global_transform(Transform3D::looking_at({0, 6, 10}, {0, 0, 0}));
        frame.camera = camera;
        frame.car_position = {0, 0, 0};
        ui.layout();
    }
    void refresh() {
        indicator->refresh(frame);
        ui.layout();
    }
};
}  // namespace

TEST(SlipstreamNotice, TextsFollowChargeAndBoost) {
    struct Case {
        double boost, charge;
        const char* caption;
        const char* hint;
        double meter;
    };
    // Boost goes before charge and has its own scale: 0.75 fills half the meter, so 1.5 fills it.
    // A charge of 3.0 is cut to 1.
    for (const Case& c : {Case{0.75, 1.0, "ASPIRATION ACTIVE", "Bonus de vitesse", 0.5},
                          Case{0.0, 1.0, "ASPIRATION PRÊTE", "Déboîte pour accélérer", 1.0},
                          Case{0.0, 0.4, "ASPIRATION", "Reste dans le sillage", 0.4},
                          Case{0.0, 3.0, "ASPIRATION PRÊTE", "Déboîte pour accélérer", 1.0}}) {
        Slipstream s;
        s.frame.boost = c.boost;
        s.frame.charge = c.charge;
        s.refresh();
        ASSERT_TRUE(s.ui.is_visible("SlipstreamNotice")) << c.caption;
        EXPECT_EQ(s.indicator->caption()->text(), c.caption);
        EXPECT_EQ(s.indicator->hint()->text(), c.hint);
        EXPECT_NEAR(s.indicator->meter()->value(), c.meter, 1e-9);
    }
}

TEST(SlipstreamNotice, HiddenWhenNothingChargesOrTheRaceStops) {
    struct Case {
        const char* why;
        void (*change)(SlipstreamFrame&);
    };
    const Case cases[] = {
        {"nothing charged", [](SlipstreamFrame& f) { f.charge = 0; }},
        {"menu", [](SlipstreamFrame& f) { f.menu_open = true; }},
        {"countdown", [](SlipstreamFrame& f) { f.countdown = 1.0; }},
        {"disabled", [](SlipstreamFrame& f) { f.enabled = false; }},
        {"room paused", [](SlipstreamFrame& f) { f.room_paused = true; }},
        {"behind the camera", [](SlipstreamFrame& f) { f.car_position = {0, 0, 30}; }},
        {"no camera", [](SlipstreamFrame& f) { f.camera = nullptr; }},
    };
    for (const Case& c : cases) {
        Slipstream s;
        // A charge that would show the notice, set before the change so that the one altered field
        // alone hides it.
        s.frame.charge = 0.5;
        c.change(s.frame);
        s.refresh();
        EXPECT_FALSE(s.ui.is_visible("SlipstreamNotice")) << c.why;
    }
}

TEST(SlipstreamNotice, StaysAboveTheVisiblePedalsButBelowTheTopBand) {
    Slipstream s;
    s.frame.charge = 0.5;
    // The car low on screen: the notice would sit over the pedals.
    s.camera->set_global_transform(Transform3D::looking_at({0, 2, 10}, {0, 4, 0}));
    // The higher of the two pads decides: its top at 408, less a gap of 12, is the lowest the
    // notice may reach.
    s.frame.pads = {Rect2(1020, 408, 236, 240), Rect2(760, 458, 244, 190)};
    s.refresh();
    ASSERT_TRUE(s.ui.is_visible("SlipstreamNotice"));
    const Rect2 r = s.indicator->notice()->global_rect();
    EXPECT_LE(r.end().y, 408 - 12 + 0.01f);
    EXPECT_GE(r.position.y, 140);
    // Pads so high that staying above them would cross the top band: 140 px holds.
    s.frame.pads = {Rect2(1020, 100, 236, 240)};
    // Here 100 − 12 = 88 would lie above 140, so the top limit wins over the pads.
    s.refresh();
    EXPECT_FLOAT_EQ(s.indicator->notice()->global_rect().position.y, 140);
    EXPECT_GE(s.indicator->notice()->global_rect().position.x, 8);
}
