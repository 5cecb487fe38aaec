// The garage page driven as a player would: choices go to the pilot file through the shared
// writer, locked items are only previewed, and a pilot file that cannot be read is never
// replaced. A headless picture of the page is saved under the build folder.
#include "game/garage/garage_page.hpp"

#include <gtest/gtest.h>

#include "engine/core/clock.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/core/settings_writer.hpp"
#include "game/garage/car_preview.hpp"
#include "game/garage/portrait_cache.hpp"
#include "game/garage/vehicle_stats.hpp"
#include "game/garage/vehicle_art.hpp"
#include "game/localization/english_translation.hpp"
#include "game/progression/profiles.hpp"
#include "game/style/ui_style.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    // Binary mode keeps the bytes as they are, so two reads compare exactly. A file that cannot be
    // opened gives an empty string, not an error.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A pilot, its selection and the garage page over a temporary folder, built afresh by each test
// that declares one. Members are destroyed in reverse order, so the folder outlasts the tree and
// the page in it. The page's store action captures `this`, so a Garage must stay where it was
// built.
struct Garage {
    test_support::TempDir dir;
    std::string pilot;
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    std::unique_ptr<GarageSelection> selection;
    // Owned by the tree; valid as long as the tree keeps it.
    GaragePage* page = nullptr;
    // What the page passed to its store action, in order, so a test can check both the value and
    // the number of calls.
    std::vector<std::string> stores;

    // `height`: the page area's height the page lays itself out for (its own size when empty);
    // `pictures`: the tree's frames make pictures (the test draws them).
    explicit Garage(std::function<float()> height = {}, bool pictures = false) {
        tree.set_draws_pictures(pictures);
        // The order matters: old profile state goes first, then the pilot is created and selected,
        // and only then can a selection be loaded for its id.
        profiles::reset_state();
        profiles::prepare_installation();
        pilot = profiles::create("Testeur");
        profiles::select(pilot);
        selection = std::make_unique<GarageSelection>(pilot);
        selection->load();
        auto* root = tree.root()->emplace_child<Control>("MenuRoot");
        root->set_anchors_preset(LayoutPreset::FullRect);
        root->emplace_child<ColorRect>("Paper", ui_style::PAPER)->set_anchors_preset(LayoutPreset::FullRect);
        // The fields are filled by position, so one inserted in Actions before `height` would
        // shift these values. Only the store action and `height` are passed in; the other
        // functions stay empty.
        page = root->add(std::make_unique<GaragePage>(
            *selection, GaragePage::Actions{[this](const std::string& d) { stores.push_back(d); }, {}, {}, false, height, {}, {}, {}, {}}));
        page->set_anchors_preset(LayoutPreset::FullRect);
        // One frame lays the page out, so the first tap of a test finds its controls in place.
        ui.frame();
    }
    fs::path file() const { return dir / profiles::profile_path(pilot); }
    // Read from the disk at each call, so the checks see what was saved and not what the selection
    // holds in memory.
    ConfigFile config() const {
        ConfigFile c;
        c.load(file());
        return c;
    }
    bool tap(const std::string& name) {
        const bool ok = ui.tap(name);
        ui.frame();  // card presses are handled after the event
        return ok;
    }
};

