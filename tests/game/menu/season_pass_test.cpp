// The season pass view: its sidebar texts, the reward cards and their states, where the strip
// starts, and the rail's progress position.
#include <gtest/gtest.h>

#include "../cosmetics/season_calendar.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/cosmetics/season_progress.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/cosmetics/store_catalog.hpp"
#include "game/localization/english_translation.hpp"
#include "game/menu/season_pass.hpp"
#include "game/style/ui_style.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

// The record holds nothing but an XP total under "seasons" / "season1", so whatever counts as
// reached in these tests has to be worked out from that number.
Record ledger(long long xp) { return Record{{"seasons", {{"season1", {{"xp", xp}}}}}}; }

// Members are destroyed in reverse order: the harness goes before the tree it refers to, and the
// temporary directory goes last. Keep ui below tree, since its initialiser takes the tree by
// reference.
struct PassSetup {
    test_support::TempDir data;
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    SeasonPassLayout* pass = nullptr;
    // One frame runs before setup so the full-rect view has its 1280 x 720 layout when it receives
    // its data. Three more follow, and only then do tests read the card states and scroll offsets.
    // Leaving forced empty lets the calendar decide whether the season runs.
    explicit PassSetup(const Record& l, std::optional<bool> forced = std::nullopt, const std::string& selected = "") {
        pass = tree.root()->add(std::make_unique<SeasonPassLayout>());
        pass->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        ui.frame();
        pass->setup(l, season_progress::view(l, forced), 0, selected, nullptr);
        for (int i = 0; i < 3; ++i) ui.frame();
    }
    std::string state_of(std::size_t i) const {
        return pass->strip->cards[i]->find_child_as<Label>("RewardState", true)->text();
    }
    // A missing style, or one that is not a StyleBoxFlat, makes the cast null and counts as
    // unframed instead of crashing.
    bool framed(std::size_t i) const {
        auto face = std::dynamic_pointer_cast<StyleBoxFlat>(pass->strip->cards[i]->style_normal);
        return face && face->border_color == ui_style::ORANGE;
    }
};

TEST(SeasonPass, ASeasonSwitchedOffShowsNothingReachedAndEveryRewardToCome) {
    // 4000 XP would pass many thresholds in a running season. With no calendar set the view shows
    // zero XP and tier zero instead of the stored total.
    PassSetup s(ledger(4000));
    EXPECT_EQ(s.pass->tier->text(), "Palier 0 / 40");
    EXPECT_EQ(s.pass->xp_line->text(), "0 / 5000 XP de saison");
    EXPECT_EQ(s.pass->status->text(), "Saison inactive");
    EXPECT_EQ(s.pass->title->text(), "PASS\nSAISON 1");
    ASSERT_EQ(s.pass->strip->cards.size(), 40u);
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(s.state_of(i), "À venir") << i;
        EXPECT_FALSE(s.framed(i)) << i;
    }
    EXPECT_EQ(s.ui.text_of("RewardThreshold"), "125 XP");
    EXPECT_FALSE(s.pass->strip->rail->started);
    for (const bool a : s.pass->strip->rail->acquired) EXPECT_FALSE(a);
    EXPECT_EQ(s.pass->strip->first_index, 0);
    EXPECT_EQ(s.pass->strip->scroll->scroll_horizontal(), 0);
    EXPECT_TRUE(s.pass->strip->previous->disabled());
    EXPECT_FALSE(s.pass->strip->next->disabled());
}

// The calendar is global state. Resetting it in a destructor also covers an early return from a
// failed ASSERT, so later tests do not inherit a running season.
struct Calendar {
    ~Calendar() { store_access::set_calendar({}); }
};

