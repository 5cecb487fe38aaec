// The race screen over a scripted lab round, read as the player sees it: the countdown and its
// clock, the card, the survivors, overtime, elimination; the lab menu and the lab's results; the
// local controls (keys by position, pads hit-tested at touch-down, the pause).
#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "engine/core/files.hpp"
#include "game/coliseum_view/lab_screens.hpp"
#include "game/coliseum_view/rivals_list.hpp"
#include "game/language/language.hpp"
#include "support/temp_dir.hpp"
#include "game/touch/drive_pad.hpp"
#include "game/touch/steering_joystick.hpp"
#include "arena_round_support.hpp"
#include "game/coliseum_view/destruction_effects.hpp"

namespace velkstra::game {
namespace {

using test_arena::Round;

TEST(ColiseumRaceHud, ACountdownThenTheFightThenOvertimeWithTheExactTexts) {
    Round round(8);
    EXPECT_NE(round.find<Control>("ColiseumLabMenu"), nullptr) << "the lab opens on its menu";
    ASSERT_TRUE(round.scene->start_match(8, 7));
    // One frame lets the HUD write its labels from the new match before they are read.
    round.frames(1);
    EXPECT_EQ(round.text("ColiseumMessage"), "3");
    EXPECT_EQ(round.text("RoundClock"), "01:30");
    EXPECT_EQ(round.text("RoundClockTitle"), "8 SURVIVANTS");
    EXPECT_EQ(round.text("RoundNumber"), "MANCHE 1 / 1");
    Button* toggle = round.find<Button>("ParticipantsToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "8") << "the shared toggle: the count beside the icon";
    EXPECT_EQ(toggle->tooltip_text, "PARTICIPANTS · 8");
    EXPECT_FALSE(round.hud().rivals->is_visible());
    // The list follows the toggle at once; no frame runs between the press and the check.
    toggle->set_pressed(true);
    EXPECT_TRUE(round.hud().rivals->is_visible()) << "the toggle opens the rivals list";
    EXPECT_TRUE(round.hud().rivals_open());
    toggle->set_pressed(false);
    EXPECT_FALSE(round.hud().rivals->is_visible());
    // The match was started with 7, so the card's maximum must be `health_of(7)`, cut to a whole
    // number as the HUD shows it.
    const int maximum = static_cast<int>(coliseum_config::health_of(7));
    EXPECT_EQ(round.text("ColiseumHealthText"), "PV · " + std::to_string(maximum) + " / " + std::to_string(maximum));
    EXPECT_EQ(round.text("ColiseumShield"), "DÉFENSE · 1/1");
    EXPECT_EQ(round.text("ColiseumEliminations"), "ÉLIM. · 0");
    EXPECT_EQ(round.text("ColiseumAssists"), "ASSIST. · 0");
    EXPECT_EQ(round.scene->roster()[0], "TOI");
    round.seconds(1.0);
    EXPECT_EQ(round.text("ColiseumMessage"), "2");
    round.seconds(1.0);
    EXPECT_EQ(round.text("ColiseumMessage"), "1");
    EXPECT_EQ(round.text("RoundClock"), "01:30");
    // With the first frame and the two seconds before, this passes the 3 s countdown by about a
    // tenth of a second, early enough to catch the short fight message. One more second must clear
    // it.
    round.seconds(1.1);
    EXPECT_EQ(round.scene->phase(), MatchPhase::Racing);
    EXPECT_EQ(round.text("ColiseumMessage"), "COMBAT !");
    round.seconds(1.0);
    EXPECT_EQ(round.text("ColiseumMessage"), "");

    // Five of eight cars go out, which leaves three survivors and asks for exactly five bursts.
    round.knock_out({3, 4, 5, 6, 7});
    round.frames(2);
    EXPECT_EQ(round.text("RoundClockTitle"), "3 SURVIVANTS");
    ASSERT_NE(round.view->bursts(), nullptr);
    EXPECT_EQ(round.view->bursts()->active.size(), 5u) << "one burst for each car the round put out";
    // Jumps to just under the 90 s limit instead of simulating the whole fight; the next two
    // frames carry the clock across it. More than one car is still alive, so the round goes into
    // overtime and the clock restarts from 30 s.
    round.scene->take_clock(89.99, round.scene->countdown(), round.scene->phase());
    round.frames(2);
    ASSERT_TRUE(round.scene->combat().overtime);
    EXPECT_EQ(round.text("RoundClockTitle"), "PROLONGATION · DÉGÂTS ×3");
    EXPECT_EQ(round.text("RoundClock"), "00:30");
    EXPECT_EQ(round.text("ColiseumMessage"), "PROLONGATION · 30 S\nDÉGÂTS ×3");
    // Eliminated during the overtime notice: the notice wins, then the spectator's line.
    round.knock_out({0});
    round.frames(2);
    EXPECT_EQ(round.text("ColiseumMessage"), "PROLONGATION · 30 S\nDÉGÂTS ×3");
    EXPECT_TRUE(round.find<Button>("ColiseumSpectator")->is_visible());
    EXPECT_FALSE(round.find<Button>("ColiseumPersonalResult")->is_visible()) << "a lab round has no personal result";
    EXPECT_FALSE(round.hud().joystick->is_visible());
    round.seconds(2.0);
}

TEST(ColiseumRaceHud, EnglishTextsAndTheEliminatedSpectator) {
    Round round(6, Record(), true, "en");
    ASSERT_TRUE(round.scene->start_match(6, 1));
    round.frames(1);
    EXPECT_EQ(round.text("RoundClockTitle"), "6 REMAINING");
    EXPECT_EQ(round.text("RoundNumber"), "ROUND 1 / 1");
    EXPECT_EQ(round.scene->roster()[0], "YOU");
    round.seconds(3.05);
    EXPECT_EQ(round.text("ColiseumMessage"), "FIGHT!");
    // No overtime notice is running here, so the spectator's line shows at once and replaces the
    // fight message, unlike in the French test above, where the notice holds it back.
    round.knock_out({0});
    round.frames(2);
    EXPECT_EQ(round.text("ColiseumMessage"), "ELIMINATED · SPECTATING");
    EXPECT_EQ(round.find<Button>("ColiseumSpectator")->text(), "SPECTATOR · NEXT CAR");
    for (const char* pad : {"gas", "brake", "left", "right"})
        EXPECT_FALSE(round.view->pads.at(pad)->is_visible()) << pad;
}

TEST(ColiseumLabResults, TheTitleAndWinnerLineFollowHowTheRoundEnded) {
    struct Case {
        const char* what;
        // A slot number, or `Combat::DRAW`, which is negative; the winner line below relies on
        // that sign to tell the two apart.
        int winner;
        const char* reason;
        const char* title;
        const char* title_en;
        // True only for the two rounds that end at the time limit, where a tie-break decided the
        // order and the screen has to explain it.
        bool ranking_line;
    };
    // Winner and reason are both needed to pick a title. `last_car` gives a victory for slot 0 but
    // only a last survivor for slot 3, and `DRAW` reads as a double knock-out or as a tie
    // depending on the reason.
    const Case cases[] = {
        {"the player wins", 0, "last_car", "VICTOIRE !", "VICTORY!", false},
        {"a bot is last", 3, "last_car", "DERNIER SURVIVANT", "LAST CAR STANDING", false},
        {"both out in one step", Combat::DRAW, "double_ko", "DOUBLE K.-O.", "DOUBLE K.O.", false},
        {"a bot ahead at the limit", 2, "time_limit", "TEMPS ÉCOULÉ", "TIME UP", true},
        {"a tie at the limit", Combat::DRAW, "time_limit", "ÉGALITÉ", "DRAW", true},
    };
    for (const Case& c : cases) {
        Round round(6);
        ASSERT_TRUE(round.scene->start_match(6, 1));
        round.frames(1);
        // The outcome is written straight into the mirrored combat, so each ending is reached
        // without playing a round. It has to be in place before `build_results`, which reads it.
        round.scene->mirror_combat().winner = c.winner;
        round.scene->mirror_combat().finish_reason = c.reason;
        // 75.4 s must read 01:15: one minute and fifteen seconds, the fraction dropped.
        round.scene->take_clock(75.4, round.scene->countdown(), round.scene->phase());
        // The English title is asked for directly by the flag, while the screen built below stays
        // in French; one round thus checks both languages.
        EXPECT_EQ(coliseum_lab_screens::lab_title(*round.scene, true), c.title_en) << c.what;
        round.hud().build_results();
        EXPECT_EQ(round.text("LabResultTitle"), c.title) << c.what;
        EXPECT_EQ(round.find("LabResultRanking") != nullptr, c.ranking_line) << c.what;
        EXPECT_EQ(round.text("LabResultTime"), "6 voitures  ·  01:15 de combat") << c.what;
        const std::string winner = round.text("LabResultWinner");
        // A real winner is written as the roster name and the car's model name, the latter found
        // by going from slot to model through `models_used` and from model to `NAMES`. A draw has
        // no slot to index with, so its text depends on the reason alone.
        if (c.winner >= 0) {
            EXPECT_EQ(winner, round.scene->roster()[c.winner] + " · " +
                                  std::string(vehicle_catalog::NAMES[round.scene->models_used()[c.winner]])) << c.what;
        } else if (std::string(c.reason) == "time_limit") {
            EXPECT_EQ(winner, "Survivants ex æquo");
        } else {
            EXPECT_EQ(winner, "Aucun survivant — revanche !");
        }
        // Rows are numbered from 0, so six cars end at row 5, and looking up row 6 gives null.
        EXPECT_NE(round.find<Control>("LabResultRow5"), nullptr) << "one row per car";
        EXPECT_EQ(round.find<Control>("LabResultRow6"), nullptr);
    }
}

TEST(ColiseumLabMenu, CountsModelsAndTheUnsavedLanguageSwitch) {
    test_support::TempDir data;
    ASSERT_TRUE(Language::save("fr"));
    // Kept byte for byte, to show at the end that switching the language in the menu did not touch
    // the file.
    const std::string saved = files::read_file(data / Language::FILE_NAME).bytes;
    Round round(8);
    std::vector<int> counts;
    for (auto& [n, b] : round.hud().count_buttons) counts.push_back(n);
    EXPECT_EQ(counts, (std::vector<int>{6, 8, 10, 12, 15, 20, 25}));
    EXPECT_EQ(round.hud().vehicle_buttons.size(), static_cast<std::size_t>(vehicle_catalog::COUNT));
    // Emitting `pressed` runs the button's handlers directly, without layout or pointer input.
    round.find<Button>("LabVehicle7")->pressed.emit();
    round.find<Button>("LabCount25")->pressed.emit();
    round.frames(1);
    EXPECT_EQ(round.scene->selected_model(), 7);
    EXPECT_EQ(round.scene->count(), 25);
    char first[96];
    std::snprintf(first, sizeof first, "Résistance %d PV  ·  Impact ×%.2f", static_cast<int>(coliseum_config::health_of(7)),
                  coliseum_config::power_of(7));
    EXPECT_EQ(round.hud().vehicle_text->text(), std::string(first) + "\nTrès résistant, virages plus larges.");
    // Only the part after the line break is compared, so the health and impact figures of model 0
    // do not matter here.
    EXPECT_EQ(coliseum_lab_screens::vehicle_text(0, true).substr(coliseum_lab_screens::vehicle_text(0, true).find('\n') + 1),
              "Light, nimble and responsive.");

    // Switching the language rebuilds the menu, so buttons are looked up again by name afterwards;
    // a pointer kept from before could refer to a button that is gone.
    round.find<Button>("LabLanguage")->pressed.emit();
    round.frames(1);
    EXPECT_EQ(translation::locale(), "en");
    EXPECT_EQ(round.find<Button>("LabPlay")->text(), "ENTER THE ARENA");
    EXPECT_EQ(round.scene->count(), 25) << "the choices survive the rebuild";
    round.find<Button>("LabCount6")->pressed.emit();
    round.frames(1);
    round.find<Button>("LabPlay")->pressed.emit();
    round.frames(1);
    EXPECT_FALSE(round.scene->menu_open());
    EXPECT_EQ(round.scene->roster()[0], "YOU") << "the first car's name follows the language";

    // The switch saved nothing: a restart shows the saved language again.
    EXPECT_EQ(files::read_file(data / Language::FILE_NAME).bytes, saved);
    // Stands in for a restart: a new tree with a new `Language` loads the saved choice. The locale
    // is shared by the whole process and was still English, so finding French here shows that the
    // file was read.
    SceneTree restarted;
    restarted.add_global(std::make_unique<Language>(false));
    EXPECT_EQ(translation::locale(), "fr");
}

TEST(ArenaControls, KeysByPositionPadsAtTouchDownAndThePause) {
    Round round(6);
    ASSERT_TRUE(round.scene->start_match(6, 1));
    round.seconds(3.1);
    Input& input = round.tree.service<Input>();
    // Steering is positive to the left: Q alone gives 1.0 and D turns it to -1.0 while both are
    // held. Releasing D hands the steering back to Q, which is still down, without a new press.
    input.dispatch(InputEvent::key_event(Key::Q, true, false, Key::Q));
    input.dispatch(InputEvent::key_event(Key::D, true, false, Key::D));
    EXPECT_DOUBLE_EQ(round.view->local_input().drive.steer, -1.0) << "right wins when both are held";
    input.dispatch(InputEvent::key_event(Key::D, false, false, Key::D));
    EXPECT_DOUBLE_EQ(round.view->local_input().drive.steer, 1.0);
    input.dispatch(InputEvent::key_event(Key::Q, false, false, Key::Q));

    DrivePad* gas = round.view->pads.at("gas");
    DrivePad* brake = round.view->pads.at("brake");
    // The centre of each pad, from its position plus half its size, so that the hit test does not
    // hang on an edge.
    const Vector2 on_gas = gas->global_rect().position + gas->global_rect().size * 0.5f;
    const Vector2 on_brake = brake->global_rect().position + brake->global_rect().size * 0.5f;
    // Finger 3 is bound to the gas where it lands. Sliding onto the brake changes nothing, and
    // lifting it there releases the gas, because the release is matched by finger and not by
    // place.
    input.dispatch(InputEvent::touch(3, on_gas, true));
    EXPECT_TRUE(round.view->held("gas"));
    input.dispatch(InputEvent::drag(3, on_brake));
    EXPECT_TRUE(round.view->held("gas")) << "a pad is chosen when the finger goes down";
    EXPECT_FALSE(round.view->held("brake"));
    input.dispatch(InputEvent::touch(3, on_brake, false));
    EXPECT_FALSE(round.view->held("gas"));
    // The left button works as a pointer too. It is left down on purpose: no release is sent
    // before Escape, so only the pause itself can clear the brake.
    input.dispatch(InputEvent::mouse_button(MouseButton::Left, on_brake, true));
    EXPECT_TRUE(round.view->held("brake"));
    EXPECT_TRUE(round.view->local_input().drive.brake);

    input.dispatch(InputEvent::key_event(Key::Escape, true));
    EXPECT_TRUE(round.scene->paused());
    EXPECT_FALSE(round.view->held("brake")) << "the pause forgets every pointer";
    const DriveInput neutral = round.view->local_input().drive;
    EXPECT_FALSE(neutral.gas || neutral.brake);
    // Slot 1 is a bot, which shows that the pause freezes the other cars and not just the
    // player's.
    EXPECT_TRUE(round.scene->cars()[1]->is_freeze_enabled());
    input.dispatch(InputEvent::key_event(Key::Escape, true));
    EXPECT_FALSE(round.scene->paused());
    EXPECT_FALSE(round.scene->cars()[1]->is_freeze_enabled());
}

TEST(ArenaControls, LosingFocusInTheCountdownPausesItAndItResumesWhereItStopped) {
    Round round(6);
    ASSERT_TRUE(round.scene->start_match(6, 1));
    round.seconds(1.0);
    // About 2 s remain. The value is compared exactly after a paused second, so even one frame of
    // countdown during the pause would fail.
    const double left = round.scene->countdown();
    round.tree.service<Input>().notify_focus(false);
    EXPECT_TRUE(round.scene->paused());
    round.seconds(1.0);
    EXPECT_DOUBLE_EQ(round.scene->countdown(), left);
    round.view->toggle_pause();
    // Resuming lifts the pause but not the countdown's own hold on the cars; they are let go only
    // when the remaining time has run out.
    EXPECT_TRUE(round.scene->cars()[0]->is_freeze_enabled()) << "frozen until the countdown ends";
    round.seconds(left + 0.1);
    EXPECT_EQ(round.scene->phase(), MatchPhase::Racing);
    EXPECT_FALSE(round.scene->cars()[0]->is_freeze_enabled());
}

// The phone's back button pauses and resumes, except while the language picker is open: the
// picker answers it then.
TEST(ArenaControls, TheBackRequestTogglesThePauseUnlessTheLanguagePickerIsOpen) {
    Round round(6);
    ASSERT_TRUE(round.scene->start_match(6, 1));
    // The tree owns the node; the raw pointer only serves to open and close the picker.
    auto* language = static_cast<Language*>(round.tree.add_global(std::make_unique<Language>(true)));
    round.frames(2);
    Input& input = round.tree.service<Input>();
    language->open_picker();
    ASSERT_NE(language->overlay(), nullptr);
    // With the picker open the request is spent on it, so the round must not pause as well. Once
    // it is closed, the same request pauses, and the next one resumes.
    input.notify_back_request();
    EXPECT_FALSE(round.scene->paused());
    language->close_picker();
    input.notify_back_request();
    EXPECT_TRUE(round.scene->paused());
    input.notify_back_request();
    EXPECT_FALSE(round.scene->paused());
}

}  // namespace
}  // namespace velkstra::game
