// The store's packs: the starter pack's detail in both languages, the way back from a detail, the
// filters and selections that move the preview, and the carousel's arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/core/translation.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/garage/car_preview.hpp"
#include "game/localization/english_translation.hpp"
#include "game/menu/menu_fixture.hpp"
#include "game/menu/pack_presentation.hpp"
#include "game/menu/store_page.hpp"

namespace velkstra::test_support {
namespace {

using namespace velkstra::game;

void settle(MenuFixture& f) {
    for (int i = 0; i < 3; ++i) f.ui.frame();
}

std::vector<Button*> tiles(MenuFixture& f) {
    std::vector<Button*> out;
    auto* grid = f.ui.find_as<GridContainer>("PackItems");
    if (!grid) return out;
    for (const auto& c : grid->children())
        if (auto* b = dynamic_cast<Button*>(c.get())) out.push_back(b);
    return out;
}

struct Texts {
    const char* locale;
    const char* summary;
    const char* filters[4];
    const char* owned;
    const char* acquired;
    const char* note;
};

TEST(StorePacks, TheStarterPackDetailInBothLanguages) {
    auto english = std::make_shared<EnglishTranslation>();
    translation::add(english);
    const Texts cases[] = {
        {"fr", "19 éléments, dont 2 véhicules", {"Véhicules (2)", "Peintures (9)", "Stickers (4)", "Avatars (4)"},
         "Déjà acquis", "PACK ACQUIS", "Accessible à tous les pilotes de ce compte."},
        {"en", "19 items, including 2 vehicles", {"Vehicles (2)", "Paints (9)", "Stickers (4)", "Avatars (4)"},
         "Already owned", "PACK OWNED", "Available to every driver of this account."},
    };
    for (const Texts& c : cases) {
        SCOPED_TRACE(c.locale);
        translation::set_locale(c.locale);
        MenuFixture f;
        f.garage->open_store("starter", "");
        settle(f);
        EXPECT_EQ(f.ui.text_of("PackSummary"), c.summary);
        const char* kinds[] = {"vehicle", "paint", "sticker", "avatar"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(f.ui.text_of(std::string("PackCategory_") + kinds[i]), c.filters[i]);
            EXPECT_FALSE(f.ui.is_disabled(std::string("PackCategory_") + kinds[i]));
        }
        const auto all = tiles(f);
        ASSERT_EQ(all.size(), 19u);
        for (Button* t : all) EXPECT_EQ(translation::translate(t->find_child_as<Label>("ItemState", true)->text()), c.owned) << t->name();
        EXPECT_EQ(translation::translate(f.ui.text_of("PackAcquired")), c.acquired);
        EXPECT_TRUE(f.ui.is_disabled("PackAcquired"));
        EXPECT_EQ(translation::translate(f.ui.text_of("PackAcquiredNote")), c.note);
        // The vehicles' filter shows just the two vehicles, the first previewed on the 3D car.
        int shown = 0;
        for (Button* t : all) shown += t->is_visible() ? 1 : 0;
        EXPECT_EQ(shown, 2);
        EXPECT_TRUE(f.ui.exists("StoreCarPreview"));
        EXPECT_TRUE(f.ui.exists("VehicleAttributes"));
        EXPECT_TRUE(f.ui.exists("PackVehicleSelector"));
    }
    translation::set_locale("fr");
    translation::remove(english.get());
}

TEST(StorePacks, SummariesAndCompositions) {
    const Record starter = store_catalog::pack("starter");
    const pack_presentation::Composition c = pack_presentation::composition(starter);
    EXPECT_EQ(c.total, 19);
    EXPECT_EQ(c.vehicle, 2);
    EXPECT_EQ(c.paint, 9);
    EXPECT_EQ(c.sticker, 4);
    EXPECT_EQ(c.avatar, 4);
    EXPECT_EQ(pack_presentation::summary(store_catalog::pack("explore")), "9 éléments, dont 1 véhicule");
    EXPECT_EQ(pack_presentation::category(store_catalog::item("livery01_magma")), "paint");
    EXPECT_EQ(pack_presentation::category(Record::object()), "");
}

// A pack's tiles name each item in the player's language: every item of every pack has an
// English entry (several read the same in both, and still need one to be known as translated).
TEST(StorePacks, EveryPackItemHasAnEnglishName) {
    const EnglishTranslation english;
    ASSERT_TRUE(english.valid());
    for (const catalog_v2::CataloguePack& p : catalog_v2::PACKS)
        for (std::string_view id : p.items) {
            const catalog_v2::CatalogueItem* item = catalog_v2::find(id);
            ASSERT_NE(item, nullptr) << id;
            EXPECT_TRUE(english.entries().count(std::string(item->name))) << p.id << " / " << id << ": " << item->name;
        }
}

// A pack's grid and the season track show kinds side by side: their English names share one
// letter case (capital first word, lower-case words after it, vehicle names in capitals). A name
// written alike in both languages is a brand and kept as it stands.
TEST(StorePacks, EnglishItemNamesShareOneLetterCase) {
    const EnglishTranslation english;
    ASSERT_TRUE(english.valid());
    const std::set<std::string> proper_nouns{"Jack"};
    auto check = [&](const std::string& where, const std::string& french) {
        const auto found = english.entries().find(french);
        ASSERT_NE(found, english.entries().end()) << where << ": " << french;
        const std::string& name = found->second;
        if (name == french || std::none_of(name.begin(), name.end(), [](unsigned char c) { return std::islower(c); }))
            return;
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name.front()))) << where << ": " << name;
        std::istringstream words(name);
        std::string word;
        words >> word;
        while (words >> word)
            EXPECT_TRUE(!std::isupper(static_cast<unsigned char>(word.front())) || proper_nouns.count(word))
                << where << ": " << name;
    };
    for (const catalog_v2::CataloguePack& p : catalog_v2::PACKS)
        for (std::string_view id : p.items) check(std::string(p.id), std::string(catalog_v2::find(id)->name));
    for (const Record& entry : store_catalog::track()) check("track", entry.value("name", std::string()));
}

