// What the menu keeps for the pilot: the King setup loaded from a profile record, the settings'
// levels, the cosmetics per vehicle and the mode choices in the pilot file (with its backup),
// and a pilot file that cannot be read, which no choice may replace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/launch/launch_context.hpp"
#include "game/launch/scene_switches.hpp"
#include "game/core/settings_writer.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/fugitif/solo_options.hpp"
#include "game/menu/modes_page.hpp"
#include "game/menu/settings_page.hpp"
#include "game/menu/touch_choices.hpp"
#include "game/progression/pilot_names.hpp"
#include "menu_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

std::filesystem::path user_file(const std::string& name) { return files::user_data_dir() / name; }

// Reads in binary mode so that no newline is translated and two results can be compared byte for
// byte. A file that cannot be opened gives an empty string.
std::string bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the configuration as it is on disk at the time of the call. The result is a snapshot:
// after a further choice it has to be fetched again. The load's readable state is dropped here, so
// a test about damaged files calls load_config itself.
ConfigFile stored(const std::string& name) { return profiles::load_config(name).config; }

using SceneSwitches = test_launch::Switches;

}  // namespace

TEST(KingSetup, ARecordLoadsIntoTheTilesClamped) {
    struct Case {
        Record record;
        std::string rounds, duration, participants, track;
    };
    // Format 0 shows one round whatever the wins say, so wins 5 still reads "1 manche". With
    // format 1, wins 4 falls to "2 manches" while 5 is kept. A duration of 75 reads as 60 seconds,
    // and track 9 lands on "La Forêt". Zero participants is raised to 1, which differs from a
    // missing key: that gives 6.
    const std::vector<Case> cases = {
        {Record{{"format", 0}, {"wins", 5}}, "1 manche", "60 secondes", "6 pilotes", "Les Docks"},
        {Record{{"format", 1}, {"wins", 4}}, "2 manches", "60 secondes", "6 pilotes", "Les Docks"},
        {Record{{"format", 1}, {"wins", 5}, {"duration", 90}}, "5 manches", "90 secondes", "6 pilotes", "Les Docks"},
        {Record{{"duration", 75}, {"participants", 0}, {"track", 9}}, "3 manches", "60 secondes", "1 pilote", "La Forêt"},
        {Record::object(), "3 manches", "60 secondes", "6 pilotes", "Les Docks"},
    };
    test_support::MenuFixture s;
    // The same menu serves all the cases, so the empty record at the end also shows that missing
    // keys return to the defaults and do not keep the 1 pilot and "La Forêt" of the case before
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.dump());
        s.garage->load_setup(c.record);
        EXPECT_EQ(s.garage->rounds_select->value_label->text(), c.rounds);
        EXPECT_EQ(s.garage->duration_select->value_label->text(), c.duration);
        EXPECT_EQ(s.garage->participants_select->value_label->text(), c.participants);
        EXPECT_EQ(s.garage->track_select->value_label->text(), c.track);
    }
    // Choosing on the rounds tile sets the format and the wins; "1 manche" keeps the wins.
    s.garage->load_setup(Record{{"format", 1}, {"wins", 3}});
    // Starts from 3 wins. Option 0 turns the format to 0 and disables the wins tile, but the 3
    // stays in the profile. Option 3 then sets format 1 and 5 wins together.
    s.garage->rounds_select->open_picker();
    s.ui.tap("RoundsSelect_option_0");
    EXPECT_EQ(s.garage->profile()["format"], 0);
    EXPECT_EQ(s.garage->profile()["wins"], 3);
    EXPECT_TRUE(s.garage->wins_select->disabled());
    s.garage->rounds_select->open_picker();
    s.ui.tap("RoundsSelect_option_3");
    EXPECT_EQ(s.garage->profile()["format"], 1);
    EXPECT_EQ(s.garage->profile()["wins"], 5);
}