TEST(GaragePage, DressingTheCarSavesEachChoiceAndShowsTheSummary) {
    Garage g;
    ASSERT_TRUE(g.tap("VehicleCard1"));
    ASSERT_TRUE(g.tap("Tab_livery"));
    ASSERT_TRUE(g.tap("Theme_material"));
    ASSERT_TRUE(g.tap("Card_livery01_magma"));
    ASSERT_TRUE(g.tap("Tab_sticker"));
    ASSERT_TRUE(g.tap("Theme_animals"));
    ASSERT_TRUE(g.tap("Card_grip_gecko"));
    // Choosing a sticker also makes the sticker the marking shown; the number tab below then takes
    // its place.
    EXPECT_EQ(g.selection->current().marking, "sticker");
    ASSERT_TRUE(g.tap("Tab_number"));
    ASSERT_TRUE(g.tap("NumberShown"));

    const ConfigFile c = g.config();
    // The suffix is the vehicle's id: the choices for vehicle 1 go under livery_1, sticker_1 and
    // so on. The sticker stays stored there although the number is now the marking.
    EXPECT_EQ(c.get_value("vehicle_cosmetics", "livery_1"), "livery01_magma");
    EXPECT_EQ(c.get_value("vehicle_cosmetics", "sticker_1"), "grip_gecko");
    EXPECT_EQ(c.get_value("vehicle_cosmetics", "marking_1"), "number");
    // Number 1 and the orange paint were never chosen here: they are the values vehicle 1 starts
    // with.
    EXPECT_EQ(c.get_value("vehicle_cosmetics", "number_1"), 1);
    EXPECT_EQ(c.get_value("vehicle_cosmetics", "paint_1"), "orange");
    EXPECT_EQ(c.get_value("driver", "vehicle"), 1);
    EXPECT_EQ(c.get_value("driver", "livery"), "livery01_magma");
    EXPECT_EQ(c.get_value("driver", "sticker"), "none") << "the driver section holds the sticker shown";
    EXPECT_EQ(c.get_value("driver", "marking"), "number");
    EXPECT_EQ(c.get_value("driver", "name"), "Testeur");
    EXPECT_EQ(g.ui.text_of("Summary"), "Magma · N° 01");
    EXPECT_EQ(g.ui.text_of("Status"), GaragePage::SAVED);
    EXPECT_EQ(g.page->preview()->shown().livery, "livery01_magma");
    EXPECT_EQ(g.page->preview()->shown().vehicle, 1);

    // The rating rows follow the vehicle shown.
    EXPECT_EQ(g.ui.text_of("RatingLabel3"), "Poussée");
    EXPECT_EQ(g.ui.text_of("RatingValue3"), "8/10");
    EXPECT_EQ(g.ui.text_of("RatingValue9"), "145 PV");
    EXPECT_EQ(g.ui.text_of("RatingValue10"), "×1.60");

    // Each vehicle keeps its own cosmetics.
    ASSERT_TRUE(g.tap("VehicleCard0"));
    EXPECT_EQ(g.selection->current().livery, "plain");
    ASSERT_TRUE(g.tap("VehicleCard1"));
    EXPECT_EQ(g.selection->current().livery, "livery01_magma");
}

TEST(GaragePage, ALockedCardIsPreviewedAndChangesNoFile) {
    Garage g;
    ASSERT_TRUE(g.tap("Tab_motif"));
    ASSERT_TRUE(g.tap("Tab_motif"));
    // Read after the tabs are open, so only the tap on the locked card can make a difference.
    // Comparing the whole file also catches a change in a key no check names.
    const std::string before = read_file(g.file());
    // The season is off: the racing stripes are a locked season reward.
    ASSERT_TRUE(g.tap("Card_stripes"));
    EXPECT_EQ(read_file(g.file()), before);
    EXPECT_EQ(g.page->preview_id(), "stripes");
    EXPECT_EQ(g.ui.text_of("Status"), "Aperçu · Verrouillé");
    // Two states are told apart here: preview()->shown() is what the car wears on screen,
    // current() is what the pilot has equipped.
    EXPECT_EQ(g.page->preview()->shown().livery, "stripes") << "the car shows the look";
    EXPECT_EQ(g.selection->current().livery, "plain") << "nothing is equipped";
    EXPECT_TRUE(g.ui.is_visible("ClosePreview"));
    ASSERT_TRUE(g.tap("StoreButton"));
    // The whole list is compared, so one tap must ask for the store exactly once.
    EXPECT_EQ(g.stores, std::vector<std::string>{"track"});
    ASSERT_TRUE(g.tap("ClosePreview"));
    EXPECT_EQ(g.page->preview_id(), "");
    EXPECT_EQ(g.page->preview()->shown().livery, "plain");
}

