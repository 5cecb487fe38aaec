// The Fugitif HUD over a real headless round on the docks: what it reads through the countdown,
// the head start and the pursuit; the pedal double taps that queue defences, and the taps that
// must not; the command it gives the truck; the pause and the hand-over to the results.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/keyboard_layout.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif_view/fugitif_hud.hpp"
#include "game/fugitif_view/fugitif_presentation.hpp"
#include "game/fugitif_view/fugitif_results.hpp"
#include "game/results/round_end_transition.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = SceneTree::PHYSICS_DELTA;

struct HudRound {
    test_support::TempDir dir;
    SceneTree tree;
    UiHarness ui{tree};
    FugitifMatch* match = nullptr;
    FugitifHud* hud = nullptr;
    double now = 100.0;  // the HUD's monotonic clock, moved by the test

    HudRound() {
        translation::set_locale("fr");
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.session_id = "hud-round";
        made->configure(std::move(setup));
        match = tree.root()->add(std::move(made));
        auto h = std::make_unique<FugitifHud>();
        h->scene = match;
        h->uses_pilot_file = false;
        h->clock = [this] { return now; };
        hud = tree.root()->add(std::move(h));
        // The HUD drives the truck and asks its defences as the truck's input source.
        match->set_input_source(0, hud->make_input_source());
        ui.layout();
    }
    ~HudRound() { translation::set_locale("fr"); }
    void run(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds / STEP + 0.5); i < n; ++i) {
            tree.iteration(STEP);
            now += STEP;
        }
        ui.layout();
    }
    void tap(const char* pad, double after = 0.0) {
        now += after;
        ASSERT_TRUE(ui.tap(pad)) << pad;
    }
    std::string text(const char* name) { return ui.text_of(name); }
};

TEST(FugitifHud, ReadsTheCountdownTheHeadStartAndThePursuit) {
    HudRound r;
    r.run(STEP);
    EXPECT_EQ(r.text("RoundClock"), "02:00");
    EXPECT_TRUE(r.ui.is_visible("TruckStartSignal"));
    EXPECT_EQ(r.text("TruckStartTitle"), "5");
    EXPECT_EQ(r.text("TruckStartHint"), "PRÉPARE-TOI À ACCÉLÉRER");
    EXPECT_EQ(r.text("FugitifNotice"), "") << "the start signal stands for the notice";
    EXPECT_EQ(r.text("RoundNumber"), "MANCHE 1 / 1");

    r.run(4.5);
    EXPECT_EQ(r.text("TruckStartTitle"), "1");
    r.run(0.6);
    EXPECT_EQ(r.text("TruckStartTitle"), "FONCE !");
    EXPECT_EQ(r.text("TruckStartHint"), "ACCÉLÈRE · POURSUITE DANS 3 s");
    r.run(1.2);
    EXPECT_EQ(r.text("TruckStartHint"), "ACCÉLÈRE · POURSUITE DANS 2 s");
    r.run(2.0);
    EXPECT_EQ(r.text("TruckStartTitle"), "POURSUITE !");
    r.run(1.5);
    EXPECT_FALSE(r.ui.is_visible("TruckStartSignal"));
    EXPECT_EQ(r.text("RoundClock"), "01:56");  // 115.2 s of the 120 left
    EXPECT_EQ(r.text("Energy"), "DÉFENSE · 100 / 100");
    EXPECT_EQ(r.text("Defenses"), "DÉFENSES · 0");
    EXPECT_FALSE(r.ui.is_visible("FugitifPilotCard0")) << "solo: the local card is the compact panel";
}

TEST(FugitifHud, GasDoubleTapQueuesTheBoostOnceARound) {
    HudRound r;
    r.run(5.0 + 0.2);
    r.tap("FugitifPad_gas");
    r.tap("FugitifPad_gas", 0.25);
    ASSERT_EQ(r.hud->input().boost_defense_serial, 1);
    r.run(STEP * 2);
    EXPECT_EQ(r.text("FugitifFeedback"), "DÉFENSE ACTIVÉE · −50 ÉNERGIE");
    EXPECT_NE(r.text("Energy"), "DÉFENSE · 100 / 100");
    r.run(1.3);
    EXPECT_EQ(r.text("FugitifFeedback"), "") << "a feedback lasts 1.2 s";
    r.run(6.0);
    EXPECT_EQ(r.text("Energy"), "DÉFENSE · 100 / 100") << "the gauge is full again";

    r.tap("FugitifPad_gas", 0.5);
    r.tap("FugitifPad_gas", 0.1);
    EXPECT_EQ(r.hud->input().boost_defense_serial, 1) << "a spent boost is not asked again";
    r.ui.layout();
    r.run(STEP);
    EXPECT_EQ(r.text("FugitifFeedback"), "BOOST DÉJÀ UTILISÉ · PROCHAINE MANCHE");
}

