// The local room page: what blocks its action per tab and vehicle, choices that stay in memory
// (never in the pilot file), and the room options it hands to the lobby.
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/local_room_page.hpp"
#include "game/menu/touch_choices.hpp"
#include "menu_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {
LocalRoomPage& local(test_support::MenuFixture& s) {
    auto* page = dynamic_cast<LocalRoomPage*>(s.garage->local_page);
    EXPECT_NE(page, nullptr);
    return *page;
}
}  // namespace

TEST(LocalRoomPage, ActionPerTabVehicleAndResumableMatch) {
    test_support::MenuFixture s;
    LocalRoomPage& page = local(s);
    GarageMenu& g = *s.garage;
    g.navigate("local-create");
    struct Case {
        const char* tab;
        int vehicle;
        bool disabled;
        const char* note;
    };
    const Case cases[] = {
        {"ramp", 1, false, "Prépare ton salon, puis invite tes amis sur le même Wi-Fi."},
        {"ramp", vehicle_catalog::TITAN, true, "Titan indisponible dans King : choisis une autre voiture ou joue à Coliséeum."},
        {"coliseum", vehicle_catalog::TITAN, false, "Prépare ton salon, puis invite tes amis sur le même Wi-Fi."},
        {"fugitive", vehicle_catalog::TITAN, false, "Prépare ton salon, puis invite tes amis sur le même Wi-Fi."},
    };
    for (const Case& c : cases) {
        g.select_vehicle(c.vehicle);
        page.choose(c.tab);
        EXPECT_EQ(page.action->disabled(), c.disabled) << c.tab << " " << c.vehicle;
        EXPECT_EQ(page.note->text(), c.note) << c.tab << " " << c.vehicle;
        EXPECT_EQ(page.action->text(), "CRÉER CE SALON  ›");
        EXPECT_EQ(g.selected_vehicle, c.vehicle) << "switching tabs never changes the vehicle";
    }
    page.play();
    ASSERT_EQ(s.multiplayer, std::vector<std::string>{"local:create"});
    g.can_resume = true;
    page.refresh();
    EXPECT_TRUE(page.action->disabled()) << "a resumable solo match blocks the room";
    page.play();
    EXPECT_EQ(s.multiplayer.size(), 1u);
}

TEST(LocalRoomPage, ChoicesStayInMemoryAndMakeTheRoomOptions) {
    test_support::MenuFixture s;
    LocalRoomPage& page = local(s);
    GarageMenu& g = *s.garage;
    g.navigate("local-create");
    const std::string before = files::read_file(s.pilot_file()).bytes;
    page.choose("coliseum");
    page.set_count(15);
    page.set_count(25);  // a solo count, not a room's
    page.set_surface("dune");
    page.set_rounds(3);
    page.set_difficulty(2);
    page.choose("fugitive");
    page.set_solo_choices(Record{{"bots", 6}, {"track", 4}, {"rounds", 2}});
    page.choose("coliseum");
    EXPECT_EQ(page.count, 15);
    EXPECT_EQ(files::read_file(s.pilot_file()).bytes, before) << "the page writes no file";

    // Coliseum: the page's choices, at least two seats whatever the King tile says.
    g.participants_select->select(0);
    Record o = page.room_options();
    EXPECT_EQ(o["mode"], "coliseum");
    EXPECT_EQ(o["count"], 15);
    EXPECT_EQ(o["track"], "dune");
    EXPECT_EQ(o["rounds"], 3);
    EXPECT_EQ(o["difficulty"], 2);
    EXPECT_EQ(o["participants"], 2);
    g.participants_select->select(5);
    EXPECT_EQ(page.room_options()["participants"], 6);
    // Fugitif: its own settings, two seats.
    page.choose("fugitive");
    o = page.room_options();
    EXPECT_EQ(o["mode"], "fugitif");
    EXPECT_EQ(o["bots"], 6);
    EXPECT_EQ(o["track"], 4);
    EXPECT_EQ(o["rounds"], 2);
    EXPECT_EQ(o["participants"], 2);
    // King: one round when the format is a single round, whatever the saved wins.
    page.choose("ramp");
    g.format_select->select(0);
    o = page.room_options();
    EXPECT_EQ(o["mode"], "king");
    EXPECT_EQ(o["rounds"], 1);
    EXPECT_FALSE(o.contains("count"));
}