TEST(StorePacks, BackReturnsToWhereThePackWasOpened) {
    MenuFixture f;
    StorePage* store = f.garage->store_page;
    f.garage->navigate("home");
    f.garage->open_store("packs", "");
    settle(f);
    EXPECT_TRUE(f.ui.exists("PackCarousel"));
    EXPECT_TRUE(f.ui.is_visible("StorePageTitle"));

    // A card opens its pack; an unknown id changes nothing.
    ASSERT_TRUE(f.ui.tap("Pack_wild"));
    settle(f);
    EXPECT_EQ(store->section, "detail");
    EXPECT_EQ(store->pack_id, "wild");
    EXPECT_EQ(store->reward_id, "bison");
    store->open_pack("no_such_pack");
    EXPECT_EQ(store->pack_id, "wild");
    EXPECT_FALSE(f.ui.is_visible("StorePageTitle"));

    // From the pass, a pack opened from the rail and then another: Back returns to the pass.
    store->show_section("track");
    settle(f);
    store->open_pack("explore");
    settle(f);
    // The rail sits below the fold: press its button as a tap on it would.
    auto* rail_button = f.ui.find_as<Button>("RailPack_imagine");
    ASSERT_NE(rail_button, nullptr);
    rail_button->pressed.emit();
    settle(f);
    EXPECT_EQ(store->pack_id, "imagine");
    EXPECT_TRUE(store->back());
    settle(f);
    EXPECT_EQ(store->section, "track");

    // A detail opened by the garage: Back goes to the carousel, then out of the store.
    f.garage->open_store("starter", "");
    settle(f);
    EXPECT_EQ(store->section, "detail");
    EXPECT_TRUE(store->back());
    settle(f);
    EXPECT_EQ(store->section, "packs");
    EXPECT_FALSE(store->back());
}

TEST(StorePacks, FiltersAndVehiclesMoveThePreview) {
    MenuFixture f;
    StorePage* store = f.garage->store_page;
    f.garage->open_store("starter", "");
    settle(f);
    const Record offer = store_catalog::pack("starter");
    // A filter of another category previews that category's first item.
    ASSERT_TRUE(f.ui.tap("PackCategory_sticker"));
    settle(f);
    EXPECT_EQ(store->pack_category, "sticker");
    const std::string sticker = store->reward_id;
    EXPECT_EQ(store_catalog::item(sticker).value("kind", std::string()), "sticker");
    int shown = 0;
    for (Button* t : tiles(f)) shown += t->is_visible() ? 1 : 0;
    EXPECT_EQ(shown, 4);
    // Another vehicle keeps the sticker, now on that vehicle.
    const auto vehicles = pack_presentation::composition(offer).vehicles;
    ASSERT_EQ(vehicles.size(), 2u);
    const int second = vehicles[1].value("model", -1);
    store->select_pack_vehicle(second);
    settle(f);
    EXPECT_EQ(store->reward_id, sticker);
    auto* car = f.ui.find_as<CarPreview>("StoreCarPreview");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->shown().vehicle, second);
    EXPECT_EQ(car->shown().sticker, sticker);
    EXPECT_EQ(car->shown().marking, "sticker");
    // With a vehicle previewed, choosing the other vehicle previews it.
    store->select_pack_item(vehicles[0].value("id", std::string()));
    settle(f);
    store->select_pack_vehicle(second);
    settle(f);
    EXPECT_EQ(store->reward_id, vehicles[1].value("id", std::string()));
    // An avatar is a picture, not a car; an item of another pack changes nothing.
    ASSERT_TRUE(f.ui.tap("PackCategory_avatar"));
    settle(f);
    EXPECT_TRUE(f.ui.exists("StoreAvatarPreview"));
    EXPECT_FALSE(f.ui.exists("StoreCarPreview"));
    const std::string avatar = store->reward_id;
    store->select_pack_item("bison");
    EXPECT_EQ(store->reward_id, avatar);
}

