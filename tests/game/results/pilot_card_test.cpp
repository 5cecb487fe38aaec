// The pilot card's views: the facts line, the badge a pilot really wears, the avatar fallback,
// the identity row's fixed word column, and the detail popup's ways to close.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/progression/achievements.hpp"
#include "game/results/pilot_art.hpp"
#include "game/results/pilot_card.hpp"
#include "engine/render/sub_viewport.hpp"
#include "game/fugitif_view/truck_preview.hpp"
#include "game/garage/portrait_cache.hpp"
#include "game/scene/result_pictures.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {
// Returns the first catalogue id that clean_badge accepts, so the tests do not depend on a
// particular badge. An empty result means that none qualifies, and the caller must check for it.
std::string known_badge() {
    for (const Record& d : achievements::catalog()) {
        const std::string id = records::get_text(d, "id");
        if (!pilot_art::clean_badge(Record(id)).empty()) return id;
    }
    return "";
}
}  // namespace

TEST(PilotCard, FactsLine) {
    struct Case {
        Record pilot;
        const char* fr;
        const char* en;
    };
    // A bot shows only its word, whatever its level and number. For a person, each part appears
    // only if it is a positive number: level 0, the text "9" and number -4 all drop out. Numbers
    // are padded to two digits, so 5 gives #05, and the separator appears only between two parts.
    const Case cases[] = {
        {{{"bot", true}, {"level", 7}, {"number", 3}}, "IA", "AI"},
        {{{"level", 0}}, "", ""},
        {{{"level", 12}, {"number", 5}}, "Niv. 12 · #05", "Lv. 12 · #05"},
        {{{"number", 42}}, "#42", "#42"},
        {{{"level", "9"}, {"number", -4}}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pilot_card::metadata(c.pilot), c.fr) << c.pilot.dump();
        translation::set_locale("en");
        EXPECT_EQ(pilot_card::metadata(c.pilot), c.en) << c.pilot.dump();
        // Put back by hand before the next case. The checks above do not leave the loop when they
        // fail, so this line is still reached.
        translation::set_locale("fr");
    }
}

TEST(PilotCard, OnlyAKnownCataloguedBadgeOfAPersonShows) {
    result_pictures::install();
    const std::string id = known_badge();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(records::get_text(pilot_card::badge_data({{"badge", id}}), "id"), id);
    // One record for each reason to refuse: a valid badge on a bot, an id that is not in the
    // catalogue, a value that is not text, an overlong id, and no badge at all.
    for (const Record& pilot : {Record{{"badge", id}, {"bot", true}}, Record{{"badge", "unknown_9"}}, Record{{"badge", 12}},
                                Record{{"badge", std::string(40, 'a')}}, Record::object()}) {
        EXPECT_TRUE(pilot_card::badge_data(pilot).empty()) << pilot.dump();
        // A refused badge still gives a control, only hidden, so callers can add it to a row
        // without testing for null.
        EXPECT_FALSE(pilot_card::badge_icon(pilot)->is_visible()) << pilot.dump();
        std::unique_ptr<HBoxContainer> row = pilot_card::score_row(pilot);
        EXPECT_FALSE(row->find_control("PilotBadge")->is_visible());
        // Built outside any tree, which is enough here because the popup's content can be searched
        // straight after construction. Unlike the score row, it leaves the badge line out entirely
        // instead of hiding it.
        pilot_card::PilotDetail popup(pilot);
        EXPECT_FALSE(popup.find_child("PilotDetailBadge")) << "no badge line in the popup";
    }
    std::unique_ptr<TextureRect> icon = pilot_card::badge_icon({{"badge", id}}, 22);
    EXPECT_TRUE(icon->is_visible());
    // A search limited to position 0 acts as a starts-with test, which leaves the badge's own
    // title free to change.
    EXPECT_EQ(icon->tooltip_text.rfind("Badge équipé : ", 0), 0u);
    pilot_card::PilotDetail popup(Record{{"badge", id}});
    EXPECT_TRUE(popup.find_child("PilotDetailBadge"));
}

TEST(PilotCard, TheIdentityRowKeepsItsNameThenFactsAndShowsTheHelmetByDefault) {
    result_pictures::install();
    // The name is made of format directives: it must come through untouched, as any text a player
    // may have typed.
    std::unique_ptr<HBoxContainer> row = pilot_card::row(Record{{"name", "%s%n"}, {"level", 3}}, 24, true);
    auto* name = dynamic_cast<Label*>(pilot_card::row_name(*row));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "%s%n");
    // With automatic translation on, a pilot whose name matched a translation key would be shown
    // under another word.
    EXPECT_FALSE(name->auto_translate);
    ASSERT_TRUE(pilot_card::row_meta(*row));
    EXPECT_EQ(pilot_card::row_meta(*row)->text(), "Niv. 3");
    EXPECT_EQ(pilot_art::clean_avatar(Record::object()), "helmet");
    // An unknown avatar gets the same answer as a missing one, so the picture lookup below has a
    // name it can draw.
    EXPECT_EQ(pilot_art::clean_avatar(Record{{"avatar", "no-such-avatar"}}), "helmet");
    auto* avatar = row->find_control_as<TextureRect>("PilotAvatar");
    ASSERT_TRUE(avatar);
    EXPECT_TRUE(avatar->texture) << "the helmet picture";
    EXPECT_EQ(pilot_card::name_of(Record::object()), "Pilote");
    std::unique_ptr<HBoxContainer> interactive = pilot_card::row(Record{{"name", "Rita"}}, 30, false, true);
    // The last argument turns the name from a label into a button. Code that uses row_name must
    // therefore cast to the kind it asked for.
    EXPECT_TRUE(dynamic_cast<Button*>(pilot_card::row_name(*interactive)));
}

