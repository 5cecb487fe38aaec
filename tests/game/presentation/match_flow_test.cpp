/*
 * Runs the pause, garage and results moves of a real MatchFlow against a fake host that implements
 * both of the interfaces it and PlayerInput call. Input sent through the UI harness reaches
 * PlayerInput, which asks the host to pause or resume; the host forwards that to the flow, and the
 * flow writes its decisions back through the host's setters. Tests therefore set the host's phase
 * and flags first, act, then read the same flags and the visible controls. The host never changes
 * the phase by itself, so a test that needs another phase assigns it.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/style/hud_theme.hpp"
#include "engine/ui/label.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/presentation/match_flow.hpp"
#include "game/round/match_state.hpp"
#include "game/touch/drive_pad.hpp"
#include "game/touch/player_input.hpp"
#include "game/touch/steering_joystick.hpp"
#include "game/hud/race_ui_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// A King scene reduced to what the pause, garage and results moves touch: the match phase, the
// menu flag, the frozen cars, and the calls it receives.
struct Scene : PlayerInputHost, MatchFlowHost {
    // Member order matters from here to the flow: each object is built from those above it, and
    // destruction runs in reverse, so the flow goes before the input, harness and tree it refers
    // to.
    test_support::TempDir dir;
    std::string pilot = test_support::select_new_pilot();
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    Control* game_ui = tree.root()->emplace_child<Control>("GameUI");
    Control* screens = tree.root()->emplace_child<Control>("Screens");
    PlayerInput input{*this, ui.input()};
    std::unique_ptr<MatchFlow> flow;

    // The defaults describe a race under way: session started, no menu, cars free. Each test
    // changes just the fields its case depends on.
    MatchPhase match_phase = MatchPhase::Racing;
    double countdown_left = 0.0;
    bool menu = false;
    bool started = true;
    bool frozen = false;
    bool weekly = false;
    bool complete = false;
    bool requesting = false;
    int ends = 0, quits = 0, next_rounds = 0, recorded = 0;

    Scene() {
        game_ui->set_anchors_preset(LayoutPreset::FullRect);
        game_ui->mouse_filter = MouseFilter::Ignore;
        screens->set_anchors_preset(LayoutPreset::FullRect);
        screens->mouse_filter = MouseFilter::Ignore;
        input.create_pads(*game_ui);
        input.create_joystick(*game_ui);
        // The flow is created in the body rather than as an initialised member because it needs
        // the two screen roots set up and the address of the input. It must exist before any event
        // is sent, since the pause callbacks below dereference it.
        flow = std::make_unique<MatchFlow>(*this, *screens, *game_ui, &input, std::make_unique<GarageMenu>());
        input.connect(game_ui);
        ui.frame();
    }

    // PlayerInputHost and MatchFlowHost share these.
    bool menu_open() const override { return menu; }
    double countdown() const override { return countdown_left; }
    MatchPhase phase() const override { return match_phase; }
    bool session_started() const override { return started; }
    // Closes the loop: an Escape seen by PlayerInput comes here, goes to the flow, and returns as
    // calls to set_menu_open and freeze_participants.
    void pause_game() override { flow->pause_game(); }
    void resume_game() override { flow->resume_game(); }
    bool recorder_requesting() const override { return requesting; }
    bool garage_exists() const override { return true; }
    bool pause_panel_showing() const override { return flow->pause_panel().showing(); }
    bool garage_go_back() override { return flow->garage().go_back(); }
    void end_program() override { ++ends; }

    void set_menu_open(bool open) override { menu = open; }
    void set_session_started(bool s) override { started = s; }
    void freeze_participants(bool f) override { frozen = f; }
    bool match_complete() const override { return complete; }
    bool weekly_attempt() const override { return weekly; }
    // Round 2 of 3 has just ended with the first pilot ahead, 24 to 5. The results texts checked
    // below derive from these numbers, so changing them changes the expected strings.
    MatchState match = [] {
        MatchState m;
        m.phase = MatchPhase::Finished;
        m.round_number = 2;
        m.target_wins = 3;
        m.scores = {24.0, 5.0};
        m.victories = {1, 0};
        m.round_winners = {0};
        return m;
    }();
    // The view holds a pointer to the member above, not a copy, so it stays valid just as long as
    // this scene.
    ResultView result_view() const override { return {&match, {"Pilote", "Bot"}, 2}; }
    // Counting the calls lets a test tell a result shown again from one credited again; the gain
    // of 140 is what the panel prints as "+140 XP".
    Record record_progression() override {
        ++recorded;
        return Record{{"error", "ok"}, {"trial", false}, {"xp", Record{{"gain", 140}}}};
    }
    void next_round() override { ++next_rounds; }
    void quit_match() override { ++quits; }

    bool paused() { return ui.is_visible("PausePanel"); }
};

}  // namespace

TEST(PauseFlow, EscapePausesAndTheBackRequestResumes) {
    Scene s;
    s.ui.press(s.ui.center_of("PadGas"), 0);
    ASSERT_TRUE(s.input.held("gas"));
    // Brings the pad's pressed look up to date with the held finger, so the later check that it is
    // released starts from a lit pad.
    s.input.show_held_pads();
    s.ui.key(Key::Escape);
    EXPECT_TRUE(s.paused());
    EXPECT_TRUE(s.menu);
    EXPECT_TRUE(s.frozen);
    EXPECT_TRUE(s.input.touches().empty());
    EXPECT_FALSE(s.input.pad("gas")->pressed) << "opening the pause releases the pads";
    EXPECT_TRUE(s.ui.is_visible("GameUI")) << "the HUD stays under the panel";

    s.ui.input().notify_back_request();
    EXPECT_FALSE(s.paused());
    EXPECT_FALSE(s.menu);
    EXPECT_FALSE(s.frozen);
    s.ui.input().notify_back_request();
    EXPECT_TRUE(s.paused()) << "a back request on the race pauses it";
    s.ui.key(Key::Escape);
    EXPECT_FALSE(s.paused()) << "the panel's own Escape resumes";
    EXPECT_FALSE(s.menu);
    s.ui.key(Key::Escape);
    EXPECT_TRUE(s.paused()) << "and the next Escape pauses again";
}

TEST(PauseFlow, TheSystemPausingTheAppPausesTheRound) {
    Scene s;
    s.ui.input().notify_paused(true);
    EXPECT_TRUE(s.paused());
}

TEST(PauseFlow, APressDuringThePauseIsTrackedOnlyOnceItMoves) {
    Scene s;
    s.ui.key(Key::Escape);
    // Finger 4 goes down while the menu is open, so it is not taken as gas, even after the resume.
    // Its first move in the race, here by 3 units, is what makes it count.
    s.ui.press(s.ui.center_of("PadGas"), 4);
    s.ui.tap("Resume");
    EXPECT_FALSE(s.paused());
    EXPECT_FALSE(s.input.held("gas"));
    s.ui.move(s.ui.center_of("PadGas") + Vector2{3, 0}, 4);
    EXPECT_TRUE(s.input.held("gas"));
}

TEST(PauseFlow, LosingTheFocusPausesUnlessTheRecorderAsksPermission) {
    // A new scene for each case keeps the pause of one from leaking into the other. The touches
    // are dropped in both, since a finger lifted while the focus is away may never be reported.
    for (const bool requesting : {false, true}) {
        Scene s;
        s.requesting = requesting;
        s.ui.press(s.ui.center_of("PadGas"), 0);
        s.ui.input().notify_focus(false);
        EXPECT_EQ(s.paused(), !requesting);
        EXPECT_TRUE(s.input.touches().empty()) << "the fingers are forgotten either way";
    }
}

TEST(PauseFlow, CountdownAndFinishedRoundsStayAsTheyAre) {
    // Pausing during the countdown and resuming keeps the cars frozen until "racing".
    Scene s;
    s.match_phase = MatchPhase::Countdown;
    s.countdown_left = 2.0;
    s.flow->pause_game();
    EXPECT_TRUE(s.paused());
    s.flow->resume_game();
    // The pause froze the cars and the resume leaves them so, because the phase is still
    // Countdown; in Racing the same call frees them.
    EXPECT_TRUE(s.frozen);

    // After the round's end neither Escape nor the back request opens the pause.
    Scene done;
    done.match_phase = MatchPhase::Finished;
    done.ui.key(Key::Escape);
    done.ui.input().notify_back_request();
    EXPECT_FALSE(done.paused());
    // Resuming while finished shows the results again instead of the HUD.
    done.flow->resume_game();
    EXPECT_TRUE(done.ui.is_visible("RoundResults"));
    EXPECT_FALSE(done.ui.is_visible("GameUI"));
}

TEST(PauseFlow, AWeeklyAttemptKeepsItsCarsRunningUnderThePause) {
    Scene s;
    s.weekly = true;
    s.flow->pause_game();
    EXPECT_TRUE(s.paused());
    // The panel opens as usual, but the flow leaves the cars unfrozen, so the attempt goes on
    // behind it.
    EXPECT_FALSE(s.frozen);
}

TEST(GarageFlow, TheBackChainOnTheGaragesHomePage) {
    struct Case {
        bool started;
        int ends, resumed;
    };
    // With no session started, back on the home page ends the program and the menu stays open (1,
    // 0); with one started, it closes the garage and returns to the race (0, 1).
    for (const Case& c : {Case{false, 1, 0}, Case{true, 0, 1}}) {
        Scene s;
        s.started = c.started;
        s.flow->open_garage();
        EXPECT_TRUE(s.menu);
        EXPECT_TRUE(s.ui.is_visible("GarageMenu"));
        s.ui.input().notify_back_request();
        EXPECT_EQ(s.ends, c.ends);
        // Resuming has no counter of its own, so it is read from the menu flag, which open_garage
        // was just seen to set.
        EXPECT_EQ(!s.menu ? 1 : 0, c.resumed);
        if (c.resumed) { EXPECT_FALSE(s.ui.is_visible("GarageMenu")); }
    }
}

TEST(GarageFlow, OpenedAtSetUpItNeverOffersToResume) {
    Scene s;
    s.started = false;
    s.flow->open_garage();
    EXPECT_FALSE(s.flow->garage().can_resume);
    EXPECT_FALSE(s.ui.is_visible("ResumeMatchButton"));
    // After a complete match nothing is left to resume either.
    Scene after;
    // The session flag still says started here; open_garage must clear it on seeing the match
    // complete, which is what hides the quit buttons.
    after.complete = true;
    after.flow->open_garage();
    EXPECT_FALSE(after.started);
    EXPECT_FALSE(after.ui.is_visible("QuitMatchButton"));
    EXPECT_FALSE(after.ui.is_visible("HomeQuit"));
    // Within a match it offers both.
    Scene during;
    during.flow->open_garage();
    EXPECT_TRUE(during.ui.is_visible("HomeResume"));
    EXPECT_TRUE(during.ui.is_visible("HomeQuit"));
    int starts = 0;
    during.flow->garage().start_requested.connect([&](Record) { ++starts; });
    // The menu opened over a match cannot start another one.
    during.ui.tap("HomePlay");
    during.ui.tap("HomeMode_solo");
    during.ui.tap("ModeAction");
    EXPECT_EQ(starts, 0);
}

TEST(ResultsFlow, TheResultShowsTheCreditedProgressionAndLeadsOn) {
    Scene s;
    s.match_phase = MatchPhase::Finished;
    s.flow->present_result();
    EXPECT_TRUE(s.ui.is_visible("RoundResults"));
    EXPECT_FALSE(s.ui.is_visible("GameUI"));
    EXPECT_EQ(s.recorded, 1);
    EXPECT_EQ(s.ui.text_of("XpGain"), "+140 XP");
    EXPECT_EQ(s.ui.text_of("ResultsHeading"), "VICTOIRE !");
    // Round 2 of a target of 3 gives the button the next round, 3 / 3, while the stage line keeps
    // the round just played, 2 / 3.
    EXPECT_EQ(s.ui.text_of("ResultsNext"), "CONTINUER · MANCHE 3 / 3  ›");
    EXPECT_EQ(s.ui.text_of("ResultsStage"), "VIVO ZA DOV ORIR · MANCHE 2 / 3");
    // This host only counts the request and stays in Finished, so the results remain open and the
    // menu button can be tapped right after.
    s.ui.tap("ResultsNext");
    EXPECT_EQ(s.next_rounds, 1);
    s.ui.tap("ResultsMenu");
    EXPECT_EQ(s.quits, 1);
    s.flow->show_race();
    EXPECT_FALSE(s.ui.is_visible("RoundResults"));
    EXPECT_TRUE(s.ui.is_visible("GameUI"));
}

TEST(ResultsFlow, AFingerLiftedOverTheResultsDoesNotDriveTheNextRound) {
    // The finger holding gas at the round's end is lifted while the results show, where the
    // race no longer tracks fingers; the next round must not find it still down.
    Scene s;
    s.ui.press(s.ui.center_of("PadGas"), 2);
    ASSERT_TRUE(s.input.held("gas"));
    s.match_phase = MatchPhase::Finished;
    s.flow->present_result();
    s.ui.release(s.ui.center_of("PadGas"), 2);
    s.match_phase = MatchPhase::Racing;
    s.flow->show_race();
    EXPECT_FALSE(s.input.held("gas"));
    EXPECT_TRUE(s.input.touches().empty());

    // The same with the mouse, the match quit to the garage and a new one started.
    const Vector2 brake = s.ui.center_of("PadBrake");
    s.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, brake, true));
    ASSERT_TRUE(s.input.held("brake"));
    s.flow->present_menu();
    // Set by hand so that menu_open() answers true while the button goes up: the release arrives
    // where the race does not follow the mouse, and the button must still not be found down
    // afterwards.
    s.menu = true;
    s.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, brake, false));
    s.menu = false;
    EXPECT_FALSE(s.input.mouse_down());
    EXPECT_FALSE(s.input.held("brake"));
}

TEST(ResultsFlow, ResumingOnAFinishedRoundShowsTheSameResultWithoutRecordingAgain) {
    Scene s;
    s.match_phase = MatchPhase::Finished;
    s.flow->present_result();
    ASSERT_EQ(s.recorded, 1);
    // The pause overlay takes the place of the results. Resuming then finds the phase still
    // Finished and goes back to them rather than to the race.
    s.flow->show_pause_overlay(true);
    EXPECT_FALSE(s.ui.is_visible("RoundResults"));
    s.flow->resume_game();
    EXPECT_TRUE(s.ui.is_visible("RoundResults"));
    EXPECT_EQ(s.recorded, 1) << "reopening the results credits nothing twice";
    EXPECT_EQ(s.ui.text_of("XpGain"), "+140 XP") << "the panel keeps the report already received";
}

TEST(ResultsFlow, AWeeklyAttemptShowsTheXpItWasCreditedOnceKnown) {
    Scene s;
    s.match_phase = MatchPhase::Finished;
    s.flow->present_result();
    s.flow->show_credited_xp(Record::object());
    EXPECT_EQ(s.ui.text_of("XpGain"), "+140 XP") << "an empty report changes nothing";
    // The credited gain replaces the figure on display: 220 is shown, not 140 + 220 = 360.
    s.flow->show_credited_xp(Record{{"gain", 220}});
    EXPECT_EQ(s.ui.text_of("XpGain"), "+220 XP");
}