TEST(SettingsPage, LevelsShowInQuarterStepsAndOnlyThePlayerAnnounces) {
    test_support::MenuFixture s;
    std::vector<std::tuple<double, double, bool>> announced;
    s.garage->audio_settings_changed.connect([&](double m, double e, bool muted) { announced.emplace_back(m, e, muted); });
    SettingsPage& page = *s.garage->settings_page;
    struct Case {
        double music, effects;
        int music_index, effects_index;
    };
    // The index is the level in steps of 25, rounded to the nearest: 60 / 25 = 2.4 gives 2, and
    // the halfway 62.5 / 25 = 2.5 goes up to 3. Values outside 0 to 100 stop at the ends, so 130
    // gives 4 and -20 gives 0.
    for (const Case& c : {Case{60, 100, 2, 4}, Case{62.5, 0, 3, 0}, Case{130, -20, 4, 0}}) {
        s.garage->set_audio_preferences(c.music, c.effects, false);
        EXPECT_EQ(page.music_select->selected, c.music_index) << c.music;
        EXPECT_EQ(page.effects_select->selected, c.effects_index) << c.effects;
    }
    s.garage->set_audio_preferences(50, 50, true);
    EXPECT_EQ(s.ui.text_of("MuteButton"), "SON COUPÉ  ✓");
    // Four calls to set_audio_preferences have been made by now and none emitted the signal. It is
    // kept for the player's taps, so code that loads stored levels does not hear its own values
    // back.
    EXPECT_TRUE(announced.empty());
    s.garage->set_audio_preferences(50, 75, false);
    s.garage->navigate("settings");
    ASSERT_TRUE(s.ui.tap("MusicChoices_0"));
    ASSERT_TRUE(s.ui.tap("MuteButton"));
    ASSERT_EQ(announced.size(), 2u);
    // The signal carries the full state, not just what changed: the music tap also sends effects
    // 75 and unmuted, and the mute tap repeats music 0 from the tap before.
    EXPECT_EQ(announced[0], std::make_tuple(0.0, 75.0, false));
    EXPECT_EQ(announced[1], std::make_tuple(0.0, 75.0, true));
    EXPECT_EQ(s.ui.text_of("MuteButton"), "SON COUPÉ  ✓");
}

TEST(PilotCosmetics, EachVehicleKeepsItsOwnAndTheDriverSectionFollows) {
    test_support::MenuFixture s;
    GarageMenu& g = *s.garage;
    const std::string file = s.pilot_file();
    g.select_vehicle(1);
    g.select_paint("blue");
    g.select_number(Record(42));
    g.select_marking("none");
    g.select_vehicle(2);
    // Vehicle 2 has nothing stored, so it shows the defaults and not the blue and 42 just given to
    // vehicle 1.
    EXPECT_EQ(g.selected_paint, "orange");
    EXPECT_EQ(g.selected_number, 1);
    g.select_paint("red");
    ConfigFile cfg = stored(file);
    // Two places hold the choice: the "driver" section describes the vehicle in use, while
    // "vehicle_cosmetics" keeps a set per vehicle, with the vehicle's index as the key's suffix.
    // Vehicle 1's blue must survive here although the driver section now says red.
    EXPECT_EQ(cfg.get_value("driver", "vehicle"), 2);
    EXPECT_EQ(cfg.get_value("driver", "paint"), "red");
    EXPECT_EQ(cfg.get_value("vehicle_cosmetics", "paint_1"), "blue");
    EXPECT_EQ(cfg.get_value("vehicle_cosmetics", "number_1"), 42);
    EXPECT_TRUE(std::filesystem::exists(user_file(file + ".bak"))) << "every save keeps the version before";
    g.select_vehicle(1);
    EXPECT_EQ(g.selected_paint, "blue");
    EXPECT_EQ(g.selected_number, 42);
    EXPECT_EQ(g.selected_marking, "none");
    // Read again because the earlier copy still describes vehicle 2. Going back to vehicle 1
    // rewrites the driver section from that vehicle's own keys.
    cfg = stored(file);
    EXPECT_EQ(cfg.get_value("driver", "vehicle"), 1);
    EXPECT_EQ(cfg.get_value("driver", "number"), 42);
    EXPECT_EQ(s.host.profile["vehicle"], 1) << "the main scene's profile follows";
    EXPECT_EQ(s.host.profile["paint"], "blue");
    // Another vehicle's cosmetics, read without switching to it.
    const VehicleCosmetics red = g.cosmetics_for(2);
    EXPECT_EQ(red.paint, "red");
    EXPECT_EQ(red.number, 1);
    EXPECT_EQ(red.marking, "number");
}