TEST(PilotCard, TheDetailPopupClosesOnItsButtonOnBackAndWithItsSource) {
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    auto* source = tree.root()->emplace_child<Button>("Source");
    // Counts by type among the root's direct children, which is where popups are attached.
    // Counting, instead of looking for one, would also reveal a second popup left behind.
    auto popup_count = [&] {
        int n = 0;
        for (const auto& c : tree.root()->children()) n += dynamic_cast<pilot_card::PilotDetail*>(c.get()) != nullptr;
        return n;
    };
    // The popup is opened again from the same source before each way of closing it, so every step
    // also shows that the previous close left nothing in the way.
    pilot_card::detail(*source, Record{{"name", "Rita"}});
    ui.frame();
    EXPECT_EQ(popup_count(), 1);
    ASSERT_TRUE(ui.tap("PilotDetailClose"));
    ui.frame();
    EXPECT_EQ(popup_count(), 0);

    pilot_card::detail(*source, Record{{"name", "Rita"}});
    ui.frame();
    ui.input().notify_back_request();
    ui.frame();
    EXPECT_EQ(popup_count(), 0) << "the back request closes it";

    pilot_card::detail(*source, Record{{"name", "Rita"}});
    ui.frame();
    InputEvent escape = InputEvent::key_event(Key::Escape, true);
    ui.input().dispatch(escape);
    // The popup must mark the key as handled, so that the same Escape does not also act on the
    // screen beneath.
    EXPECT_TRUE(escape.handled);
    ui.frame();
    EXPECT_EQ(popup_count(), 0);

    pilot_card::detail(*source, Record{{"name", "Rita"}});
    ui.frame();
    // Nothing closes the popup directly here. It has to notice that its source is gone, and the
    // second frame leaves time for its own removal.
    source->queue_free();
    ui.frame();
    ui.frame();
    EXPECT_EQ(popup_count(), 0) << "closing the screen that opened it closes it";
}

// A result row asks the one portrait cache for the pilot's whole look: a Fugitif row for the
// truck, a car row for the car, and a record that carries only a colour keeps that colour.
TEST(PilotCard, APortraitAsksForThePilotsWholeLookAsATruckOrACar) {
    result_pictures::install();
    SceneTree tree;
    const Record pilot{{"name", "Léa"}, {"paint", "blue"}, {"livery", "checks"}, {"marking", "number"}, {"number", 7}};
    // Has a colour but no paint, livery or marking, so those three must come from defaults.
    const Record coloured{{"name", "Bot"}, {"vehicle", 4}, {"number", 3}, {"paint_color", "#1A2B3CFF"}};
    // The first two portraits differ only in the last argument, which chooses between truck and
    // car for the same pilot.
    auto* truck = dynamic_cast<TextureRect*>(tree.root()->add(pilot_art::portrait(pilot, {120, 72}, true)));
    auto* car = dynamic_cast<TextureRect*>(tree.root()->add(pilot_art::portrait(pilot, {120, 72}, false)));
    auto* bot = dynamic_cast<TextureRect*>(tree.root()->add(pilot_art::portrait(coloured, {120, 72}, false)));
    ASSERT_TRUE(truck && car && bot);
    auto* cache = dynamic_cast<PortraitCache*>(tree.root()->find_child("PilotPortraits", false));
    ASSERT_NE(cache, nullptr);
    const int asked = cache->builds();
    // Three different requests make three builds: the kind of vehicle counts in the cache's key,
    // otherwise the truck and the car would share one picture.
    EXPECT_EQ(asked, 3);
    // What the record lacks is filled in: vehicle 0, "none" and an empty last field. The look must
    // match in full, or the cache would start a new render and return another texture.
    const CarSelection look{0, "blue", 7, "checks", "none", "number", ""};
    PortraitKind as_truck;
    as_truck.truck = true;
    // Asking again for the same look and size answers the texture of the render in flight.
    EXPECT_EQ(cache->portrait(look, 240, 144, as_truck), truck->texture);
    EXPECT_EQ(cache->portrait(look, 240, 144), car->texture);
    // Vehicle 4 and number 3 come from the record, while "orange", "plain" and "number" are the
    // defaults. The record's own colour is added to the look and does not replace the paint name.
    CarSelection bot_look{4, "orange", 3, "plain", "none", "number", ""};
    bot_look.paint_color = "#1A2B3CFF";
    EXPECT_EQ(cache->portrait(bot_look, 240, 144), bot->texture) << "drawn in its own colour, not orange";
    // Still three, which proves that the lookups above were answered from the cache.
    EXPECT_EQ(cache->builds(), asked);
}