TEST(FugitifHud, TapsThatAreNoDoubleTapQueueNothing) {
    const struct {
        const char* what;
        double gap;
        bool cancel_first;
    } cases[] = {{"0.30 s apart", 0.30, false}, {"first tap cancelled", 0.1, true}};
    for (const auto& c : cases) {
        HudRound r;
        r.run(5.2);
        if (c.cancel_first) {
            const Vector2 at = r.ui.center_of("FugitifPad_brake");
            r.ui.press(at);
            r.ui.release(at, 0, true);
        } else {
            r.tap("FugitifPad_brake");
        }
        r.tap("FugitifPad_brake", c.gap);
        EXPECT_EQ(r.hud->input().brake_defense_serial, 0) << c.what;
    }
    // Three quick taps: one double tap, and the third starts a new pair.
    HudRound r;
    r.run(5.2);
    r.tap("FugitifPad_brake");
    r.tap("FugitifPad_brake", 0.1);
    EXPECT_EQ(r.hud->input().brake_defense_serial, 1);
    r.tap("FugitifPad_brake", 0.1);
    EXPECT_EQ(r.hud->input().brake_defense_serial, 1);
}

// The pedal keys double-tap as the pads do, by position (a French layout's Z sits where W does):
// two quick presses ask for the defence, two slow ones or a held key do not.
TEST(FugitifHud, PedalKeysDoubleTapForTheDefences) {
    struct Row {
        const char* what;
        Key named, place;
        double gap;
        int boost, brake;
    };
    const Row rows[] = {
        {"W twice", Key::W, Key::W, 0.1, 1, 0},
        {"Z where W sits", Key::Z, Key::W, 0.1, 1, 0},
        {"the up arrow", Key::Up, Key::Up, 0.1, 1, 0},
        {"S twice", Key::S, Key::S, 0.1, 0, 1},
        {"the down arrow", Key::Down, Key::Down, 0.1, 0, 1},
        {"S twice, slowly", Key::S, Key::S, 0.3, 0, 0},
        {"another key", Key::E, Key::E, 0.1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HudRound r;
        r.run(5.2);
        Input& input = r.tree.service<Input>();
        for (int i = 0; i < 2; ++i) {
            if (i == 1) r.now += row.gap;
            input.dispatch(InputEvent::key_event(row.named, true, false, row.place));
            input.dispatch(InputEvent::key_event(row.named, false, false, row.place));
        }
        EXPECT_EQ(r.hud->input().boost_defense_serial, row.boost);
        EXPECT_EQ(r.hud->input().brake_defense_serial, row.brake);
    }
    // A held key repeats as echoes: no double tap.
    HudRound r;
    r.run(5.2);
    Input& input = r.tree.service<Input>();
    input.dispatch(InputEvent::key_event(Key::S, true, false, Key::S));
    r.now += 0.05;
    input.dispatch(InputEvent::key_event(Key::S, true, true, Key::S));
    r.now += 0.05;
    input.dispatch(InputEvent::key_event(Key::S, true, true, Key::S));
    EXPECT_EQ(r.hud->input().brake_defense_serial, 0);
    keyboard_layout::reset();  // the French key event above taught the process a layout
}

// As its truck's input source (a room's seat, a drawn solo round) the HUD counts a double tap as
// one defence request: nothing before the race, asked of the match once however often the same
// count is read.
TEST(FugitifHud, AsItsTrucksSourceADoubleTapIsOneDefenceRequest) {
    HudRound r;
    r.match->set_input_source(0, r.hud->make_input_source());
    r.run(1.0);
    r.tap("FugitifPad_brake");
    r.tap("FugitifPad_brake", 0.1);
    EXPECT_EQ(r.hud->input().brake_defense_serial, 0) << "no defence during the countdown";
    r.run(4.2);
    r.tap("FugitifPad_brake");
    r.tap("FugitifPad_brake", 0.1);
    EXPECT_EQ(r.hud->input().brake_defense_serial, 1);
    EXPECT_FALSE(r.match->take_queued_defense(0).has_value()) << "the request rides in the input until a step reads it";
    r.run(1.0);
    const Resources& gauge = r.match->rigs().at(0)->resources;
    EXPECT_EQ(gauge.accepted_actions, 1);
    EXPECT_EQ(r.text("FugitifFeedback"), "DÉFENSE ACTIVÉE · −40 ÉNERGIE");
}

TEST(FugitifHud, ControlsAreNeutralUntilThePursuitAndAfterAPause) {
    HudRound r;
    Input& input = r.ui.input();
    input.dispatch(InputEvent::key_event(Key::W, true));
    r.run(1.0);
    EXPECT_FALSE(r.hud->controls().gas) << "a key held through the countdown does nothing yet";
    // A finger put on the pedal during the countdown is forgotten.
    const Vector2 pedal = r.ui.center_of("FugitifPad_brake");
    r.ui.press(pedal, 1);
    r.run(4.2);
    EXPECT_TRUE(r.hud->controls().gas) << "the held key drives from the first step of the pursuit";
    EXPECT_FALSE(r.hud->controls().brake) << "the countdown's finger must be lifted and put down again";
    input.dispatch(InputEvent::key_event(Key::W, false));
    r.ui.release(pedal, 1);

    r.ui.press(r.ui.center_of("FugitifPad_gas"), 2);
    EXPECT_TRUE(r.hud->controls().gas);
    r.ui.key(Key::Escape);
    EXPECT_TRUE(r.match->paused());
    EXPECT_EQ(r.match->rigs()[0]->control.gas, false) << "the pause releases the truck's command";
    r.run(STEP);
    EXPECT_EQ(r.text("FugitifNotice"), "Pause commune");
    r.ui.key(Key::Escape);
    EXPECT_FALSE(r.match->paused());
    EXPECT_FALSE(r.hud->controls().gas) << "the pedal held into the pause is released";
}

TEST(FugitifHud, ResultIsAnnouncedOnceThenHandsOverToTheResultsScreen) {
    HudRound r;
    r.run(5.5);
    r.match->abort("left", 0);
    r.run(STEP);
    EXPECT_TRUE(r.hud->result_shown());
    RoundEndTransition* a = r.hud->announcement;
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->running()) << "the round's end is announced before its results";
    EXPECT_EQ(r.text("AnnouncementTitle"), "PARTIE INTERROMPUE");
    EXPECT_EQ(r.text("AnnouncementEyebrow"), "FUGITIF · MANCHE 1 / 1");
    EXPECT_FALSE(r.ui.is_visible("FugitifResults")) << "the results wait for the announcement's last quarter second";
    const std::string id = a->last_id;
    EXPECT_EQ(id, r.hud->round_summary()["id"].get<std::string>());
    EXPECT_NE(id.find("hud-round"), std::string::npos) << id;
    r.run(RoundEndTransition::DURATION + 0.1);
    EXPECT_FALSE(a->running());
    EXPECT_FALSE(r.ui.is_visible("FugitifNotice"));
    EXPECT_TRUE(r.ui.is_visible("FugitifResults"));
    EXPECT_EQ(r.text("ResultsHeading"), "PARTIE INTERROMPUE");
    // The same round is never announced twice, and its results stay up.
    EXPECT_FALSE(a->play(r.hud->round_summary(), r.hud->root, r.hud->result_panel));
    r.run(STEP);
    EXPECT_TRUE(r.ui.is_visible("FugitifResults"));
    EXPECT_FALSE(a->running());
    EXPECT_TRUE(r.ui.exists("ParticipantRow0")) << "the results show the shared participants rows";
    r.ui.key(Key::Escape);
    EXPECT_FALSE(r.match->paused()) << "Escape after the result does nothing";
    r.match->set_paused(true);
    EXPECT_FALSE(r.match->paused()) << "a pause after the result is ignored";
}