TEST(PilotCosmetics, RefusedAndCleanedChoices) {
    test_support::MenuFixture s;
    GarageMenu& g = *s.garage;
    g.select_number(Record(0));
    EXPECT_EQ(g.selected_number, 1);
    EXPECT_EQ(g.selected_marking, "number");
    // "none" is chosen first so that the refusal can be seen: had "banner" been tried on the
    // default "number", a reset to the default would look the same as a refusal.
    g.select_marking("none");
    g.select_marking("banner");
    EXPECT_EQ(g.selected_marking, "none") << "only the three modes";
    // Every pack is owned in this build; the season's items are not while the season is off.
    g.select_paint("slot_season1_free_07");
    EXPECT_EQ(g.selected_paint, "orange") << "an unowned paint changes nothing";
    // Paint does not go through select_decoration: "blue" is accepted by select_paint in the test
    // above, yet here the paint stays orange. Likewise the sticker "none" leaves the marking
    // alone, and an unknown livery leaves "plain".
    g.select_decoration("paint", "blue");
    EXPECT_EQ(g.selected_paint, "orange");
    g.select_decoration("sticker", "none");
    EXPECT_EQ(g.selected_marking, "none");
    g.select_decoration("livery", "flames");
    EXPECT_EQ(g.selected_livery, "plain");
    // A stored marking "sticker" without a sticker reads as it is, showing no sticker.
    profiles::update_config(s.pilot_file(), [](ConfigFile& f) {
        f.set_value("vehicle_cosmetics", "marking_3", "sticker");
        f.set_value("vehicle_cosmetics", "sticker_3", "none");
        f.set_value("vehicle_cosmetics", "number_3", "7");
        return Status::Ok;
    });
    const VehicleCosmetics c = g.cosmetics_for(3);
    EXPECT_EQ(c.marking, "sticker");
    EXPECT_EQ(c.sticker, "none");
    EXPECT_EQ(c.number, 7);
    // Titan cannot play King: its option is disabled, yet it can be selected (for Coliseum).
    EXPECT_TRUE(g.vehicle_select->option_buttons[vehicle_catalog::TITAN]->disabled());
    EXPECT_FALSE(g.vehicle_select->option_buttons[vehicle_catalog::TITAN]->tooltip_text.empty());
    // The disabled option limits the picker, not this call, so code that selects Titan directly
    // succeeds and the profile reports it.
    g.select_vehicle(vehicle_catalog::TITAN);
    EXPECT_EQ(g.selected_vehicle, vehicle_catalog::TITAN);
    EXPECT_EQ(g.profile()["vehicle"], vehicle_catalog::TITAN);
}

// One tap has to reach three places: the pilot file, the main scene's copy of the profile and the
// menu's own profile.
TEST(PilotCosmetics, AFeelChoiceIsStoredAndFollowedByTheScene) {
    test_support::MenuFixture s;
    s.garage->navigate("settings");
    ASSERT_TRUE(s.ui.tap("FeelChoices_2"));
    EXPECT_EQ(stored(s.pilot_file()).get_value("driver", "feel"), 2);
    EXPECT_EQ(s.host.profile["feel"], 2);
    EXPECT_EQ(s.garage->profile()["feel"], 2);
}

