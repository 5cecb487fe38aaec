// The setup widgets: the tile and its overlay, the choice grid, the number keypad and the paint
// palette, driven through their buttons.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/menu/choice_overlay.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/number_picker.hpp"
#include "game/garage/paint_palette.hpp"
#include "game/menu/touch_choices.hpp"
#include "game/style/ui_style.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The full-screen root plays two parts: it is the parent of the widget under test, and it is
// passed to configure as the control that hosts the overlay. As with any such fixture, the tree
// must be declared before the harness that refers to it.
struct Host {
    test_support::TempDir data;
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    Control* root = nullptr;
    Host() {
        root = tree.root()->emplace_child<Control>("Host");
        root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    }
};

}  // namespace

TEST(CompactChoice, APickEmitsOnceAfterTheTileShowsItAndTheOverlayCloses) {
    Host h;
    auto* tile = h.root->emplace_child<CompactChoice>("Rounds");
    tile->set_position({20, 20});
    tile->configure(*h.root, "Format", {"1 manche", "2 manches", "3 manches"}, 1, "Scores cumulés");
    std::vector<std::pair<int, bool>> seen;  // index, overlay still open
    // The handler records whether the popup is still visible at the moment of the signal. Checking
    // after the tap could not tell whether the overlay closed before or after the announcement.
    tile->item_selected.connect([&](int i) { seen.push_back({i, tile->popup->is_visible()}); });
    tile->select(2);
    EXPECT_TRUE(seen.empty()) << "select never announces";
    EXPECT_EQ(tile->value_label->text(), "3 manches");
    EXPECT_EQ(tile->tooltip_text, "Modifier : Format");
    // With three options the highest index is 2, so 99 lands there instead of being ignored or
    // reading past the list.
    tile->select(99);
    EXPECT_EQ(tile->selected, 2) << "clamped";

    ASSERT_TRUE(h.ui.tap("Rounds"));
    ASSERT_TRUE(tile->popup->is_visible());
    // The check mark belongs to the overlay button alone; the tile's own value label keeps the
    // plain option text.
    EXPECT_EQ(tile->option_buttons[2]->text(), "3 manches  ✓");
    // Option buttons are named after the tile, with "_option_" and the index, so renaming the tile
    // changes the names to tap.
    ASSERT_TRUE(h.ui.tap("Rounds_option_0"));
    ASSERT_EQ(seen.size(), 1u);
    // The pair reads index 0 and popup hidden: the overlay has to close before the signal goes
    // out, so a handler may open another overlay or change page.
    EXPECT_EQ(seen[0], std::make_pair(0, false));
    EXPECT_EQ(tile->value_label->text(), "1 manche");
    // The value already chosen still announces; a press on the shade closes without one.
    ASSERT_TRUE(h.ui.tap("Rounds"));
    ASSERT_TRUE(h.ui.tap("Rounds_option_0"));
    EXPECT_EQ(seen.size(), 2u);
    ASSERT_TRUE(h.ui.tap("Rounds"));
    // This point is near the bottom left corner of the 1280 x 720 screen, outside the option
    // panel, so the shade receives the press.
    h.ui.tap_at({4, 700});
    EXPECT_FALSE(tile->popup->is_visible());
    EXPECT_EQ(seen.size(), 2u);
}

