// The store's season pass section: the probes of the pass tab, the highlighted reward, and a
// press on a card.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/menu/menu_fixture.hpp"
#include "game/menu/season_pass.hpp"
#include "game/menu/store_page.hpp"

namespace velkstra::test_support {
namespace {

using namespace velkstra::game;

TEST(StorePass, ThePassTabShowsASeasonSwitchedOff) {
    MenuFixture f;
    f.garage->open_store("track", "");
    f.ui.frame();
    f.ui.frame();
    StorePage* store = f.garage->store_page;
    EXPECT_EQ(f.ui.text_of("PassTier"), "Palier 0 / 40");
    EXPECT_EQ(f.ui.text_of("PassXp"), "0 / 5000 XP de saison");
    EXPECT_EQ(f.ui.text_of("PassStatus"), "Saison inactive");
    EXPECT_EQ(f.ui.text_of("StorePassButton"), "PASS ACQUIS");
    EXPECT_TRUE(f.ui.is_disabled("StorePassButton"));
    EXPECT_TRUE(f.ui.is_visible("StorePassButton"));
    EXPECT_FALSE(f.ui.is_visible("StorePageTitle"));
    auto* pass = f.ui.find_as<SeasonPassLayout>("SeasonPassLayout");
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(pass->strip->cards.size(), 40u);
    for (Button* card : pass->strip->cards) {
        EXPECT_EQ(card->find_child_as<Label>("RewardState", true)->text(), "À venir") << card->name();
        // Every card shows its reward's picture: the vehicles (POLICE, NÉON) their rendered portrait.
        auto* art = card->find_child_as<TextureRect>("RewardArt", true);
        ASSERT_NE(art, nullptr) << card->name();
        EXPECT_NE(art->texture, nullptr) << card->name();
    }
    // A reward left by another section becomes the next one to reach.
    const std::vector<Record> track = store_catalog::track();
    EXPECT_EQ(store->reward_id, track[0].value("id", std::string()));

    // A press on a card highlights it; the pass button survives the rebuild.
    const std::string third = track[2].value("id", std::string());
    ASSERT_TRUE(f.ui.tap(third));
    f.ui.frame();
    f.ui.frame();
    EXPECT_EQ(store->reward_id, third);
    EXPECT_TRUE(f.ui.is_visible("StorePassButton"));
    EXPECT_TRUE(f.ui.is_disabled("StorePassButton"));

    // The packs tab leaves the pass and hides its button.
    ASSERT_TRUE(f.ui.tap("StorePacksTab"));
    f.ui.frame();
    f.ui.frame();
    EXPECT_EQ(store->section, "packs");
    EXPECT_FALSE(f.ui.exists("SeasonPassLayout"));
    EXPECT_FALSE(f.ui.is_visible("StorePassButton"));
    EXPECT_TRUE(f.ui.is_visible("StorePageTitle"));
}

TEST(StorePass, ASeasonRewardPassedByTheGarageStaysHighlighted) {
    MenuFixture f;
    const std::string tenth = store_catalog::track()[9].value("id", std::string());
    f.garage->open_store("track", tenth);
    f.ui.frame();
    f.ui.frame();
    EXPECT_EQ(f.garage->store_page->reward_id, tenth);
    auto* pass = f.ui.find_as<SeasonPassLayout>("SeasonPassLayout");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->strip->first_index, 8);
}

}  // namespace
}  // namespace velkstra::test_support