TEST(PilotCosmetics, AnUnreadablePilotFileIsNeverReplaced) {
    test_support::MenuFixture s;
    const std::string file = s.pilot_file();
    // Both the file and its backup are damaged.
    std::ofstream(user_file(file), std::ios::binary) << "[driver\nname=\"broken";
    // The unnamed streams are destroyed at the end of their statements, which flushes and closes
    // the files before their bytes are read below.
    std::ofstream(user_file(file + ".bak"), std::ios::binary) << "\x01\x02 not a config";
    const std::string before = bytes_of(user_file(file)), backup = bytes_of(user_file(file + ".bak"));
    // The precondition of the whole test. If a readable version were found here, the choices below
    // could rightly be written, and comparing the bytes would prove nothing.
    ASSERT_FALSE(profiles::load_config(file).readable());
    GarageMenu& g = *s.garage;
    g.select_vehicle(2);
    g.select_paint("green");
    g.select_number(Record(12));
    g.select_marking("none");
    // The failed save is reported in two ways: store_feel returns a status, and the modes page
    // raises solo_save_error. The paint, number and mode choices go through calls whose result is
    // not looked at, so for them the unchanged bytes are the check.
    EXPECT_NE(g.store_feel(0), Status::Ok);
    g.navigate("modes");
    g.modes_page->choose("coliseum");
    g.modes_page->set_count(12);
    g.modes_page->choose("fugitive");
    g.modes_page->set_solo_choices(Record{{"bots", 6}});
    EXPECT_TRUE(g.modes_page->solo_save_error);
    EXPECT_EQ(bytes_of(user_file(file)), before);
    EXPECT_EQ(bytes_of(user_file(file + ".bak")), backup);
    // The choices hold for the session.
    EXPECT_EQ(g.selected_number, 12);
    EXPECT_EQ(g.modes_page->solo_choices.bots, 6);
}