TEST(GaragePage, WithoutATranslatorOfItsOwnThePageSpeaksTheProgramsLanguage) {
    Garage g;  // built in French, given no translate function
    ASSERT_TRUE(g.tap("Tab_motif"));
    ASSERT_TRUE(g.tap("Card_stripes"));
    EXPECT_EQ(g.ui.text_of("Status"), "Aperçu · Verrouillé");
    auto english = std::make_shared<EnglishTranslation>();
    translation::add(english);
    translation::set_locale("en");
    // The refresh has to keep the locked preview open while it rewrites the texts: the status
    // checked below still speaks of it.
    g.page->refresh();
    struct Shown {
        const char* control;
        const char* text;
    };
    for (const Shown& c : {Shown{"Status", "Preview · Locked"}, Shown{"ColiseumHeading", "COLISEUM"},
                           Shown{"RatingLabel3", "Push"}})
        EXPECT_EQ(g.ui.text_of(c.control), c.text) << c.control;
    auto* stripes = g.page->find_child_as<Button>("Card_stripes");
    ASSERT_NE(stripes, nullptr);
    EXPECT_EQ(stripes->tooltip_text, "Stripes · Locked") << "the lock text of the card";
    ASSERT_TRUE(g.tap("Tab_livery"));
    ASSERT_TRUE(g.tap("Theme_solid"));
    g.page->choose("paint", "slot_season1_free_07");
    EXPECT_EQ(g.ui.text_of("Status"), "Locked preview · paint not equipped");
    // The locale and the added translation are shared by the whole program, so both are put back
    // for the tests that follow.
    translation::set_locale("fr");
    translation::remove(english.get());
}

TEST(GaragePage, StatusRulesOfStickersAndPaints) {
    Garage g;
    ASSERT_TRUE(g.tap("Tab_sticker"));
    ASSERT_TRUE(g.tap("Card_none"));
    EXPECT_EQ(g.selection->current().marking, "number") << "Aucun leaves the number shown";
    // Set on the selection directly, with no sticker chosen, so the page has to be refreshed by
    // hand to show the prompt.
    ASSERT_TRUE(g.selection->select_marking("sticker") == Status::Ok);
    g.page->refresh();
    EXPECT_EQ(g.ui.text_of("Status"), "Choisis un sticker");

    ASSERT_TRUE(g.selection->select_marking("number") == Status::Ok);
    ASSERT_TRUE(g.tap("Tab_livery"));
    ASSERT_TRUE(g.tap("Theme_material"));
    // A wrap is equipped first, so that the locked paint has something to hide on the preview and
    // leave alone in the selection.
    ASSERT_TRUE(g.tap("Card_livery01_magma"));
    ASSERT_TRUE(g.tap("Theme_solid"));
    // Far down the list of nineteen paints: chosen as its card's press does.
    g.page->choose("paint", "slot_season1_free_07");
    EXPECT_EQ(g.ui.text_of("Status"), "Aperçu verrouillé · peinture non équipée");
    EXPECT_EQ(g.page->preview()->shown().livery, "plain") << "the paint shows on a plain car";
    EXPECT_EQ(g.selection->current().livery, "livery01_magma") << "the wrap stays equipped";
    ASSERT_TRUE(g.tap("Card_blue"));
    EXPECT_EQ(g.selection->current().paint, "blue");
    EXPECT_EQ(g.selection->current().livery, "plain") << "an owned paint replaces the wrap";
}

TEST(GarageSelection, AnUnreadablePilotFileRefusesEveryChoiceAndIsKept) {
    Garage g;
    // A choice that works, to show that the refusals below come from the damaged file.
    ASSERT_TRUE(g.selection->select_decoration("livery", "livery01_magma") == Status::Ok);
    const fs::path file = g.file();
    {
        // Each stream is a temporary, closed at the end of its own statement, so the text is on
        // disk before it is read back. The backup is damaged too; with a good one the pilot could
        // be recovered and the choices accepted.
        std::ofstream(file, std::ios::trunc) << "[driver\nname = ";
        std::ofstream(fs::path(file.string() + ".bak"), std::ios::trunc) << "{{{";
    }
    const std::string damaged = read_file(file), backup = read_file(file.string() + ".bak");
    const CarSelection before = g.selection->current();
    EXPECT_EQ(g.selection->select_number(42), Status::CantRead);
    EXPECT_EQ(g.selection->select_decoration("sticker", "flame"), Status::Unauthorized) << "locked: not even tried";
    EXPECT_EQ(g.selection->select_marking("none"), Status::CantRead);
    EXPECT_EQ(g.selection->select_vehicle(2), Status::CantRead);
    EXPECT_EQ(read_file(file), damaged);
    EXPECT_EQ(read_file(file.string() + ".bak"), backup);
    // The refused choices must not stay in memory either, or the page would show a number and
    // vehicle that were never saved.
    EXPECT_EQ(g.selection->current().number, before.number);
    EXPECT_EQ(g.selection->current().vehicle, before.vehicle);
    g.page->refresh();
    // The refusals above went to the selection and not through the page, so the page has no failed
    // save to report yet; the tap on NumberHidden goes through it and does.
    EXPECT_EQ(g.ui.text_of("Status"), GaragePage::SAVED);
    ASSERT_TRUE(g.tap("Tab_number"));
    ASSERT_TRUE(g.tap("NumberHidden"));
    EXPECT_EQ(g.ui.text_of("Status"), "Enregistrement impossible. Vérifie l’espace disponible.");
}

