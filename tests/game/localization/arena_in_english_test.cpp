// The Coliseum's screens walked in English: the lab menu (switched by its own button), the countdown, the fight, the pause,
// overtime, the spectator and the lab results; then a series round launched from the
// menus with the eliminated player's panel and the results panel. Its texts are chosen in both languages by
// the screens themselves, so a French text left on an English screen fails here.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "game/progression/profiles.hpp"
#include "game/coliseum_view/arena_round_support.hpp"
#include "support/temp_dir.hpp"
#include "english_screens_support.hpp"

namespace velkstra::game {
namespace {

using test_arena::Round;

TEST(ScreensInEnglish, ColiseumLabRound) {
    test_support::TempDir dir;
    test_support::EnglishWords words;
    words.install_english();
    // The lab opens in French and its own button switches it to English: the menu is rebuilt.
    Round round(8);
    round.find<Button>("LabLanguage")->pressed.emit();
    round.frames(1);
    ASSERT_EQ(translation::locale(), "en");
    words.check(round.tree.root(), "lab menu");
    ASSERT_TRUE(round.scene->start_match(8, 7));
    for (const std::string& name : round.scene->roster()) words.add_names(name);
    round.frames(1);
    words.check(round.tree.root(), "countdown");
    round.seconds(3.2);
    words.check(round.tree.root(), "fight");
    round.view->toggle_pause();
    round.frames(1);
    words.check(round.tree.root(), "pause");
    round.view->toggle_pause();
    round.frames(1);
    round.hud().set_rivals_open(true);
    round.frames(1);
    words.check(round.tree.root(), "rivals list");
    round.hud().set_rivals_open(false);
    round.knock_out({3, 4, 5, 6, 7});
    round.scene->take_clock(89.99, round.scene->countdown(), round.scene->phase());
    round.frames(2);
    ASSERT_TRUE(round.scene->combat().overtime);
    words.check(round.tree.root(), "overtime");
    round.knock_out({0});
    round.seconds(2.5);
    words.check(round.tree.root(), "spectator");
    round.knock_out({1});
    round.frames(3);
    words.check(round.tree.root(), "round-end announcement");
    round.seconds(5.0);
    words.check(round.tree.root(), "lab results");
    EXPECT_GT(words.texts_seen, 20u);
}

TEST(ScreensInEnglish, ColiseumIntegratedSeriesRound) {
    test_support::TempDir dir;
    test_support::EnglishWords words;
    words.install_english();
    words.add_names("Léa");
    const std::string pilot = profiles::create("Léa");
    ASSERT_FALSE(pilot.empty());
    Round round(6, test_arena::series_preparation(pilot, 3, "Léa"), true, "en");
    round.view->leave = [](const std::string&) {};
    ASSERT_TRUE(round.scene->launched_from_menus());
    round.frames(1);
    for (const std::string& name : round.scene->roster()) words.add_names(name);
    words.check(round.tree.root(), "countdown");
    round.seconds(3.5);
    words.check(round.tree.root(), "fight");
    round.knock_out({0});
    round.frames(2);
    words.check(round.tree.root(), "eliminated");
    round.find<Button>("ColiseumPersonalResult")->pressed.emit();
    round.frames(1);
    words.check(round.tree.root(), "eliminated player's panel");
    round.find<Button>("ResultWatch")->pressed.emit();
    round.frames(1);
    round.knock_out({2, 3, 4, 5});
    round.frames(3);
    words.check(round.tree.root(), "round-end announcement");
    round.seconds(5.0);
    words.check(round.tree.root(), "results panel");
}

}  // namespace
}  // namespace velkstra::game