TEST(CompactChoice, DisabledTilesOptionsAndOverrides) {
    Host h;
    auto* tile = h.root->emplace_child<CompactChoice>("Difficulty");
    tile->configure(*h.root, "Difficulté", {"FACILE", "NORMAL", "EXPERT"}, 1);
    int picks = 0, overrides = 0;
    tile->item_selected.connect([&](int) { ++picks; });
    tile->set_disabled(true);
    // Calling open_picker directly bypasses the tile's button, so this checks that the method
    // itself refuses while the tile is disabled.
    tile->open_picker();
    EXPECT_FALSE(tile->popup->is_visible());
    tile->set_disabled(false);
    // An option is disabled through its button, separately from the tile, which can still open its
    // overlay.
    tile->option_buttons[2]->set_disabled(true);
    tile->open_picker();
    // The result of the tap is not asserted, because the point is what follows: no signal, and the
    // selection still on index 1.
    h.ui.tap("Difficulty_option_2");
    EXPECT_EQ(picks, 0) << "a disabled option cannot be picked";
    EXPECT_EQ(tile->selected, 1);
    tile->close_picker();
    // An override replaces the built-in overlay: open_picker calls it once and leaves the popup
    // hidden. The overlay is closed first so the visibility check below is meaningful.
    tile->picker_override = [&] { ++overrides; };
    tile->open_picker();
    EXPECT_EQ(overrides, 1);
    EXPECT_FALSE(tile->popup->is_visible());
    // An empty list shows a dash.
    auto* empty = h.root->emplace_child<CompactChoice>("Empty");
    empty->configure(*h.root, "Rien", {});
    EXPECT_EQ(empty->value_label->text(), "—");
}

TEST(CompactChoice, AVehicleCardNamesWhereItsVehicleComesFrom) {
    struct Case {
        int id;
        const char* source;
    };
    const Case cases[] = {
        {8, "Pass saison 1"}, {13, "Pass saison 1"}, {10, "TITAN — MONSTER SHOW"},
        {0, "Véhicule de départ"}, {1, "Véhicule de départ"}, {11, "Véhicule de départ"}, {12, "Véhicule de départ"},
    };
    for (const Case& c : cases) EXPECT_EQ(VehicleCard::source_label(c.id), c.source) << c.id;
    for (int id : {2, 3, 4, 5, 6, 7, 9})
        EXPECT_NE(VehicleCard::source_label(id), "Pack à venir") << id << ": a pack vehicle carries its pack's name";
    // A car the pilot can pick never reads as a pack still to come.
    for (int id = 0; id < vehicle_catalog::COUNT; ++id) {
        // The loop is bounded by the catalog's COUNT, so a vehicle added later is checked without
        // editing this test, provided it is available to the pilot.
        if (vehicle_trials::available(id)) {
            EXPECT_NE(VehicleCard::source_label(id), "Pack à venir") << id;
        }
    }
}

TEST(CompactChoice, VehicleCardsTakeTheirPaintByIdAndKeepTheSourceInsideTheCard) {
    Host h;
    struct Case {
        int id;
        const char* paint;
    };
    // The expected paints repeat every five ids: 5 takes orange like 0, and 13 takes red like 3,
    // since 13 = 2 x 5 + 3. The look also has to be bare, so markings, livery and sticker are
    // checked for each id.
    for (const Case& c : {Case{0, "orange"}, Case{1, "blue"}, Case{2, "green"}, Case{3, "red"}, Case{4, "yellow"},
                          Case{5, "orange"}, Case{13, "red"}}) {
        const CarSelection look = VehicleCard::portrait_look(c.id);
        EXPECT_EQ(look.vehicle, c.id);
        EXPECT_EQ(look.paint, c.paint) << c.id;
        EXPECT_EQ(look.marking, "none") << c.id;
        EXPECT_EQ(look.livery, "plain") << c.id;
        EXPECT_EQ(look.sticker, "none") << c.id;
    }

    // TITAN's pack name is wider than the 105 px a 225 px card leaves it: its glyphs stop at
    // x 112 + (width - 120).
    auto* card = h.root->emplace_child<VehicleCard>(10);
    // Placing the card at the origin makes screen coordinates equal to card coordinates, which the
    // pixel bounds below depend on.
    card->set_position({0, 0});
    card->set_size({225, 82});
    h.ui.frame();
    float right = 0.0f;
    int glyphs = 0;
    for (const auto& draw : h.ui.ui().draw_lists())
        for (const auto& c : draw.list.commands()) {
            // Untextured commands are flat shapes such as the card's background. They span the
            // card's full width and would spoil the measurement of the text.
            if (!c.texture) continue;
            // The y band from 44 to 60 isolates the source line. The x limit of 400 reaches well
            // past the 225 px card, so text spilling over the edge is still measured instead of
            // being filtered out.
            for (const auto& v : c.vertices)
                if (v.position.y > 44 && v.position.y < 60 && v.position.x >= 112 && v.position.x < 400) {
                    right = std::max(right, v.position.x);
                    ++glyphs;
                }
        }
    // If nothing were drawn, right would stay 0 and the width check would pass for the wrong
    // reason. The counter adds vertices, so it is above zero as soon as one glyph is drawn.
    EXPECT_GT(glyphs, 0) << "the source label is drawn";
    // The limit is 112 + (225 - 120) = 217, with half a pixel allowed for glyph edges.
    EXPECT_LE(right, 112.0f + 105.0f + 0.5f);
}