TEST(ModeChoices, EachModeKeepsItsOwnChoices) {
    test_support::MenuFixture s;
    GarageMenu& g = *s.garage;
    g.navigate("modes");
    ModesPage& modes = *g.modes_page;
    // A pilot with nothing stored gets King, 8 cars, earth, 1 round, difficulty 1, Fugitif 1/4/1/0.
    EXPECT_EQ(modes.current, "ramp");
    EXPECT_EQ(modes.count, 8);
    EXPECT_EQ(modes.surface, "earth");
    EXPECT_EQ(modes.rounds, 1);
    EXPECT_EQ(modes.coliseum_difficulty, 1);
    // Compared with a default-built FugitiveSoloOptions, so the test follows the defaults where
    // they are defined.
    EXPECT_EQ(modes.solo_choices.to_record(), FugitiveSoloOptions{}.to_record());

    // Vehicle 2 is picked while King is current, so that the return to King further down has a
    // vehicle other than the default 0 to restore.
    g.select_vehicle(2);
    modes.choose("coliseum");
    EXPECT_EQ(g.selected_game_mode, "coliseum");
    modes.set_count(20);
    modes.set_surface("dune");
    modes.set_rounds(3);
    modes.set_difficulty(2);
    modes.set_count(7);  // not a solo count
    modes.set_surface("moon");
    // Refused values leave the last good ones in place: 7 does not replace 20, and "moon" does not
    // replace "dune".
    EXPECT_EQ(modes.count, 20);
    EXPECT_EQ(modes.surface, "dune");
    g.mode_switching = true;
    g.select_vehicle(vehicle_catalog::TITAN);
    g.mode_switching = false;
    EXPECT_EQ(s.ui.text_of("ModeTitle"), "LE COLISÉE · DUNE");
    // Leaving Coliseum records it with Titan; King gets its own vehicle back (Titan cannot play King).
    modes.choose("ramp");
    EXPECT_EQ(g.selected_vehicle, 2);
    const ConfigFile cfg = stored(s.pilot_file());
    // The selected vehicle is already 2 again at this point, so this shows that Coliseum's section
    // took Titan before King's vehicle was put back. Choosing Coliseum again then brings Titan
    // back from it.
    EXPECT_EQ(cfg.get_value("mode_coliseum", "vehicle"), vehicle_catalog::TITAN);
    EXPECT_EQ(cfg.get_value("mode_coliseum", "count"), 20);
    EXPECT_EQ(cfg.get_value("mode_coliseum", "surface"), "dune");
    EXPECT_EQ(cfg.get_value("mode_coliseum", "rounds"), 3);
    EXPECT_EQ(cfg.get_value("mode_coliseum", "difficulty"), 2);
    modes.choose("coliseum");
    EXPECT_EQ(g.selected_vehicle, vehicle_catalog::TITAN);
    EXPECT_EQ(s.ui.text_of("ModeNote"), "3 MANCHES · 1 MIN 30 S / MANCHE · XP COMMUNS");
    // Fugitif from Titan: a car that can drive in King.
    modes.choose("fugitive");
    // Fugitif has no vehicle of its own yet and cannot take Titan over. It gets vehicle 0, not the
    // 2 that King remembers.
    EXPECT_EQ(g.selected_vehicle, 0);
    modes.set_solo_choices(Record{{"bots", 6}, {"difficulty", 2}, {"track", 4}, {"rounds", 5}});
    EXPECT_FALSE(modes.solo_save_error);
    EXPECT_EQ(stored(s.pilot_file()).get_value("mode_fugitive", "bots"), 6);
    // Reads the options through the function outside the page, which shows that the page and that
    // reader agree on where they are stored.
    EXPECT_EQ(solo_options::read().track, 4);
    EXPECT_EQ(s.ui.text_of("ModeNote"), "5 MANCHES · 2 MIN / MANCHE · XP COMMUNS");
    // An unknown mode is ignored, and the current one stays.
    modes.choose("no-such-mode");
    EXPECT_EQ(modes.current, "fugitive");
}

// The three modes leave the menu by different ways: King through the recorded starts, Coliseum
// through a scene switch with a prepared record, and Fugitif through the registry. The checks on
// one way also confirm that the others were not used.
TEST(ModeChoices, StartsGoThroughTheMainScene) {
    test_support::MenuFixture s;
    // Stands in for the real scene switch: it notes the scenes asked for in "asked" and returns
    // "answer", so a failure can be played without loading an arena.
    SceneSwitches switches;
    GarageMenu& g = *s.garage;
    g.navigate("modes");
    g.track_select->select(2);
    ASSERT_TRUE(s.ui.tap("ModeAction"));
    ASSERT_EQ(s.starts.size(), 1u);
    EXPECT_EQ(s.starts[0]["track"], 2);
    EXPECT_EQ(s.starts[0]["name"], profiles::title(profiles::active())) << "the stored name, followed";
    EXPECT_EQ(s.starts[0]["avatar"], "helmet");
    // Titan cannot start King; the start button says why.
    g.select_vehicle(vehicle_catalog::TITAN);
    g.modes_page->refresh();
    EXPECT_TRUE(s.ui.is_disabled("ModeAction"));
    EXPECT_EQ(s.ui.text_of("ModeNote"), "Titan indisponible dans King : choisis une autre voiture ou joue à Coliséeum.");
    // Coliseum: the preparation goes to the launch context, the launch's scene switch opens the arena.
    // (The start button may be below the fold of the scrolling page here, so the page's own
    // start is called.) A switch that fails leaves no preparation and says so.
    g.modes_page->choose("coliseum");
    switches.answer = Status::CantOpen;
    g.modes_page->play();
    EXPECT_EQ(switches.asked, std::vector<std::string>{"coliseum/lab"});
    EXPECT_TRUE(launch_context(s.tree).coliseum_preparation.is_null());
    EXPECT_NE(s.ui.text_of("ModeNote").find("[scene:"), std::string::npos) << s.ui.text_of("ModeNote");
    switches.answer = Status::Ok;
    g.modes_page->play();
    // The failed attempt counts too: one request before and one now. A failure does not block a
    // second try.
    EXPECT_EQ(switches.asked.size(), 2u);
    EXPECT_TRUE(s.host.entered.empty()) << "the registry is not the Coliseum's way in";
    EXPECT_EQ(launch_context(s.tree).entry.from, EnteredFrom::mode_chooser);
    const Record prep = launch_context(s.tree).take_coliseum_preparation();
    // The preparation must pass the launch's own validity check and name the active pilot, with
    // Titan, the vehicle that was refused for King above.
    ASSERT_TRUE(coliseum_launch::valid(prep)) << prep.dump();
    EXPECT_EQ(prep["profile"]["vehicle"], vehicle_catalog::TITAN);
    EXPECT_EQ(prep["profile"]["name"], profiles::title(profiles::active()));
    EXPECT_EQ(prep["profile"]["profile_id"], profiles::active());
    // Fugitif: the entry, then the registry.
    g.modes_page->choose("fugitive");
    g.modes_page->play();
    EXPECT_EQ(s.host.entered, std::vector<std::string>{"fugitif"});
    // Two spellings are in use: the menu's mode is "fugitive", while the registry and the entry
    // use "fugitif". Mixing them up would make this lookup miss.
    EXPECT_EQ(launch_context(s.tree).take_entry("fugitif"), EnteredFrom::mode_chooser);
    // Over a match that can be resumed, nothing starts.
    g.open(Record::object(), true);
    g.navigate("modes");
    EXPECT_TRUE(s.ui.is_disabled("ModeAction"));
}

