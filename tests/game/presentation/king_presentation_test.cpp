// The presentation on the real King scene: what the HUD shows as a round runs, the pause from
// the keyboard and the back request, the pads during the countdown, the camera behind the car.
#include <gtest/gtest.h>

#include "game/lan/lan_access.hpp"
#include "game/menu/friends_lobby.hpp"
#include "game/menu/garage_menu.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/network/room_session.hpp"
#include "game/platform/update_panel.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/results/round_end_transition.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"
#include "game/round/shell_fixture.hpp"
#include "game/touch/player_input.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {
struct Screen : test_support::ShellFixture {
    UiHarness ui{tree, {1280, 720}};
    KingPresentation& presentation() { return *scene->presentation; }
    bool racing() const { return scene->round().match_info().phase == MatchPhase::Racing && scene->round().countdown() <= 0.0; }
    // The garage's start: the home page's play chooser, its solo choice, then the mode chooser's start button.
    bool tap_start() { return ui.tap("HomePlay") && ui.tap("HomeMode_solo") && ui.tap("ModeAction"); }
    // A match started the way the player starts one.
    bool start_from_garage() {
        if (!tap_start()) return false;
        step();
        return scene->round().session_started() && !scene->round().menu_open();
    }
};
}  // namespace

TEST(KingPresentation, APlainStartShowsTheGarageOverAFrozenSceneAndItsStartButtonStartsTheRound) {
    Screen s;
    s.step();
    s.ui.layout();
    EXPECT_TRUE(s.scene->round().menu_open());
    EXPECT_FALSE(s.scene->round().session_started());
    EXPECT_EQ(s.scene->round().match_info().phase, MatchPhase::Idle) << "no round runs under the garage";
    EXPECT_TRUE(s.ui.is_visible("GarageMenu"));
    EXPECT_TRUE(s.ui.is_visible("HomePlay"));
    EXPECT_FALSE(s.ui.is_visible("ResumeMatchButton")) << "nothing to resume at set-up";
    EXPECT_FALSE(s.ui.is_visible("QuitMatchButton"));
    EXPECT_FALSE(s.ui.is_visible("GameUI"));
    EXPECT_FALSE(s.ui.is_visible("RoundResults"));
    EXPECT_FALSE(s.ui.is_visible("PausePanel"));
    ASSERT_TRUE(s.scene->round().car());
    std::vector<RigidBody3D*> cars = s.scene->round().competitors();
    ASSERT_FALSE(cars.empty());
    for (RigidBody3D* car : cars) EXPECT_TRUE(car->is_freeze_enabled()) << car->name();
    const Vector3 parked = s.scene->round().car()->global_position();
    const double clock = s.scene->round().round_score().remaining();
    // Pedals and the pause do nothing under the garage.
    s.ui.input().dispatch(InputEvent::key_event(Key::W, true));
    s.step(120);
    s.ui.input().dispatch(InputEvent::key_event(Key::W, false));
    EXPECT_FALSE(s.presentation().held("gas"));
    EXPECT_LT((s.scene->round().car()->global_position() - parked).length(), 1e-4f);
    EXPECT_DOUBLE_EQ(s.scene->round().round_score().remaining(), clock);
    // Escape opens no pause under the garage (on its home page it is the back that quits: kept
    // from ending the program here, as a screen that keeps the back for itself does).
    s.ui.input().quit_on_go_back = false;
    s.ui.key(Key::Escape);
    s.ui.input().quit_on_go_back = true;
    EXPECT_FALSE(s.ui.is_visible("PausePanel"));
    EXPECT_TRUE(s.ui.is_visible("GarageMenu"));

    // The real start button starts the round (at the end of the frame that pressed it).
    ASSERT_TRUE(s.tap_start());
    s.step();
    s.ui.layout();
    EXPECT_TRUE(s.scene->round().session_started());
    EXPECT_FALSE(s.scene->round().menu_open());
    EXPECT_EQ(s.scene->round().match_info().phase, MatchPhase::Countdown);
    EXPECT_GT(s.scene->round().countdown(), 0.0);
    EXPECT_FALSE(s.ui.is_visible("GarageMenu"));
    EXPECT_TRUE(s.ui.is_visible("GameUI"));
    ASSERT_TRUE(s.step_until([&] { return s.racing(); }, 400));
    for (RigidBody3D* car : s.scene->round().competitors()) EXPECT_FALSE(car->is_freeze_enabled()) << car->name();
    s.step(60);
    EXPECT_LT(s.scene->round().round_score().remaining(), clock);
}