TEST(StorePacks, CarouselArithmetic) {
    struct Case {
        float width;
        int columns;
        float card, poster;
    } cases[] = {{1200, 3, 375, 245}, {700, 2, 323, 323 / 1.5f}, {679, 1, 606, 245}, {680, 2, 314, 314 / 1.5f},
                 {1050, 3, 327, 218}, {300, 1, 267, 178}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const auto m = pack_presentation::carousel_metrics(c.width);
        EXPECT_EQ(m.columns, c.columns);
        EXPECT_FLOAT_EQ(m.card_width, c.card);
        EXPECT_NEAR(m.poster_height, c.poster, 0.5f);
    }
    EXPECT_EQ(pack_presentation::visible_range(0, 1200, 389, 7), std::make_pair(1, 4));
    EXPECT_EQ(pack_presentation::visible_range(1509, 1200, 389, 7), std::make_pair(4, 7));
    EXPECT_FLOAT_EQ(StorePage::preview_height(430), 180);
    EXPECT_FLOAT_EQ(StorePage::preview_height(930), 620);
    EXPECT_FLOAT_EQ(StorePage::preview_height(720), 410);
}

// A desktop window of 1280 × 720: the position line under the cards stands inside the store's
// scroll without scrolling, the posters keeping at least their least height.
TEST(StorePacks, ThePositionLineShowsUnderTheCardsOnADesktopWindow) {
    MenuFixture f;
    f.garage->open_store("packs", "");
    settle(f);
    const auto* scroll = f.ui.find_as<ScrollContainer>("StoreScroll");
    const Control* line = f.ui.find("PackPosition");
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(scroll->scroll_vertical(), 0);
    EXPECT_LE(line->global_rect().end().y, scroll->global_rect().end().y + 0.5f) << "the position line is in view";
    const Control* poster = f.ui.find("PackIllustration");
    ASSERT_NE(poster, nullptr);
    EXPECT_GE(poster->custom_minimum_size().y, 150.0f);
}

TEST(StorePacks, TheCarouselKeepsItsOffsetAcrossARebuild) {
    MenuFixture f;
    StorePage* store = f.garage->store_page;
    f.garage->open_store("packs", "");
    settle(f);
    auto* carousel = f.ui.find_as<ScrollContainer>("PackCarousel");
    ASSERT_NE(carousel, nullptr);
    carousel->set_scroll_horizontal(static_cast<int>(carousel->max_scroll(0)));
    settle(f);
    const int far = store->catalog_scroll;
    EXPECT_GT(far, 0);
    EXPECT_TRUE(f.ui.text_of("PackPosition").ends_with("7 / 7 packs")) << f.ui.text_of("PackPosition");
    store->open_pack("starter");
    settle(f);
    store->back();
    settle(f);
    carousel = f.ui.find_as<ScrollContainer>("PackCarousel");
    ASSERT_NE(carousel, nullptr);
    EXPECT_EQ(carousel->scroll_horizontal(), far);
}

// A desktop window of 1280 × 720: a pack's page shows its preview's hint and the note under the
// showroom without scrolling.
TEST(StorePacks, APacksHintAndNoteShowWithoutScrollingOnADesktopWindow) {
    for (const char* locale : {"fr", "en"}) {
        SCOPED_TRACE(locale);
        translation::set_locale(locale);
        MenuFixture f;
        f.garage->open_store("packs", "");
        settle(f);
        ASSERT_TRUE(f.ui.tap("Pack_wild"));
        settle(f);
        const auto* scroll = f.ui.find_as<ScrollContainer>("StoreScroll");
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->scroll_vertical(), 0);
        for (const char* name : {"StorePreviewHint", "PackNote"}) {
            const Control* c = f.ui.find(name);
            ASSERT_NE(c, nullptr) << name;
            EXPECT_LE(c->global_rect().end().y, scroll->global_rect().end().y + 0.5f) << name << " is in view";
        }
    }
    translation::set_locale("fr");
}

}  // namespace
}  // namespace velkstra::test_support