TEST(CompactChoice, VehicleOverlayColumnsAndDisplayOrder) {
    Host h;
    std::vector<std::string> names;
    for (auto n : vehicle_catalog::NAMES) names.emplace_back(n);
    auto* tile = h.root->emplace_child<CompactChoice>("Vehicle");
    // The last argument selects the kind of choice. "vehicle" builds the options as VehicleCard,
    // which the casts below rely on.
    tile->configure(*h.root, "Véhicule", names, 0, "", "vehicle");
    EXPECT_EQ(tile->popup_grid->columns, 3);
    // On screen PUCE, BÉLIER, TURBO, MANTA come first; option_buttons stays by id.
    const std::vector<int> first = {0, 1, 11, 12};
    // The grid's children are reordered for display while option_buttons keeps the id as its
    // index. Place 2 on screen, for example, holds button 11, so an index picked here still means
    // a vehicle id.
    for (int place = 0; place < 4; ++place) EXPECT_EQ(tile->popup_grid->child(place), tile->option_buttons[first[place]]);
    EXPECT_EQ(dynamic_cast<VehicleCard*>(tile->option_buttons[11])->vehicle_id, 11);
    // Each card shows its own vehicle's portrait, drawn once for the tile.
    for (int id : {0, 11})
        EXPECT_NE(dynamic_cast<VehicleCard*>(tile->option_buttons[id])->portrait, nullptr) << id;
    // Two different vehicles must not share one picture, which a non-null check alone would not
    // reveal.
    EXPECT_NE(dynamic_cast<VehicleCard*>(tile->option_buttons[0])->portrait,
              dynamic_cast<VehicleCard*>(tile->option_buttons[11])->portrait);
    auto* few = h.root->emplace_child<CompactChoice>("FewVehicles");
    few->configure(*h.root, "Véhicule", {"PUCE", "BÉLIER"}, 0, "", "vehicle");
    // Two vehicles use two columns, so a short list does not leave an empty third one. The five
    // plain options below still take three.
    EXPECT_EQ(few->popup_grid->columns, 2);
    auto* plain = h.root->emplace_child<CompactChoice>("Plain");
    plain->configure(*h.root, "Format", {"a", "b", "c", "d", "e"}, 0, "", "format");
    EXPECT_EQ(plain->popup_grid->columns, 3);
}