TEST(KingPresentation, TheHudFollowsTheRound) {
    Screen s;
    ASSERT_TRUE(s.start_from_garage());
    ASSERT_TRUE(s.scene->presentation);
    ASSERT_TRUE(s.step_until([&] { return s.racing(); }, 400));
    s.step();
    EXPECT_EQ(s.ui.text_of("RoundClock"), "01:00");
    EXPECT_EQ(s.ui.text_of("RoundNumber"), "MANCHE 1 / 3");
    EXPECT_EQ(s.ui.text_of("BoostStatus"), "BOOST · 1/1");
    EXPECT_EQ(s.ui.text_of("Defenses"), "DÉFENSES · 0");
    EXPECT_EQ(s.ui.text_of("CountdownLabel"), "");
    s.step(240);
    EXPECT_EQ(s.ui.text_of("RoundClock"), "00:56");
    EXPECT_NE(s.ui.text_of("Speed").find("km/h"), std::string::npos);
}

TEST(KingPresentation, PadsHoldNothingDuringTheCountdown) {
    Screen s;
    ASSERT_TRUE(s.start_from_garage());
    ASSERT_GT(s.scene->round().countdown(), 0.0);
    s.ui.press(s.ui.center_of("PadGas"), 0);
    EXPECT_FALSE(s.presentation().held("gas"));
    s.ui.input().dispatch(InputEvent::key_event(Key::W, true));
    EXPECT_FALSE(s.presentation().held("gas")) << "keys wait for the racing phase too";
    ASSERT_TRUE(s.step_until([&] { return s.racing(); }, 400));
    EXPECT_TRUE(s.presentation().held("gas"));
    s.ui.input().dispatch(InputEvent::key_event(Key::W, false));
    s.ui.release(s.ui.center_of("PadGas"), 0);
    EXPECT_FALSE(s.presentation().held("gas"));
}

TEST(KingPresentation, TheReverseBarFillsWithTheDriversReverseHold) {
    Screen s;
    ASSERT_TRUE(s.start_from_garage());
    ASSERT_TRUE(s.step_until([&] { return s.racing(); }, 400));
    ProgressBar* bar = s.presentation().hud().reverse_bar();
    for (const double hold : {0.0, 0.325, 0.65}) {
        s.scene->round().player_drive().reverse_hold = hold;
        s.presentation().present_driving(false);
        EXPECT_NEAR(bar->value(), hold / KingHud::REVERSE_RAMP, 1e-9) << hold;
        EXPECT_EQ(bar->is_visible(), hold > 0.0) << hold;
    }
}

TEST(KingPresentation, EscapeAndTheBackRequestPauseAndResumeTheRealRound) {
    Screen s;
    ASSERT_TRUE(s.start_from_garage());
    ASSERT_TRUE(s.step_until([&] { return s.racing(); }, 400));
    s.step(30);
    s.ui.key(Key::Escape);
    EXPECT_TRUE(s.scene->round().menu_open());
    EXPECT_TRUE(s.ui.is_visible("PausePanel"));
    const double clock = s.scene->round().round_score().remaining();
    s.step(60);
    EXPECT_DOUBLE_EQ(s.scene->round().round_score().remaining(), clock) << "a paused round does not run";
    s.ui.input().notify_back_request();
    EXPECT_FALSE(s.scene->round().menu_open());
    EXPECT_FALSE(s.ui.is_visible("PausePanel"));
    s.step(60);
    EXPECT_LT(s.scene->round().round_score().remaining(), clock);
    // Losing the focus pauses again.
    s.ui.input().notify_focus(false);
    EXPECT_TRUE(s.ui.is_visible("PausePanel"));
}

