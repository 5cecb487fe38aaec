// The garage page and the badge browser as the menu hosts them: the garage's saves reach the
// pilot file and the menu's own selections alike, the file stays the one truth across visits,
// the page's store and course buttons use the menu's paths, and the badge browser keeps its
// owner (and so its filter) from one visit to the next.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/badges/badge_browser.hpp"
#include "game/core/settings_writer.hpp"
#include "game/garage/car_preview.hpp"
#include "game/garage/garage_page.hpp"
#include "game/garage/garage_selection.hpp"
#include "game/menu/badge_menu_page.hpp"
#include "game/menu/choice_overlay.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/garage_menu_page.hpp"
#include "game/menu/number_picker.hpp"
#include "game/menu/pilots_page.hpp"
#include "game/menu/store_page.hpp"
#include "menu_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

ConfigFile stored(const std::string& name) { return profiles::load_config(name).config; }

struct GarageVisit : test_support::MenuFixture {
    GarageMenu& g = *garage;
    GarageVisit() {
        g.navigate("garage");
        ui.frame();
    }
    // Card presses are handled after the event.
    bool tap(const std::string& name) {
        const bool ok = ui.tap(name);
        ui.frame();
        return ok;
    }
};

}  // namespace

TEST(MenuGaragePage, SavesReachTheFileAndTheMenuAlike) {
    GarageVisit s;
    ASSERT_TRUE(s.tap("VehicleCard1"));
    ASSERT_TRUE(s.tap("Tab_livery"));
    ASSERT_TRUE(s.tap("Card_blue"));
    // The page's number button opens the menu's keypad.
    ASSERT_TRUE(s.tap("Tab_number"));
    ASSERT_TRUE(s.tap("NumberPicker"));
    ASSERT_TRUE(s.g.garage_page->number->popup->is_visible());
    for (const char* key : {"4", "2", "VALIDER"}) s.g.garage_page->number->press_key(key);
    s.ui.frame();
    EXPECT_FALSE(s.g.garage_page->number->popup->is_visible());

    const ConfigFile file = stored(s.pilot_file());
    EXPECT_EQ(file.get_value("driver", "vehicle"), 1);
    EXPECT_EQ(file.get_value("vehicle_cosmetics", "paint_1"), "blue");
    EXPECT_EQ(file.get_value("vehicle_cosmetics", "number_1"), 42);
    EXPECT_EQ(s.g.selected_vehicle, 1);
    EXPECT_EQ(s.g.selected_paint, "blue");
    EXPECT_EQ(s.g.selected_number, 42);
    EXPECT_EQ(s.g.vehicle_select->selected, 1) << "the mode tiles follow";
    EXPECT_EQ(s.g.profile()["number"], 42);
    EXPECT_EQ(s.host.profile["paint"], "blue") << "the main scene's profile follows";
    EXPECT_EQ(s.ui.text_of("NameBadge").rfind("42 /", 0), 0u) << s.ui.text_of("NameBadge");
    EXPECT_EQ(s.g.garage_page->view->status()->text(), GaragePage::SAVED);
}

TEST(MenuGaragePage, ThePilotFileIsTheOneTruthAcrossVisits) {
    GarageVisit s;
    // Written behind the page's back while it shows: leaving the page reads it.
    profiles::update_config(s.pilot_file(), [](ConfigFile& f) {
        f.set_value("vehicle_cosmetics", "paint_0", "green");
        f.set_value("vehicle_cosmetics", "number_0", 17);
        return Status::Ok;
    });
    s.g.navigate("home");
    EXPECT_EQ(s.g.selected_paint, "green");
    EXPECT_EQ(s.g.selected_number, 17);
    EXPECT_EQ(s.g.profile()["paint"], "green");
    // A choice made elsewhere in the menu shows on the next visit.
    s.g.select_vehicle(2);
    s.g.select_paint("red");
    s.g.navigate("garage");
    s.ui.frame();
    EXPECT_EQ(s.g.garage_page->view->preview()->shown().vehicle, 2);
    EXPECT_EQ(s.g.garage_page->view->preview()->shown().paint, "red");
    EXPECT_EQ(s.ui.text_of("Summary").rfind("Rouge", 0), 0u) << s.ui.text_of("Summary");
}

TEST(MenuGaragePage, AnUnreadablePilotFileRefusesThePageAndKeepsTheMenu) {
    GarageVisit s;
    const std::string file = s.pilot_file();
    std::ofstream(files::user_data_dir() / file, std::ios::binary) << "[driver\nname=\"broken";
    std::ofstream(files::user_data_dir() / (file + ".bak"), std::ios::binary) << "\x01 not a config";
    s.g.navigate("home");
    s.g.navigate("garage");
    s.ui.frame();
    ASSERT_TRUE(s.tap("VehicleCard1"));  // second in the strip, in view
    EXPECT_EQ(s.g.selected_vehicle, 0) << "a refused save changes nothing in the menu";
    EXPECT_EQ(s.g.garage_page->view->status()->text(), "Enregistrement impossible. Vérifie l’espace disponible.");
}

TEST(MenuGaragePage, StoreAndCourseButtonsUseTheMenuPaths) {
    struct Case {
        const char* what;
        std::function<void(GarageMenu&)> arrange;
        std::string after_course;
    };
    const std::vector<Case> cases = {
        {"from home, King", [](GarageMenu& g) { g.navigate("garage"); }, "home"},
        {"from the modes, Coliseum",
         [](GarageMenu& g) {
             g.navigate("modes");
             g.selected_game_mode = "coliseum";
             g.navigate("garage");
         },
         "modes"},
        {"from the local lobby", [](GarageMenu& g) { g.navigate("local-create"), g.navigate("garage"); }, "local-create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::MenuFixture s;
        c.arrange(*s.garage);
        s.ui.frame();
        ASSERT_TRUE(s.ui.tap("StoreButton"));
        EXPECT_EQ(s.garage->page, "store");
        EXPECT_EQ(s.garage->store_page->section, "packs");
        EXPECT_TRUE(s.garage->go_back());
        EXPECT_EQ(s.garage->page, "garage");
        s.ui.frame();
        ASSERT_TRUE(s.ui.tap("CourseButton"));
        EXPECT_EQ(s.garage->page, c.after_course);
    }
}

TEST(MenuBadgesPage, TheBrowserKeepsItsOwnerAcrossVisits) {
    test_support::MenuFixture s;
    GarageMenu& g = *s.garage;
    BadgeMenuPage* page = g.progression_pages->badges;
    ASSERT_NE(page, nullptr);
    g.navigate("achievements");
    s.ui.frame();
    EXPECT_TRUE(page->browser->is_visible_in_tree());
    EXPECT_FALSE(s.ui.text_of("BadgeCount").empty());
    ASSERT_TRUE(s.ui.tap("Chip_state_in_progress"));
    s.ui.frame();
    EXPECT_EQ(page->owner.filter, "En cours");
    g.navigate("home");
    g.navigate("achievements");
    s.ui.frame();
    EXPECT_EQ(page->browser->filters.state, "in_progress") << "the filter comes back from the owner";
    // The owner asks the menu whether the pilot's identity may change.
    EXPECT_FALSE(page->owner.blocked());
    g.open(Record::object(), true);
    EXPECT_TRUE(page->owner.blocked());
}