TEST(FugitifHud, EnglishFollowsTheLocaleAtOnceExceptBuildTimeTexts) {
    HudRound r;
    r.run(5.2);
    translation::set_locale("en");
    r.run(STEP);
    EXPECT_EQ(r.text("TruckStartTitle"), "GO!");
    EXPECT_EQ(r.text("Energy"), "DEFENCE · 100 / 100");
    EXPECT_EQ(r.text("RoundClockTitle"), "TEMPS RESTANT") << "written once, at build time";
}

}  // namespace
}  // namespace velkstra::game

namespace velkstra::game {
namespace {

// The whole presentation over a round: the Escape key and the pause panel, and the quit.
TEST(FugitifPresentation, EscapeOpensThePausePanelWhoseQuitLeaves) {
    test_support::TempDir dir;
    translation::set_locale("fr");
    SceneTree tree;
    UiHarness ui{tree};
    auto made = std::make_unique<FugitifMatch>();
    FugitifSetup setup;
    setup.session_id = "presented-round";
    made->configure(std::move(setup));
    FugitifMatch* match = tree.root()->add(std::move(made));
    auto view = std::make_unique<FugitifPresentation>(*match);
    view->uses_pilot_file = false;
    match->add(std::move(view));
    int leaves = 0;
    match->leave_requested.connect([&] { ++leaves; });
    for (int i = 0; i < 400; ++i) tree.iteration(STEP);
    ui.layout();
    std::vector<bool> seen;
    match->pause_changed.connect([&](bool v) { seen.push_back(v); });
    ui.key(Key::Escape);
    ui.layout();
    EXPECT_EQ(seen, std::vector<bool>{true}) << "one Escape, one pause";
    EXPECT_TRUE(match->paused());
    EXPECT_TRUE(ui.is_visible("PausePanel"));
    ASSERT_TRUE(ui.tap("Quit"));
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(records::get_text(match->result(), "reason"), "left");
    EXPECT_EQ(records::get_int(match->result(), "abandoned_slot", -1), 0);
}

}  // namespace
}  // namespace velkstra::game