TEST(KingPresentation, TheCameraChasesThePlayersCar) {
    Screen s;
    // A seeded match: where the bots push the car decides how far the camera trails it.
    s.scene->round().set_match_seed(20261231);
    ASSERT_TRUE(s.start_from_garage());
    ASSERT_TRUE(s.step_until([&] { return s.racing(); }, 400));
    s.step(120);
    const Transform3D car = s.scene->round().car()->global_transform();
    const Vector3 camera = s.scene->camera->global_position();
    Vector3 forward = -car.basis.z();
    forward.y = 0;
    forward = forward.normalized();
    const Vector3 offset = camera - car.origin;
    EXPECT_LT(offset.dot(forward), 0.0f) << "behind the car";
    EXPECT_GT(offset.y, 2.0f) << "above it";
    EXPECT_LT(offset.length(), 13.0f);
    EXPECT_GE(s.scene->camera->fov, 61.0f);
}

// A room guest's round never steps (the host's snapshots place its cars), yet the player's keys
// are the controls its session sends and the camera chases the guest's own seat.
TEST(KingPresentation, ARoomGuestDrivesThroughItsControlsWhileItsRoundStandsStill) {
    Screen s;
    ASSERT_TRUE(s.start_from_garage());
    ASSERT_TRUE(s.step_until([&] { return s.racing(); }, 400));
    s.scene->round().set_room_guest(true);
    s.scene->round().freeze_participants(false);
    for (RigidBody3D* car : s.scene->round().competitors()) EXPECT_TRUE(car->is_freeze_enabled()) << car->name();
    ASSERT_TRUE(s.scene->room_session && s.scene->room_session->local_input) << "the program wires the guest's controls";
    const Vector3 parked = s.scene->round().car()->global_position();
    const double clock = s.scene->round().round_score().remaining();
    const std::uint64_t frames = s.scene->round().frames();

    s.ui.input().dispatch(InputEvent::key_event(Key::W, true));
    s.ui.input().dispatch(InputEvent::key_event(Key::Left, true));
    s.step(30);
    const std::optional<SlotInput> sent = s.scene->room_session->local_input->read(0);
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(sent->drive.gas);
    EXPECT_FALSE(sent->drive.brake);
    EXPECT_EQ(sent->drive.steer, 1.0) << "steering left";
    s.ui.input().dispatch(InputEvent::key_event(Key::W, false));
    s.ui.input().dispatch(InputEvent::key_event(Key::Left, false));
    EXPECT_FALSE(s.scene->room_session->local_input->read(0)->drive.gas);
    EXPECT_EQ(s.scene->round().frames(), frames) << "no racing step";
    EXPECT_DOUBLE_EQ(s.scene->round().round_score().remaining(), clock);
    EXPECT_LT((s.scene->round().car()->global_position() - parked).length(), 1e-4f);

    // Seat 1 is this phone's: the camera leaves slot 0's car for it.
    const auto cars = s.scene->round().competitors();
    ASSERT_GE(cars.size(), 2u);
    RigidBody3D* own = cars[1];
    own->set_global_position(parked + Vector3(30.0f, 0.0f, 0.0f));
    s.presentation().followed_seat = [] { return 1; };
    s.step(120);
    const Vector3 camera = s.scene->camera->global_position();
    EXPECT_LT((camera - own->global_position()).length(), 13.0f);
    EXPECT_GT((camera - parked).length(), 15.0f);
}