TEST(GarageSelection, IdsReadBackFromTheFileAreCleaned) {
    Garage g;
    ASSERT_TRUE(profiles::update_config(profiles::profile_path(g.pilot), [](ConfigFile& f) {
        // Each value is wrong in its own way: an id out of range, a path in place of an id, a
        // number for a text, a text for a number and an unknown paint. The cosmetics use the
        // suffix 0 because vehicle 99 falls back to vehicle 0, whose values are then the current
        // ones.
        f.set_value("driver", "vehicle", 99);
        f.set_value("vehicle_cosmetics", "livery_0", "../../../etc/passwd");
        f.set_value("vehicle_cosmetics", "sticker_0", 12);
        f.set_value("vehicle_cosmetics", "number_0", "abc");
        f.set_value("vehicle_cosmetics", "paint_0", "gold");
        return Status::Ok;
    }) == Status::Ok);
    // Bad values are replaced one by one; they do not make the load fail.
    ASSERT_TRUE(g.selection->load() == Status::Ok);
    const CarSelection& s = g.selection->current();
    EXPECT_EQ(s.vehicle, 0);
    EXPECT_EQ(s.livery, "plain");
    EXPECT_EQ(s.sticker, "none");
    EXPECT_EQ(s.number, 1);
    EXPECT_EQ(s.paint, "pink");
}

class GaragePicture : public test_support::GlTest {
protected:
    GaragePicture() : GlTest(1280, 720) {}
};

TEST_F(GaragePicture, TheGaragePageDrawsWithItsCar) {
    Garage g;
    ASSERT_TRUE(g.tap("VehicleCard1"));
    ASSERT_TRUE(g.tap("Tab_sticker"));
    ASSERT_TRUE(g.tap("Theme_animals"));
    ASSERT_TRUE(g.tap("Card_grip_gecko"));
    // Two frames: the first draws the preview's own world, the second shows it on the page too.
    for (int i = 0; i < 2; ++i) {
        // The layout comes first because the draw lists take their positions from it; the lists
        // must be submitted before draw_frame to be in that frame.
        g.ui.layout();
        for (const auto& layer : g.ui.ui().draw_lists()) renderer->submit_canvas(layer.layer, layer.list);
        renderer->draw_frame(g.tree.root());
    }
    const auto frame = renderer->capture_frame();
    ASSERT_TRUE(frame);
    // The saved picture is for the eye; this count is what shows that the preview's own world was
    // drawn.
    EXPECT_GT(g.page->preview()->viewport()->render_count(), 0u);
    const char* assets = std::getenv("VELKSTRA_ASSETS_DIR");
    const fs::path out = (assets ? fs::path(assets).parent_path() : fs::temp_directory_path()) / "test_pictures";
    fs::create_directories(out);
    EXPECT_TRUE(frame->save_png(out / "garage_page.png"));
}