TEST(SeasonPass, ARunningSeasonFramesTheLastReachedRewardAndScrollsToTheSelectedOne) {
    Calendar restore;
    store_access::set_calendar(test_calendar::started());
    {
        PassSetup s(ledger(130));
        EXPECT_EQ(s.pass->tier->text(), "Palier 1 / 40");
        // The second threshold is 250, so 250 - 130 leaves 120 XP to earn.
        EXPECT_EQ(s.pass->status->text(), "Prochaine récompense dans 120 XP");
        EXPECT_EQ(s.state_of(0), "Débloqué");
        EXPECT_EQ(s.state_of(1), "Verrouillée");
        EXPECT_TRUE(s.framed(0));
        EXPECT_FALSE(s.framed(1));
        EXPECT_TRUE(s.pass->strip->rail->acquired[0]);
        EXPECT_FALSE(s.pass->strip->rail->acquired[1]);
    }
    {
        const std::string tenth = store_catalog::track()[9].value("id", std::string());
        PassSetup s(ledger(0), std::nullopt, tenth);
        // The tenth reward has index 9. The strip starts one card earlier, at 8, so the selected
        // card has a neighbour on its left.
        EXPECT_EQ(s.pass->strip->first_index, 8);
        // No XP has been earned here, so the orange frame comes from the selection and not from a
        // reached reward.
        EXPECT_TRUE(s.framed(9));
        EXPECT_EQ(s.pass->strip->scroll->scroll_horizontal(),
                  static_cast<int>(std::lround(8 * s.pass->strip->card_stride)));
        EXPECT_FALSE(s.pass->strip->previous->disabled());
        // "›" pages by the visible width less one card.
        const int before = s.pass->strip->scroll->scroll_horizontal();
        s.pass->strip->page(1);
        // The lower bound is one card stride; the 2 px of slack absorb the rounding of the scroll
        // position to whole pixels.
        EXPECT_GT(s.pass->strip->scroll->scroll_horizontal(), before + static_cast<int>(s.pass->strip->card_stride) - 2);
    }
    {
        // 5000 equals the last threshold, which shows that reaching a threshold exactly is enough
        // and that no next reward is announced.
        PassSetup s(ledger(5000));
        EXPECT_EQ(s.pass->status->text(), "Tous les seuils sont atteints.");
    }
    store_access::set_calendar(test_calendar::ended());
    {  // Ended: the season XP and the reached rewards stay visible.
        PassSetup s(ledger(300));
        EXPECT_EQ(s.pass->status->text(), "Saison terminée");
        EXPECT_EQ(s.pass->xp_line->text(), "300 / 5000 XP de saison");
    }
}

TEST(SeasonPass, ProgressPositionsOnTheRail) {
    // Positions are interpolated between card centres. 130 XP is 5 past 125 in a gap of 125, so it
    // lies 5/125 of the way from 100 to 336, at 109.44. Below the first threshold the rail runs
    // from 0, so 62 XP gives 49.6.
    const std::vector<int> thresholds = {125, 250, 500};
    const std::vector<float> centres = {100, 336, 572};
    struct Case {
        long long xp;
        std::vector<int> thresholds;
        float expected;
    };
    // Zero and negative XP stay at 0, and the last threshold or more fills the rail to its 700
    // end. An empty threshold list, or one whose length differs from the centres, gives 0.
    const Case cases[] = {
        {0, thresholds, 0},          {-5, thresholds, 0},         {130, thresholds, 100 + 236.0f * 5 / 125},
        {62, thresholds, 100 * 62 / 125.0f}, {500, thresholds, 700}, {9000, thresholds, 700},
        {130, {}, 0},                {130, {125, 250}, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SeasonRewardRail::progress_position(c.xp, c.thresholds, centres, 700), c.expected, 0.01f) << c.xp;
    // Equal thresholds do not divide by zero.
    EXPECT_NEAR(SeasonRewardRail::progress_position(130, {125, 125, 250}, centres, 700), 336 + 236.0f * 5 / 125, 0.01f);
}

TEST(SeasonPass, InEnglish) {
    auto english = std::make_shared<EnglishTranslation>();
    translation::add(english);
    translation::set_locale("en");
    {
        PassSetup s(ledger(0));
        EXPECT_EQ(s.pass->title->text(), "SEASON 1\nPASS");
        EXPECT_EQ(s.pass->tier->text(), "Tier 0 / 40");
        EXPECT_EQ(s.pass->xp_line->text(), "0 / 5000 season XP");
        // This label keeps its French source in text() and translates on display, whereas the
        // title and tier above are already composed in English. The two accessors are therefore
        // not interchangeable.
        EXPECT_EQ(s.pass->status->displayed_text(), "Season inactive");
        EXPECT_EQ(s.state_of(0), "À venir");
        EXPECT_EQ(s.pass->strip->cards[0]->find_child_as<Label>("RewardState", true)->displayed_text(), "Coming");
    }
    // Locale and translations are global, so both are put back. The checks above are EXPECTs,
    // which let a failing test still reach these lines. The translation is removed by address
    // while the shared pointer still holds it.
    translation::set_locale("fr");
    translation::remove(english.get());
}

}  // namespace
}  // namespace velkstra::game