TEST(TrackPreview, FitsTheRouteClosesTheLapAndLeavesBranchesOpen) {
    // The first path is the lap and the second a branch. Points are in metres with height in y,
    // and the preview is drawn from x and z.
    const std::vector<std::vector<Vector3>> world = {{{0, 0, 0}, {100, 0, 0}, {100, 0, 50}}, {{50, 0, 0}, {50, 0, 25}}};
    // The fit allows 92 / 100 = 0.92 across and 54 / 50 = 1.08 down. The smaller one is used for
    // both axes, so the route keeps its shape and stays inside the frame.
    const auto paths = track_preview::paths(world, Rect2(12, -27, 92, 54));
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_EQ(paths[0].size(), 4u) << "the lap is closed";
    EXPECT_EQ(paths[0].back(), paths[0].front());
    EXPECT_EQ(paths[1].size(), 2u) << "a branch stays open";
    // 100 × 50 m into 92 × 54: one scale (0.92) for both axes, centred in the frame.
    EXPECT_NEAR(paths[0][0].x, 12.0f, 1e-3f);
    // The lap fills the width: 12 + 100 x 0.92 = 104, the frame's right edge.
    EXPECT_NEAR(paths[0][1].x, 104.0f, 1e-3f);
    EXPECT_NEAR(paths[0][2].y - paths[0][1].y, 46.0f, 1e-3f);
    // The lap is 46 px high in a 54 px frame centred on y = 0, so it runs from -23 to 23 and the
    // mean of its extremes is 0.
    EXPECT_NEAR((paths[0][0].y + paths[0][2].y) / 2.0f, 0.0f, 1e-3f);
    EXPECT_TRUE(track_preview::paths({}, Rect2(0, 0, 10, 10)).empty());
    // A single point does not divide by zero.
    EXPECT_EQ(track_preview::paths({{{3, 0, 4}}}, Rect2(0, 0, 10, 10)).front().size(), 2u);
    // The moon base draws its lap and three branches; the forest its loop and its shortcut.
    EXPECT_EQ(track_preview::route_of(3).size(), 4u);
    EXPECT_EQ(track_preview::route_of(5).size(), 2u);
    EXPECT_EQ(track_preview::route_of(0).size(), 1u);
}

TEST(TouchChoices, PressesAnnounceSelectDoesNot) {
    Host h;
    auto* grid = h.root->emplace_child<TouchChoices>("Music");
    grid->configure({"0 %", "25 %", "50 %"}, 3, 52);
    std::vector<int> seen;
    grid->item_selected.connect([&](int i) { seen.push_back(i); });
    // Index 7 is past the three labels and clamps to the last, 2. The signal is already connected
    // at this point, so the empty list proves select is silent.
    grid->select(7);
    EXPECT_EQ(grid->selected, 2);
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(h.ui.tap("Music_1"));
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(grid->selected, 1);
    grid->set_disabled(true);
    // Disabling the grid has to reach its buttons, because they are what receives the touches.
    EXPECT_TRUE(grid->buttons[0]->disabled());
}