// Where frames make pictures, the strip's portraits become read-back pictures, drawn on the page
// at a phone's size and a desktop's, in both languages.
TEST_F(GaragePicture, TheStripsPortraitsBecomePicturesOnThePage) {
    struct Case {
        Vector2 size;
        const char* locale;
        const char* file;
    };
    for (const Case& c : {Case{{1280, 720}, "fr", "garage_strip_1280_fr.png"}, Case{{844, 390}, "en", "garage_strip_844_en.png"}}) {
        SCOPED_TRACE(c.file);
        // The store outlives a page, so without this the second case could reuse the pictures of
        // the first and test nothing new.
        PortraitCache::clear_store();
        translation::set_locale(c.locale);
        renderer->resize(int(c.size.x), int(c.size.y));
        Garage g({}, true);
        // The harness starts at 1280 × 720 whatever the case, so the page has to be resized to
        // match the renderer.
        g.ui.resize(c.size);
        ASSERT_TRUE(g.tap("Tab_livery"));
        auto* cache = g.page->find_child_as<PortraitCache>("VehiclePortraits", false);
        ASSERT_NE(cache, nullptr);
        // The portraits can take several frames to be read back. The loop ends as soon as none is
        // in flight and gives up after 12, so a portrait that never arrives fails the check below
        // instead of hanging the test.
        for (int i = 0; i < 12 && cache->in_flight() > 0; ++i) {
            g.tree.iteration(1.0 / 60.0);
            g.ui.layout();
            for (const auto& layer : g.ui.ui().draw_lists()) renderer->submit_canvas(layer.layer, layer.list);
            renderer->draw_frame(g.tree.root());
        }
        EXPECT_EQ(cache->in_flight(), 0u);
        for (Button* card : g.page->vehicle_cards) {
            auto* art = card->find_child_as<VehicleArt>("VehicleArt");
            ASSERT_TRUE(art && art->texture);
            EXPECT_EQ(art->texture->render_target_id, 0u) << card->name() << ": a picture, no live view";
            EXPECT_GT(art->texture->image().width(), 1) << card->name();
        }
        // The loop stops when the last picture has arrived, which may be after the page was drawn;
        // one more frame shows them all.
        g.ui.layout();
        for (const auto& layer : g.ui.ui().draw_lists()) renderer->submit_canvas(layer.layer, layer.list);
        renderer->draw_frame(g.tree.root());
        const auto frame = renderer->capture_frame();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->save_png(test_support::picture_path("test_pictures", c.file)));
    }
    translation::set_locale("fr");
    PortraitCache::clear_store();
}

TEST(GaragePage, VehicleCardsShowPortraitsAndGreyOnlyTheLockedOnes) {
    // Nothing but the base vehicles owned: the others are locked.
    vehicle_trials::StoreAccess nothing_owned;
    nothing_owned.owned = [](const Record&, std::string_view, std::string_view) { return false; };
    // Set before the page is built, since the cards and their locks are made from it.
    vehicle_trials::set_store_access(nothing_owned);
    // Puts the store's rule back when the test ends, also when an ASSERT returns early. It is
    // declared before the Garage, so it runs after the page is gone.
    struct Restore {
        ~Restore() { vehicle_trials::reset_store_access(); }
    } restore;
    Garage g;
    auto* cache = g.page->find_child_as<PortraitCache>("VehiclePortraits", false);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->builds(), static_cast<int>(g.page->vehicle_cards.size())) << "one portrait per vehicle, once";
    g.page->refresh();
    EXPECT_EQ(cache->builds(), static_cast<int>(g.page->vehicle_cards.size())) << "a refresh draws none again";
    for (Button* card : g.page->vehicle_cards) {
        SCOPED_TRACE(card->name());
        auto* art = card->find_child_as<VehicleArt>("VehicleArt");
        ASSERT_NE(art, nullptr);
        EXPECT_NE(art->texture, nullptr);
        EXPECT_EQ(art->greyed, card->disabled());
    }
    // Without a locked card the comparison above would hold with every portrait in colour.
    int greyed = 0;
    for (Button* card : g.page->vehicle_cards) greyed += card->find_child_as<VehicleArt>("VehicleArt")->greyed ? 1 : 0;
    EXPECT_GT(greyed, 0);
    EXPECT_FALSE(g.page->vehicle_cards[0]->find_child_as<VehicleArt>("VehicleArt")->greyed) << "a base vehicle";
}

