// The built screens walked in English: the garage, the countdown, the race HUD, the pause, the
// results. Every text shown must read in English: no French accents, and every word one the
// English catalogues use (or a name or unit shown as it is). A French text added to a screen
// without its catalogue entry fails here.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/account/login_choice.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/language/language.hpp"
#include "game/progression/profiles.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/garage_menu_page.hpp"
#include "game/menu/number_picker.hpp"
#include "game/menu/pilot_dialogs.hpp"
#include "game/menu/pilots_page.hpp"
#include "game/menu/settings_page.hpp"
#include "game/diagnostic_screens/report_dialog.hpp"
#include "game/menu/store_page.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/localization/english_translation.hpp"
#include "game/round/shell_fixture.hpp"
#include "english_screens_support.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

struct EnglishRound : test_support::ShellFixture {
    UiHarness ui{tree, {1280, 720}};
    test_support::EnglishWords words;

    EnglishRound() {
        std::ofstream(data.path() / "language.cfg") << "[language]\nlocale=\"en\"\n";
        tree.add_global(std::make_unique<Language>(true));
        // A player past the first-run login: the garage's screens, not the login's, are checked.
        game::profiles::prepare_installation();
        game::profiles::select(game::profiles::create_default());
        game::login_choice::choose("guest");
        step();
        ui.layout();
    }
    ~EnglishRound() { translation::set_locale("fr"); }

    // Every visible text of the screen as it stands.
    void check(const std::string& stop) {
        ui.layout();
        words.check(tree.root(), stop);
    }
};

}  // namespace

TEST(ScreensInEnglish, EveryShownTextIsEnglish) {
    EnglishRound s;
    ASSERT_EQ(translation::locale(), "en");
    s.check("home");
    ASSERT_TRUE(s.ui.tap("HomeSettings"));
    s.check("settings from home");
    for (const char* key : {"garage", "profile", "settings", "rules", "store", "account", "statistics", "friends",
                            "achievements", "profiles", "online", "local-create", "weekly", "weekly_board", "updates"}) {
        static_cast<GarageMenu&>(s.scene->presentation->flow().garage()).navigate(key);
        s.check(key);
    }
    auto& garage = static_cast<GarageMenu&>(s.scene->presentation->flow().garage());
    // The dialogs the settings and pilots pages open over themselves.
    garage.navigate("settings");
    garage.settings_page->report_dialog->open();
    s.step();
    s.check("log capture dialog");
    garage.settings_page->report_dialog->close();
    s.words.add_names("Dominique");
    game::profiles::create("Dominique");  // a second pilot, so that one can be deleted
    garage.navigate("profiles");
    garage.progression_pages->rename_pressed();
    s.step();
    ASSERT_NE(garage.progression_pages->name_dialog(), nullptr);
    s.check("pilot name dialog");
    garage.progression_pages->close_name_dialog();
    s.step();
    garage.progression_pages->create_pressed();
    s.step();
    s.check("new pilot dialog");
    garage.progression_pages->close_name_dialog();
    s.step();
    garage.progression_pages->delete_pressed();
    s.step();
    PilotDeleteDialog* deletion = garage.progression_pages->delete_dialog();
    ASSERT_NE(deletion, nullptr);
    s.check("pilot delete dialog");
    deletion->close();
    s.step();
    garage.navigate("home");
    ASSERT_TRUE(s.ui.tap("HomePlay"));
    s.check("play chooser");
    ASSERT_TRUE(s.ui.tap("HomeMode_solo"));
    for (const char* mode : {"Mode_fugitive", "Mode_coliseum", "Mode_ramp"}) {
        ASSERT_TRUE(s.ui.tap(mode));
        s.check(mode);
    }
    for (CompactChoice* tile : {garage.track_select, garage.vehicle_select, garage.rounds_select}) {
        tile->open_picker();
        s.check(tile->caption);
        tile->close_picker();
    }
    ASSERT_TRUE(s.ui.tap("ModeAction"));
    s.step();
    s.check("countdown");
    ASSERT_TRUE(s.step_until([&] { return s.scene->round().match_info().phase == MatchPhase::Racing && s.scene->round().countdown() <= 0.0; }, 600));
    s.step(90);
    s.check("racing");
    s.ui.key(Key::Escape);
    s.step();
    ASSERT_TRUE(s.ui.is_visible("PausePanel"));
    s.check("pause");
    ASSERT_TRUE(s.ui.tap("Resume"));
    s.step();
    ASSERT_TRUE(s.step_until([&] { return s.scene->round().match_info().phase == MatchPhase::Finished; }, 200 * 60));
    s.step(30);
    ASSERT_TRUE(s.ui.is_visible("RoundEndAnnouncement"));
    s.check("round-end announcement");
    // The announcement gives way to the results after 3.5 s.
    ASSERT_TRUE(s.step_until([&] { return s.ui.is_visible("RoundResults"); }, 4 * 60));
    s.check("results");
    EXPECT_EQ(s.ui.find_as<Button>("ResultsNext")->displayed_text(), "CONTINUE · ROUND 2 / 3  ›");
    ASSERT_TRUE(s.ui.tap("ResultsMenu"));
    s.step(2);
    s.check("garage after the round");
    garage.navigate("garage");
    garage.garage_page->number->open_picker();
    s.check("number picker");
    EXPECT_GT(s.words.texts_seen, 20u);
}

// Every entry of the vehicle catalogue, locked vehicles included (the walk above meets only the
// cars a new pilot may drive): its name, the whole description the garage gives as the name's
// tooltip, the first sentence it shows, and the rating names.
TEST(ScreensInEnglish, EveryVehicleOfTheCatalogueReadsInEnglish) {
    test_support::EnglishLocale english;
    test_support::EnglishWords words;
    words.install_english();
    for (int v = 0; v < vehicle_catalog::COUNT; ++v) {
        const std::string name(vehicle_catalog::NAMES[static_cast<std::size_t>(v)]);
        const std::string description(vehicle_catalog::DESCRIPTIONS[static_cast<std::size_t>(v)]);
        const std::string first = description.substr(0, description.find('.')) + ".";
        for (const std::string& text : {name, description, first})
            words.check_text(name + ": " + text, translation::translate(text));
    }
    for (std::string_view category : vehicle_catalog::CATEGORIES)
        words.check_text("rating", translation::translate(std::string(category)));
}