TEST(KingPresentation, TheResultLeadsToTheNextRoundOrBackToTheGarage) {
    Screen s;
    ASSERT_TRUE(s.scene->round().start_game(test_support::ShellFixture::profile(1), true, false));
    ASSERT_TRUE(s.step_until([&] { return s.scene->round().match_info().phase == MatchPhase::Finished; }, 61 * 60));
    s.ui.layout();
    // The round-end announcement covers the results for 3.5 s, then gives way to them.
    EXPECT_TRUE(s.ui.is_visible("RoundEndAnnouncement"));
    EXPECT_FALSE(s.ui.is_visible("RoundResults"));
    ASSERT_TRUE(s.step_until([&] { return !s.presentation().announcement()->running(); }, 4 * 60));
    s.ui.layout();
    EXPECT_TRUE(s.ui.is_visible("RoundResults"));
    EXPECT_FALSE(s.ui.is_visible("GameUI"));
    EXPECT_EQ(s.ui.text_of("ResultsHeading"), "SANS VAINQUEUR");
    EXPECT_EQ(s.ui.text_of("ResultsNext"), "CONTINUER · MANCHE 2 / 3  ›");
    EXPECT_EQ(s.ui.text_of("RoundClock"), "00:00") << "the last step's residue is no second";
    // Escape on the results opens no pause.
    s.ui.key(Key::Escape);
    EXPECT_FALSE(s.ui.is_visible("PausePanel"));

    ASSERT_TRUE(s.ui.tap("ResultsNext"));
    s.step();
    EXPECT_FALSE(s.ui.is_visible("RoundResults"));
    EXPECT_TRUE(s.ui.is_visible("GameUI"));
    EXPECT_EQ(s.ui.text_of("RoundNumber"), "MANCHE 2 / 3");

    // Quitting from the pause goes back to the garage, from which a new match starts.
    ASSERT_TRUE(s.step_until([&] { return s.racing(); }, 400));
    s.ui.key(Key::Escape);
    ASSERT_TRUE(s.ui.tap("Quit"));
    s.step();
    EXPECT_TRUE(s.ui.is_visible("GarageMenu"));
    EXPECT_FALSE(s.ui.is_visible("ResumeMatchButton")) << "a quit match is not resumable";
    EXPECT_FALSE(s.scene->round().session_started());
    EXPECT_FALSE(s.ui.is_visible("PausePanel"));
    ASSERT_TRUE(s.tap_start());
    s.step(2);
    EXPECT_TRUE(s.scene->round().session_started());
    EXPECT_FALSE(s.ui.is_visible("GarageMenu"));
    EXPECT_TRUE(s.ui.is_visible("GameUI"));
}

// On a desktop Escape and the mouse's back button act as a phone's back: a menu page goes back
// to the one before, and the home page ends the program.
TEST(KingPresentation, EscapeAndTheMouseBackButtonGoBackAndQuitFromHome) {
    Screen s;
    s.step();
    s.ui.layout();
    auto& garage = static_cast<GarageMenu&>(s.presentation().flow().garage());
    ASSERT_EQ(garage.page, "home");
    ASSERT_TRUE(s.ui.tap("HomeSettings"));
    s.step();
    ASSERT_EQ(garage.page, "settings");
    s.ui.key(Key::Escape);
    s.step();
    EXPECT_EQ(garage.page, "home") << "Escape goes back from the settings";
    EXPECT_FALSE(s.tree.quit_requested());
    garage.navigate("statistics");
    s.step();
    ASSERT_EQ(garage.page, "statistics");
    s.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Back, {640, 360}, true));
    s.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Back, {640, 360}, false));
    s.step();
    EXPECT_EQ(garage.page, "home") << "the mouse's back button goes back too";
    EXPECT_FALSE(s.tree.quit_requested());
    s.ui.key(Key::Escape);
    s.step();
    EXPECT_TRUE(s.tree.quit_requested()) << "Escape on the home page quits";
}

// A phone's Back over the local room lobby steps back once, in the lobby: it never falls through
// to the garage's home page, where it would end the program.
TEST(KingPresentation, APhonesBackOverTheLocalLobbyStepsBackInTheLobby) {
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    Screen s;
    s.step();
    s.ui.layout();
    ASSERT_TRUE(s.ui.tap("HomePlay"));
    ASSERT_TRUE(s.ui.tap("HomeMode_local"));
    s.step();
    ASSERT_NE(s.scene->lobby, nullptr);
    ASSERT_TRUE(s.scene->lobby->is_visible_in_tree());
    // As the phone's platform does it: the key, then the back request.
    s.ui.input().dispatch(InputEvent::key_event(Key::Back, true));
    s.ui.input().dispatch(InputEvent::key_event(Key::Back, false));
    s.ui.input().notify_back_request();
    s.step();
    EXPECT_FALSE(s.tree.quit_requested()) << "Back over the lobby is the lobby's";
    EXPECT_FALSE(s.scene->lobby->is_visible_in_tree()) << "the lobby stepped back to the menu";
    EXPECT_TRUE(s.ui.is_visible("GarageMenu"));
}