TEST(GaragePage, TheStripShowsTheCatalogueOrderEachSourceAndLocksTheSeasonRewards) {
    // The store's own rule, with no season running: a new pilot owns the line-up and the packs.
    vehicle_trials::reset_store_access();
    Garage g;
    const Node* strip = g.page->find_child("VehicleStrip");
    ASSERT_NE(strip, nullptr);
    std::vector<int> shown;
    // The strip's children are matched to the cards by address, and vehicle_cards is indexed by
    // vehicle id, so `shown` becomes the ids in the strip's order. Children that are not cards are
    // passed over.
    for (const auto& child : strip->children())
        for (int id = 0; id < vehicle_catalog::COUNT; ++id)
            if (child.get() == g.page->vehicle_cards[static_cast<std::size_t>(id)]) shown.push_back(id);
    EXPECT_EQ(shown, vehicle_catalog::display_order());

    struct Case {
        int id;
        bool available;
        const char* source;
    };
    const Case cases[] = {
        {0, true, ""},   {1, true, ""},  {11, true, ""}, {12, true, ""},
        {8, false, "Pass saison 1"},     {13, false, "Pass saison 1"},
        {10, true, "TITAN — MONSTER SHOW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Button* card = g.page->vehicle_cards[static_cast<std::size_t>(c.id)];
        EXPECT_EQ(!card->disabled(), c.available);
        EXPECT_EQ(card->focus_mode == FocusMode::None, !c.available) << "a locked card takes no focus";
        EXPECT_EQ(card->find_child_as<VehicleArt>("VehicleArt")->greyed, !c.available);
        EXPECT_EQ(card->find_child_as<Control>("LockMark", false)->is_visible(), !c.available) << "padlocked only while locked";
        EXPECT_EQ(card->find_child_as<Label>("VehicleSource")->text(), c.source);
        // The tooltip is the vehicle's description, locked or not; no lock text is added.
        EXPECT_EQ(card->tooltip_text, vehicle_catalog::DESCRIPTIONS[static_cast<std::size_t>(c.id)]);
    }
    // The sources are compared in French, so this relies on the locale being French when the test
    // starts.
    for (Button* card : g.page->vehicle_cards)
        if (!card->find_child_as<Label>("VehicleSource")->text().empty() &&
            card->find_child_as<Label>("VehicleSource")->text() != "Pass saison 1") {
            EXPECT_FALSE(card->disabled()) << card->name() << ": every pilot owns a pack's vehicle";
        }

    // A tap on a locked card changes nothing.
    g.page->vehicle_cards[8]->pressed.emit();
    EXPECT_NE(g.selection->current().vehicle, 8);
}

// The selected card is drawn dark: its name and source must not be drawn in that same ink.
TEST(GaragePage, TheSelectedVehicleCardKeepsItsNameReadable) {
    Garage g;
    g.page->vehicle_cards[2]->pressed.emit();
    ASSERT_EQ(g.selection->current().vehicle, 2);
    // Vehicle 2 is the selected card, 0 an ordinary one: both looks must be readable.
    for (int id : {2, 0}) {
        SCOPED_TRACE(id);
        Button* card = g.page->vehicle_cards[static_cast<std::size_t>(id)];
        const auto* fill = dynamic_cast<const StyleBoxFlat*>(card->style_normal.get());
        ASSERT_NE(fill, nullptr);
        for (const char* label : {"VehicleName", "VehicleSource"}) {
            const Color text = card->find_child_as<Label>(label)->font_color;
            // The differences of the three channels are added, from 0 for the same colour to 3 for
            // black on white; alpha is not counted.
            const float contrast = std::abs(text.r - fill->bg_color.r) + std::abs(text.g - fill->bg_color.g) + std::abs(text.b - fill->bg_color.b);
            EXPECT_GT(contrast, 0.6f) << label;
        }
    }
}

TEST(GaragePage, TheVehicleStripSelectsOnATapAndOnlyScrollsOnADrag) {
    Garage g;
    // Worked out at each call, because a scroll moves the cards: after the drag it gives where the
    // card is now.
    const auto centre = [&](int id) { return g.page->vehicle_cards[id]->global_rect().center(); };
    // A finger that moves less than the dead zone still taps.
    g.ui.press(centre(2));
    g.ui.move(centre(2) + Vector2(6, 0));
    g.ui.release(centre(2) + Vector2(6, 0));
    g.ui.frame();
    EXPECT_EQ(g.selection->current().vehicle, 2);
    // Past it, the gesture scrolls for good, even when the finger comes back to the card.
    g.ui.press(centre(3));
    g.ui.move(centre(3) + Vector2(-30, 0));
    g.ui.move(centre(3));
    g.ui.release(centre(3));
    g.ui.frame();
    EXPECT_EQ(g.selection->current().vehicle, 2) << "a drag selects nothing";
    // A finger held long on a card still picks it: the strip has no time limit on a tap.
    clock::FakeClock clock;
    g.ui.press(centre(1));
    // The fake clock passes 2.5 seconds at once, and the frame lets the strip see the finger still
    // held.
    clock.advance_msec(2500);
    g.ui.frame();
    g.ui.release(centre(1));
    g.ui.frame();
    EXPECT_EQ(g.selection->current().vehicle, 1) << "a slow tap selects";
}

// The cosmetic grid takes a fourth column once its column is 520 wide (never for the three
// patterns), and the characteristics fit the side-damage caption beside its value in either language.
TEST(GaragePage, TheGridWidensWithItsColumnAndTheCharacteristicsFitTheirLongestRow) {
    Garage g;
    auto* grid = g.page->find_child_as<GridContainer>("CosmeticGrid");
    auto* right = g.page->find_child_as<Control>("CustomizationColumn");
    ASSERT_TRUE(grid && right);
    struct Case {
        Vector2 window;
        const char* tab;
        int columns;
    };
    for (const Case& c : {Case{{1280, 720}, "Tab_livery", 4}, Case{{1280, 720}, "Tab_motif", 3},
                          Case{{844, 390}, "Tab_livery", 3}, Case{{844, 390}, "Tab_motif", 3}}) {
        SCOPED_TRACE(std::string(c.tab) + " at " + std::to_string(int(c.window.x)));
        g.ui.resize(c.window);
        g.ui.frame();
        ASSERT_TRUE(g.tap(c.tab));
        g.ui.frame();
        // Checks the fixture, not the page: 1280 must give a column of at least 520 and 844 a
        // narrower one, or the expected column counts would test nothing.
        EXPECT_EQ(right->size().x >= 520.0f, c.window.x == 1280) << "the fixture's widths straddle 520";
        EXPECT_EQ(grid->columns, c.columns);
    }
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english);
        translation::set_locale(english ? "en" : "fr");
        g.page->refresh();
        g.ui.frame();
        auto* caption = g.page->find_child_as<Label>("RatingLabel" + std::to_string(vehicle_stats::SIDE_DAMAGE_ROW));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), english ? "Side damage taken" : "Dégâts latéraux subis");
        // The values are measured over the rows from DRIVING_COUNT to 12, so the caption must fit
        // beside the widest of them and not only beside its own. With a caption of 150, a widest
        // value of 50 and the gap of 2, the panel would need 202.
        float widest = 0;
        for (int i = vehicle_stats::DRIVING_COUNT; i < 13; ++i)
            widest = std::max(widest, g.page->find_child_as<Label>("RatingValue" + std::to_string(i))->get_combined_minimum_size().x);
        const float needed = caption->get_combined_minimum_size().x + widest + 2.0f;
        EXPECT_GE(g.page->find_child_as<Control>("Characteristics")->custom_minimum_size().x, needed);
    }
    translation::set_locale("fr");
}

