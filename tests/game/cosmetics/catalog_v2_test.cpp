// The cosmetic catalogue's invariants and the lookups pages read it through.
#include "game/cosmetics/catalog_v2.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/catalog/car_paint.hpp"
#include "game/cosmetics/avatar_catalog.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/sticker_catalog.hpp"
#include "game/cosmetics/store_catalog.hpp"

namespace velkstra::game {
namespace {

using catalog_v2::ITEMS;
using catalog_v2::PACKS;

// Compares a full tally with a full table, so an item added, dropped or moved between offers fails
// until its row is changed. The row sums come back in later tests: starter is 2 + 5 + 4 + 4 + 4 =
// 19 items, and the two season rows are 31 + 10 = 41.
TEST(CosmeticCatalogue, CountsByOfferAndKind) {
    // offer -> vehicle, paint, livery, sticker, avatar, marking
    const std::map<std::string, std::array<int, 6>> expected = {
        {"base", {5, 10, 1, 1, 4, 1}},         {"starter", {2, 5, 4, 4, 4, 0}},
        {"explore", {1, 0, 3, 3, 2, 0}},       {"wild", {1, 0, 4, 2, 2, 0}},
        {"imagine", {1, 0, 3, 3, 4, 0}},       {"workshop", {1, 0, 2, 4, 2, 0}},
        {"halloween_2026", {1, 0, 4, 4, 3, 0}}, {"titan_monster_show", {1, 0, 3, 4, 2, 0}},
        {"season1_free", {1, 4, 9, 10, 7, 0}}, {"season1_premium", {1, 0, 4, 1, 4, 0}},
    };
    // The position of a name here is the array column its kind is counted in, so this order has to
    // match the columns of the table above.
    const std::array<std::string_view, 6> kinds = {"vehicle", "paint", "livery", "sticker", "avatar", "marking"};
    std::map<std::string, std::array<int, 6>> counted;
    std::set<std::string_view> ids;
    for (const auto& it : ITEMS) {
        EXPECT_TRUE(ids.insert(it.id).second) << "duplicate id " << it.id;
        const auto k = std::find(kinds.begin(), kinds.end(), it.kind);
        // Fatal, because an unknown kind would give index 6 below, one past the end of the
        // six-slot array.
        ASSERT_NE(k, kinds.end()) << it.id;
        // The map creates a missing offer with a zeroed array, so an offer absent from the table
        // shows up as an extra key in the comparison.
        counted[std::string(it.offer)][static_cast<std::size_t>(k - kinds.begin())]++;
    }
    EXPECT_EQ(counted, expected);
}

// Checks the link in both directions: each id a pack lists must name an item of that offer, then
// each item must be listed as often as its offer demands. An item its pack forgot (0) and one
// listed twice (2) both fail.
TEST(CosmeticCatalogue, PacksHoldExactlyTheirOffersItemsAndPaidFollowsTheOffer) {
    std::map<std::string, int> listed;
    for (const auto& pack : PACKS)
        for (const std::string_view id : pack.items) {
            const auto* it = catalog_v2::find(id);
            ASSERT_NE(it, nullptr) << id;
            EXPECT_EQ(it->offer, pack.id) << id;
            listed[std::string(id)]++;
        }
    int paid = 0, season = 0;
    for (const auto& it : ITEMS) {
        // Indexing with an id that no pack listed inserts a 0, which is the count wanted for base
        // and season items.
        EXPECT_EQ(listed[std::string(it.id)], catalog_v2::is_pack(it.offer) ? 1 : 0) << it.id;
        paid += it.paid();
        season += it.seasonal_offer();
        EXPECT_EQ(it.season_xp > 0, it.seasonal_offer()) << it.id;
        EXPECT_EQ(!it.hex.empty(), it.kind == "paint") << it.id;
    }
    // 79 is the sum of the seven pack rows, 19 + 9 + 9 + 11 + 9 + 12 + 10, and 10 is the premium
    // season row. Base and free season items do not count as paid.
    EXPECT_EQ(paid, 79 + 10);
    EXPECT_EQ(season, 41);
    std::set<int> models;
    // The table counts fifteen vehicles but fourteen models are expected: a negative model marks a
    // vehicle without one, which is skipped, and the others may not share a number.
    for (const auto& it : ITEMS)
        if (it.kind == "vehicle" && it.model >= 0) {
            EXPECT_TRUE(models.insert(it.model).second) << it.id;
        }
    EXPECT_EQ(models.size(), 14u);
}

// The same names, colours and paths are held in several lists. Each loop starts from the other
// list and looks the entry up here, so an extra item in this catalogue passes unnoticed.
TEST(CosmeticCatalogue, AgreesWithThePaintListAndTheArtCatalogues) {
    for (int i = 0; i < car_paint::COUNT; ++i) {
        const auto* it = catalog_v2::find("paint", car_paint::IDS[static_cast<std::size_t>(i)]);
        ASSERT_NE(it, nullptr) << car_paint::IDS[static_cast<std::size_t>(i)];
        EXPECT_EQ(it->name, car_paint::NAMES[static_cast<std::size_t>(i)]);
        // The catalogue stores the hex digits without the leading #, the paint list with it.
        EXPECT_EQ("#" + std::string(it->hex), car_paint::COLORS[static_cast<std::size_t>(i)]);
    }
    for (const auto& e : avatar_catalog::ENTRIES) {
        const auto* it = catalog_v2::find("avatar", e.id);
        ASSERT_NE(it, nullptr) << e.id;
        EXPECT_EQ(it->name, e.name);
        EXPECT_EQ(it->asset_path(), e.path);
    }
    for (const auto& d : livery_catalog::ITEMS) {
        const auto* it = catalog_v2::find("livery", d.id);
        ASSERT_NE(it, nullptr) << d.id;
        EXPECT_EQ(it->name, d.name);
    }
    for (const auto& d : sticker_catalog::ITEMS) {
        const auto* it = catalog_v2::find("sticker", d.id);
        ASSERT_NE(it, nullptr) << d.id;
        EXPECT_EQ(it->name, d.name);
    }
    EXPECT_EQ(catalog_v2::find("helmet")->asset_path(), "assets/progression/icons.png");
    EXPECT_EQ(catalog_v2::find("hw26a_sticker_bat")->asset_path(), "assets/store/halloween/hw26a_sticker_bat.png");
    // A paint has no picture file, so its path is empty; its swatch comes from
    // store_catalog::drawn_picture.
    EXPECT_EQ(catalog_v2::find("orange")->asset_path(), "");
}

TEST(CosmeticCatalogue, ThemesOfTheArtCatalogues) {
    const std::map<std::string_view, std::size_t> liveries = {{"graffiti", 3}, {"camo", 3}, {"graphic", 24}, {"material", 4}};
    for (const auto& [theme, n] : liveries) EXPECT_EQ(livery_catalog::entries(theme).size(), n) << theme;
    // A theme without entries gives an empty list, not an error.
    EXPECT_TRUE(livery_catalog::entries("classic").empty());
    EXPECT_TRUE(sticker_catalog::entries("classic").empty());
    const auto arcade = sticker_catalog::entries("arcade");
    ASSERT_EQ(arcade.size(), 18u);
    EXPECT_EQ(arcade.front().first, "pixel_invader");
    EXPECT_TRUE(avatar_catalog::reserved("slot_wild_01"));
    EXPECT_FALSE(sticker_catalog::is_reserved("hw26a_sticker_bat"));
}

TEST(CosmeticCatalogue, PackDisplayOrderPutsVehiclesFirst) {
    EXPECT_TRUE(catalog_v2::pack_display_items({}).empty());
    // Only the vehicle moves: puce jumps from third to first place, and the other three keep the
    // order they were given in.
    EXPECT_EQ(catalog_v2::pack_display_items({"lightning", "mystery", "puce", "flame"}),
              (std::vector<std::string>{"puce", "lightning", "mystery", "flame"}));
    const Record starter = store_catalog::pack("starter");
    // 19 is the starter row of the offer table. Its two vehicles fill places 0 and 1, so the first
    // avatar lands at 2.
    ASSERT_EQ(starter["items"].size(), 19u);
    EXPECT_EQ(starter["items"][0], "gecko");
    EXPECT_EQ(starter["items"][1], "fusee");
    EXPECT_EQ(starter["items"][2], "avatar01_skater");
    EXPECT_EQ(starter["items"][18], "qz26_livery_racing_blocks");
    // Base and season offers exist in the catalogue but are not packs, so they give the same empty
    // record as an empty id.
    for (const char* none : {"base", "season1_free", ""}) EXPECT_TRUE(store_catalog::pack(none).empty()) << none;
}

TEST(CosmeticCatalogue, Lookups) {
    // Three outcomes: a season reward answers "track", a pack item its pack's id, and a base or
    // empty id an empty string.
    EXPECT_EQ(store_catalog::pack_for("police"), "track");
    EXPECT_EQ(store_catalog::pack_for("lea"), "workshop");
    EXPECT_EQ(store_catalog::pack_for("orange"), "");
    EXPECT_EQ(store_catalog::pack_for(""), "");
    EXPECT_EQ(store_catalog::source_label("gold"), "Pass saison 1");
    EXPECT_EQ(store_catalog::source_label("titan"), "TITAN — MONSTER SHOW");
    EXPECT_EQ(store_catalog::source_label("puce"), "");
    // The second argument is kept when it suits the pack (3 for starter). Otherwise the pack
    // supplies a vehicle of its own, 2 for starter and 6 for explore, and an unknown pack returns
    // the third argument.
    EXPECT_EQ(store_catalog::preview_vehicle("starter", 3, 0), 3);
    EXPECT_EQ(store_catalog::preview_vehicle("starter", -1, 0), 2);
    EXPECT_EQ(store_catalog::preview_vehicle("explore", 2, 5), 6);
    EXPECT_EQ(store_catalog::preview_vehicle("nothing", 4, 5), 5);
    Record copy = store_catalog::item("lea");
    EXPECT_EQ(copy["model"], 5);
    copy["model"] = 0;
    EXPECT_EQ(store_catalog::item("lea")["model"], 5) << "lookups hand out copies";
    EXPECT_TRUE(store_catalog::item("no_such_item").empty());
}

TEST(CosmeticCatalogue, TheSeasonTrackHasFortyRisingThresholds) {
    const std::vector<Record> track = store_catalog::track();
    ASSERT_EQ(track.size(), 40u);
    for (std::size_t p = 0; p < track.size(); ++p) {
        // Places count from 0, so the first threshold is 125 and the last 125 * 40 = 5000.
        EXPECT_EQ(track[p]["season_xp"], 125 * static_cast<int>(p + 1)) << p;
        // Places 0, 4, 8 up to 36 are paid, ten in all, which matches the ten items of the premium
        // row.
        EXPECT_EQ(track[p]["paid"], p % 4 == 0) << track[p]["id"];
        EXPECT_NE(track[p]["id"], "slot_season1_free_11");
    }
    EXPECT_EQ(track.front()["id"], "police");
    EXPECT_EQ(track.back()["id"], "neon");
}

TEST(CosmeticCatalogue, DrawnPicturesOfPaintsAndPatterns) {
    const Image orange = store_catalog::drawn_picture(store_catalog::item("orange"));
    ASSERT_EQ(orange.width(), 32);
    EXPECT_EQ(orange.get_pixel(5, 7), Color::hex("#FF6B35"));
    const Color dark = Color::hex("#202B39"), light = Color::hex("#F4F0E5");
    const Image checks = store_catalog::drawn_picture(store_catalog::item("checks"));
    ASSERT_EQ(checks.width(), 96);
    // The pattern starts dark in the corner and has changed colour by x = 16.
    EXPECT_EQ(checks.get_pixel(0, 0), dark);
    EXPECT_EQ(checks.get_pixel(16, 0), light);
    const Image stripes = store_catalog::drawn_picture(store_catalog::item("stripes"));
    // The four samples pin both edges of the dark band: x = 26 to 69 inclusive, 44 pixels wide,
    // leaving 26 light pixels on each side of the 96.
    EXPECT_EQ(stripes.get_pixel(26, 3), dark);
    EXPECT_EQ(stripes.get_pixel(69, 3), dark);
    EXPECT_EQ(stripes.get_pixel(25, 3), light);
    EXPECT_EQ(stripes.get_pixel(70, 3), light);
    EXPECT_EQ(store_catalog::drawn_picture(store_catalog::item("plain")).get_pixel(40, 40), light);
    // The empty sticker and a vehicle have nothing to draw, which is reported as an empty image.
    EXPECT_TRUE(store_catalog::drawn_picture(store_catalog::item("none")).empty());
    EXPECT_TRUE(store_catalog::drawn_picture(store_catalog::item("puce")).empty());
}

}  // namespace
}  // namespace velkstra::game