// A room in play is a session to the menu: no update is checked or downloaded under it and the
// pilot cannot be changed.
TEST(KingPresentation, AnOpenRoomHoldsTheUpdatesAndThePilotChoice) {
    Screen s;
    s.step();
    auto& garage = static_cast<GarageMenu&>(s.presentation().flow().garage());
    ASSERT_NE(garage.update_panel, nullptr);
    EXPECT_FALSE(garage.update_panel->session_active());
    EXPECT_FALSE(garage.identity_change_blocked());
    s.scene->room_session->active = true;
    EXPECT_TRUE(garage.update_panel->session_active());
    EXPECT_TRUE(garage.identity_change_blocked());
    s.scene->room_session->active = false;
}

TEST(KingPresentation, TheBackRequestFirstLeavesTheGaragesNameField) {
    Screen s;
    ASSERT_TRUE(s.start_from_garage());
    ASSERT_TRUE(s.step_until([&] { return s.racing(); }, 400));
    s.ui.key(Key::Escape);
    ASSERT_TRUE(s.ui.tap("Quit"));
    s.step();
    ASSERT_TRUE(s.ui.is_visible("GarageMenu"));
    // The name field is on no page shown; a page that edits the name gives it the focus.
    auto* field = s.ui.find("GarageNameInput");
    field->grab_focus();
    ASSERT_TRUE(field->has_focus());
    s.ui.input().notify_back_request();
    EXPECT_FALSE(field->has_focus());
    EXPECT_FALSE(s.ui.input().is_virtual_keyboard_shown());
    EXPECT_FALSE(s.tree.quit_requested()) << "typing a name is not leaving the game";
    // A crash report dialog under the root answers the back request itself.
    Node* dialog = s.tree.root()->emplace_child<Node>("CrashReportDialog");
    s.ui.input().notify_back_request();
    EXPECT_FALSE(s.tree.quit_requested());
    dialog->queue_free();
    s.step();
    // On the garage's home page with no match to resume, the next back request ends the program,
    // unless a screen keeps the system's back for itself.
    s.ui.input().quit_on_go_back = false;
    s.ui.input().notify_back_request();
    EXPECT_FALSE(s.tree.quit_requested());
    s.ui.input().quit_on_go_back = true;
    s.ui.input().notify_back_request();
    EXPECT_TRUE(s.tree.quit_requested());
}

TEST(KingPresentation, TheDriverProfileLivesInThePilotsFile) {
    Screen s;
    ASSERT_TRUE(profiles::select(profiles::create("Testeur")) == Status::Ok);
    // A start from the garage writes the cleaned profile under [driver], keeping the rest.
    const std::string path = profiles::profile_path();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(profiles::update_config(path, [](ConfigFile& file) {
                  file.set_value("joystick", "mode", 1);
                  file.set_value("driver", "participants", 2);
                  return Status::Ok;
              }),
              Status::Ok);
    ASSERT_TRUE(s.start_from_garage());
    const profiles::LoadedConfig saved = profiles::load_config(path);
    ASSERT_TRUE(saved.loaded());
    for (const auto& [key, value] : s.scene->round().active_profile().items())
        EXPECT_EQ(saved.config.get_value("driver", key), value) << key;
    EXPECT_EQ(saved.config.get_value("joystick", "mode"), Record(1)) << "other sections stay";
}

TEST(KingPresentation, ADoubleTapOnTheGasFiresTheRoundsBoostOnce) {
    Screen s;
    ASSERT_TRUE(s.start_from_garage());
    // During the countdown taps are forgotten.
    const Vector2 gas = s.ui.center_of("PadGas");
    s.ui.tap_at(gas, 0);
    s.ui.tap_at(gas, 0);
    EXPECT_EQ(s.presentation().boost_serial(), 0);
    ASSERT_TRUE(s.step_until([&] { return s.racing(); }, 400));
    s.step();
    EXPECT_EQ(s.ui.text_of("BoostStatus"), "BOOST · 1/1");
    s.ui.tap_at(gas, 0);
    s.ui.press(gas, 0);
    EXPECT_EQ(s.presentation().boost_serial(), 1);
    s.step();
    EXPECT_EQ(s.ui.text_of("BoostStatus"), "BOOST !");
    s.ui.release(gas, 0);
    s.step(120);
    EXPECT_EQ(s.ui.text_of("BoostStatus"), "BOOST · 0/1");
    s.ui.tap_at(gas, 0);
    s.ui.press(gas, 0);
    s.step();
    EXPECT_EQ(s.ui.text_of("BoostStatus"), "BOOST · 0/1") << "one boost per round";
}