TEST(GaragePage, AShortAreaTakesTheSmallerLayout) {
    // The page reads this through the lambda, so changing it and refreshing gives the page a new
    // height. It is declared before the Garage because the lambda holds a reference to it.
    float height = 450;
    Garage g([&height] { return height; });
    g.page->refresh();
    g.ui.frame();
    EXPECT_EQ(g.page->layout().kind, GarageLayout::Kind::Short);
    EXPECT_FALSE(g.ui.is_visible("VehicleDescription"));
    EXPECT_FALSE(g.ui.is_visible("RotateHint"));
    EXPECT_EQ(g.page->vehicle_cards[0]->custom_minimum_size().y, 100);
    // The cards of the tab are rebuilt at the new height.
    ASSERT_TRUE(g.tap("Tab_motif"));
    auto* card = g.page->find_child_as<Control>("Card_stripes");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->custom_minimum_size().y, 156);

    height = 720;
    g.page->refresh();
    g.ui.frame();
    EXPECT_EQ(g.page->layout().kind, GarageLayout::Kind::Normal);
    EXPECT_TRUE(g.ui.is_visible("VehicleDescription"));
    EXPECT_TRUE(g.ui.is_visible("RotateHint"));
    EXPECT_EQ(g.page->vehicle_cards[0]->custom_minimum_size().y, 132);
}

}  // namespace
// The pattern cards' pictures stay inside their cards' frames, the framed card's top edge
// included, at a desktop's and a phone's size.
TEST(GaragePage, PatternPicturesStayInsideTheirCards) {
    Garage g;
    for (const Vector2 window : {Vector2(1280, 720), Vector2(844, 390)}) {
        SCOPED_TRACE(window.x);
        g.ui.resize(window);
        g.ui.frame();
        ASSERT_TRUE(g.tap("Tab_motif"));
        g.ui.frame();
        g.ui.frame();
        const Rect2 view = g.page->find_child_as<Control>("CosmeticScroll")->global_rect();
        // Counted so that the loop cannot pass by finding no card.
        int cards = 0;
        for (const auto& child : g.page->find_child_as<Control>("CosmeticGrid")->children()) {
            auto* card = dynamic_cast<Button*>(child.get());
            // Hidden cards and any named RetiredCard are passed over, so that the count and the
            // limits apply to the current cards only.
            if (!card || !card->is_visible() || child->name() == "RetiredCard") continue;
            ++cards;
            const Rect2 face = card->global_rect();
            const Rect2 art = card->find_child_as<Control>("CardArt")->global_rect();
            // Half a pixel is allowed for rounding here; the 2 px below leave the card's frame
            // visible on the top, left and right. The bottom edge is not measured.
            EXPECT_GE(face.position.y, view.position.y - 0.5f) << card->name() << ": the first row starts in view";
            EXPECT_GE(art.position.y, face.position.y + 2.0f) << card->name() << ": the frame's top shows above the picture";
            EXPECT_LE(art.end().x, face.end().x - 2.0f) << card->name();
            EXPECT_GE(art.position.x, face.position.x + 2.0f) << card->name();
        }
        EXPECT_EQ(cards, 3);
    }
}