TEST(NumberPicker, KeypadRules) {
    struct Case {
        const char* what;
        int start;
        std::vector<std::string> keys;
        std::string display;
        bool can_confirm;
        int confirmed;  // the number after VALIDER, or -1 when it cannot confirm
    };
    // Opening loads the current number, and the first digit replaces it. Erasing edits it instead:
    // "07" becomes "0", and a 5 then gives "05". Two digits fill the entry, so after "42" a 9
    // starts again as "9". Erasing an empty entry is harmless, and a value of zero cannot be
    // confirmed, however it is typed.
    const std::vector<Case> cases = {
        {"opening shows two digits", 7, {}, "07", true, 7},
        {"a digit starts a new entry", 7, {"4", "2"}, "42", true, 42},
        {"a third digit starts over", 7, {"4", "2", "9"}, "9", true, 9},
        {"erase then a digit", 7, {"EFFACER", "5"}, "05", true, 5},
        {"erase to empty", 7, {"EFFACER", "EFFACER", "EFFACER"}, "—", false, -1},
        {"zero is refused", 12, {"0"}, "0", false, -1},
        {"double zero is refused", 12, {"0", "0"}, "00", false, -1},
        {"the number already chosen", 33, {"3", "3"}, "33", true, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for each case keeps a half-typed entry or an open popup from leaking into the
        // next one.
        Host h;
        auto* picker = h.root->emplace_child<NumberPicker>("Number");
        picker->configure(*h.root);
        picker->select(Record(c.start));
        std::vector<int> seen;
        picker->number_selected.connect([&](int v) { seen.push_back(v); });
        ASSERT_TRUE(h.ui.tap("Number"));
        for (const std::string& k : c.keys) ASSERT_TRUE(h.ui.tap("NumberKey_" + k));
        EXPECT_EQ(picker->display->text(), c.display);
        EXPECT_EQ(h.ui.is_disabled("NumberConfirm"), !c.can_confirm);
        // Pressing the key through the method, not by a tap, also reaches the refusal when the
        // confirm button is disabled. The rule therefore has to hold inside press_key, not only in
        // the button's state.
        picker->press_key("VALIDER");
        if (c.confirmed < 0) {
            EXPECT_TRUE(seen.empty());
            // A refused entry leaves the keypad open for correction and the earlier number
            // selected.
            EXPECT_TRUE(picker->popup->is_visible());
            EXPECT_EQ(picker->selected, c.start);
        } else {
            EXPECT_EQ(seen, std::vector<int>{c.confirmed});
            EXPECT_FALSE(picker->popup->is_visible());
            char face[32];
            // The button face pads to two digits, so 7 reads "07", as it does on the keypad's
            // display.
            std::snprintf(face, sizeof face, "N° %02d  ›", c.confirmed);
            EXPECT_EQ(picker->text(), face);
        }
    }
}

TEST(NumberPicker, CancelShadeDisabledAndCompactLayout) {
    Host h;
    auto* picker = h.root->emplace_child<NumberPicker>("Number");
    picker->configure(*h.root);
    picker->select(Record(8));
    int confirms = 0;
    picker->number_selected.connect([&](int) { ++confirms; });
    // Both ways out must drop the typed 5: the number stays 8, the face is unchanged and no signal
    // is sent.
    for (const char* leave : {"cancel", "shade"}) {
        ASSERT_TRUE(h.ui.tap("Number"));
        h.ui.tap("NumberKey_5");
        if (std::string(leave) == "cancel") ASSERT_TRUE(h.ui.tap("NumberKey_ANNULER"));
        else h.ui.tap_at({3, 3});
        EXPECT_FALSE(picker->popup->is_visible()) << leave;
        EXPECT_EQ(picker->selected, 8);
        EXPECT_EQ(picker->text(), "N° 08  ›");
    }
    EXPECT_EQ(confirms, 0);
    picker->set_disabled(true);
    picker->open_picker();
    EXPECT_FALSE(picker->popup->is_visible());
    picker->set_disabled(false);
    // Below 600 px of height the title and the display share the heading row.
    for (const auto& [height, compact] : std::vector<std::pair<float, bool>>{{599, true}, {600, false}, {390, true}, {720, false}}) {
        // One picker goes through all four heights, alternating compact and normal, so it must
        // also undo the compact layout. 599 and 600 sit on either side of the limit, which is
        // strict.
        h.ui.resize({1280, height});
        picker->open_picker();
        h.ui.frame();
        EXPECT_EQ(picker->compact(), compact) << height;
        EXPECT_EQ(picker->condensed_heading->is_visible(), compact) << height;
        // The title label is moved between parents, not duplicated, so going back to a tall screen
        // has to take it out of the condensed heading.
        EXPECT_EQ(picker->title_label->parent() == picker->condensed_heading, compact) << height;
        EXPECT_EQ(picker->keys["1"]->custom_minimum_size().y, compact ? 44.0f : 52.0f) << height;
        // The padding shrinks with the keys, so a key keeps its own height instead of growing
        // around its 24 px digit.
        const float inner = compact ? 4.0f : 10.0f;
        for (Button* b : {picker->keys["1"], picker->keys["EFFACER"], picker->confirm}) {
            if (compact) {
                EXPECT_EQ(b->size().y, 44.0f) << height << " " << b->name();
            }
            // The four states are checked together because a margin left at 10 in one of them
            // would make the padding change as the key is hovered, pressed or disabled.
            for (const StyleBoxRef& st : {b->style_normal, b->style_hover, b->style_pressed, b->style_disabled}) {
                EXPECT_EQ(st->content_margin(Side::Top), inner) << height << " " << b->name();
                EXPECT_EQ(st->content_margin(Side::Bottom), inner) << height << " " << b->name();
            }
        }
        const auto* box = dynamic_cast<PanelContainer*>(picker->popup_panel);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->style->content_margin(Side::Top), inner) << height;
        EXPECT_EQ(box->style->content_margin(Side::Bottom), inner) << height;
        // Closing here makes the next pass go through open_picker again with the new height.
        picker->close_picker();
    }
}