// Built without a pilot, the fixture leaves the active id at "pending", which has no file to save
// to. The failed save shows in the note, and play() then neither enters the scene nor leaves an
// entry behind.
TEST(ModeChoices, WithoutAPilotFugitifCannotSave) {
    test_support::MenuFixture s(false);
    ASSERT_EQ(profiles::active(), "pending");
    s.garage->navigate("modes");
    s.garage->modes_page->choose("fugitive");
    s.garage->modes_page->set_solo_choices(Record{{"bots", 6}});
    EXPECT_EQ(s.ui.text_of("ModeNote"), "Impossible de sauvegarder les réglages. Réessaie.");
    s.garage->modes_page->play();
    EXPECT_TRUE(s.host.entered.empty());
    EXPECT_EQ(launch_context(s.tree).take_entry("fugitif"), EnteredFrom::none);
}

// The rename goes through profiles, not through the menu, so the menu has to notice it by itself.
// The name field, the badge and the main scene's profile catch up during the next frame.
TEST(GarageIdentity, ARenameElsewhereShowsWithinAFrameAndIdentityChangesWaitForTheMatch) {
    test_support::MenuFixture s;
    GarageMenu& g = *s.garage;
    s.ui.frame();
    ASSERT_EQ(profiles::rename(profiles::active(), "Maëlle"), Status::Ok);
    s.ui.frame();
    EXPECT_EQ(g.name_input->text(), "Maëlle");
    EXPECT_NE(s.ui.text_of("NameBadge").find("Maëlle"), std::string::npos) << s.ui.text_of("NameBadge");
    EXPECT_EQ(s.host.profile["name"], "Maëlle");
    ASSERT_EQ(profiles::rename(profiles::active(), "Noé"), Status::Ok);
    // No frame runs between this rename and the check, so profile() cannot be relying on the text
    // that the frame update puts in the widgets.
    EXPECT_EQ(g.profile()["name"], "Noé") << "profile() follows the stored name at once";
    EXPECT_FALSE(g.identity_change_blocked());
    g.open(Record::object(), true);
    EXPECT_TRUE(g.identity_change_blocked()) << "a match can be resumed";
}