// On a phone, where the sticker list scrolls, the bar and its arrow stand clear of the last
// column's cards, and no card's caption runs past its card.
TEST(GaragePage, TheListBarStandsClearOfTheCards) {
    Garage g;
    g.ui.resize({844, 390});
    g.ui.frame();
    ASSERT_TRUE(g.tap("Tab_sticker"));
    g.ui.frame();
    g.ui.frame();
    auto* scroll = g.page->find_child_as<ScrollContainer>("CosmeticScroll");
    ASSERT_TRUE(scroll && scroll->bar_visible(1)) << "the fixture's sticker list scrolls at this size";
    // bar_rect and hint_rect are relative to the scroll container, the cards' rectangles to the
    // window, so the container's position is added before they are compared.
    const float bar = scroll->global_rect().position.x + scroll->bar_rect(1).position.x;
    const float hint = scroll->global_rect().position.x + scroll->hint_rect(1, true).position.x;
    int cards = 0;
    for (const auto& child : g.page->find_child_as<Control>("CosmeticGrid")->children()) {
        auto* card = dynamic_cast<Button*>(child.get());
        if (!card || !card->is_visible() || child->name() == "RetiredCard") continue;
        ++cards;
        const Rect2 face = card->global_rect();
        EXPECT_LE(face.end().x + 4.0f, std::min(bar, hint)) << card->name();
        auto* caption = card->find_child_as<Label>("CosmeticName");
        ASSERT_TRUE(caption);
        EXPECT_LE(caption->global_rect().end().x, face.end().x) << card->name();
    }
    EXPECT_GT(cards, 3);
}

}  // namespace velkstra::game