TEST(PaintPalette, BasePaintsPickOthersAskTheStore) {
    Host h;
    auto* palette = h.root->emplace_child<PaintPalette>("Palette");
    // An empty record stands for a pilot with nothing recorded, so ownership below depends on the
    // store's own rules and not on a saved profile.
    palette->access_data = [] { return Record::object(); };
    std::vector<std::string> picked, previews;
    palette->paint_selected.connect([&](std::string p) { picked.push_back(p); });
    palette->preview_requested.connect([&](std::string p) { previews.push_back(p); });
    // A "gold" selection is stored as "pink", so code reading selected back may get a different id
    // from the one it passed. An unknown id falls back to orange, and neither call emits a signal.
    palette->select("gold");
    EXPECT_EQ(palette->selected, "pink");
    EXPECT_EQ(palette->caption->text(), "CARROSSERIE · ROSE FLASHY");
    palette->select("no-such-paint");
    EXPECT_EQ(palette->selected, "orange");
    EXPECT_TRUE(picked.empty());
    ASSERT_TRUE(h.ui.tap("Paint_blue"));
    ASSERT_TRUE(h.ui.tap("Paint_blue"));
    EXPECT_EQ(picked, (std::vector<std::string>{"blue", "blue"})) << "the paint already chosen announces again";
    // The base buttons follow paint order, with orange at 0 and blue at 1. The check mark is the
    // button's text, so moving the selection has to clear the old one.
    EXPECT_EQ(palette->buttons[1]->text(), "✓");
    EXPECT_EQ(palette->buttons[0]->text(), "");
    // The focus ring surrounds the swatch 2 px out instead of covering its selection border.
    for (Button* b : {palette->buttons[0], palette->buttons[1]}) {
        const auto* ring = dynamic_cast<const StyleBoxFlat*>(b->style_focus.get());
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->expand_margin, 2.0f);
        // Growing the 44 px swatch by 2 px on each side gives a 48 px square starting at -2. The
        // corner radius of 24 is half of that, so the ring is a full circle.
        EXPECT_EQ(ring->drawn_rect(Rect2(0, 0, 44, 44)), Rect2(-2, -2, 48, 48));
        EXPECT_EQ(ring->border_width[0], 2.0f);
        EXPECT_EQ(ring->corner_radius[0], 24.0f);
        EXPECT_EQ(ring->border_color, ui_style::ORANGE);
    }
    // Every pack is owned in this build; the season's items are not while the season is off.
    ASSERT_TRUE(h.ui.tap("Paint_slot_season1_free_07"));
    // An unowned paint goes out on the preview signal instead of the selection signal, leaving it
    // to the listener to show it or offer it.
    EXPECT_EQ(previews, std::vector<std::string>{"slot_season1_free_07"});
    EXPECT_EQ(palette->selected, "blue") << "an unowned paint is only previewed";
    EXPECT_EQ(palette->caption->text(), "CARROSSERIE · BLEU");
    // A non-base paint selected by its owner removes every base check.
    palette->select("starter_navy");
    for (Button* b : palette->buttons) EXPECT_EQ(b->text(), "");
    EXPECT_EQ(palette->caption->text(), "CARROSSERIE · BLEU NUIT");
}
