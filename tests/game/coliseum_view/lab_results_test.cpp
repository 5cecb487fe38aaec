// The lab results' rows are the shared result rows: one per car in the order every results
// screen ranks them (a time-limit tie-break on eliminations, damage and health, cars tied on all
// three sharing a rank, the eliminated after the survivors, last out first), each with its pilot
// card and the tie-break's own figures.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "game/results/participant_results.hpp"
#include "game/results/pilot_card.hpp"
#include "arena_round_support.hpp"

namespace velkstra::game {
namespace {

using test_arena::Round;

TEST(ColiseumLabResults, RowsFollowTheSharedRankingWithTheTieBreakFigures) {
    Round round(6);
    ASSERT_TRUE(round.scene->start_match(6, 1));
    round.frames(1);
    Combat& c = round.scene->mirror_combat();
    // Slots 3 and 5 tie on every term; slot 1 leads on damage; slot 4 went out before slot 2.
    const int kills[] = {0, 1, 0, 1, 0, 1};
    const double dealt[] = {5.0, 40.125, 0.0, 12.5, 3.0, 12.5};
    for (int s = 0; s < 6; ++s) {
        c.kills[s] = kills[s];
        c.dealt[s] = dealt[s];
        c.health[s] = c.maximum[s] * 0.5;
    }
    c.health[3] = c.maximum[3] * 0.75;
    c.health[5] = c.maximum[5] * 0.75;
    c.health[4] = 0.0;
    c.health[2] = 0.0;
    c.eliminated = {4, 2};
    c.finish_at_limit();
    round.hud().build_results();

    const Record shared = records::get_list(participant_results::coliseum(c, 1), "rows");
    ASSERT_EQ(shared.size(), 6u);
    const std::vector<int> expected_slots = {1, 3, 5, 0, 2, 4};
    for (std::size_t i = 0; i < shared.size(); ++i) {
        auto* row = round.find<Control>("LabResultRow" + std::to_string(i));
        ASSERT_NE(row, nullptr) << i;
        const int slot = static_cast<int>(records::get_int(shared[i], "slot"));
        EXPECT_EQ(slot, expected_slots[i]) << i;
        EXPECT_EQ(row->get_meta("slot"), slot) << i;
        EXPECT_EQ(row->get_meta("rank"), shared[i]["rank"]) << i;
        auto* card = row->find_child_as<Control>("PilotIdentity");
        ASSERT_NE(card, nullptr) << i << ": the pilot's score row";
        Control* name = pilot_card::row_name(*card);
        ASSERT_NE(name, nullptr) << i;
        const auto* as_label = dynamic_cast<Label*>(name);
        const auto* as_button = dynamic_cast<Button*>(name);
        EXPECT_EQ(as_label ? as_label->text() : as_button ? as_button->text() : std::string(), round.scene->roster()[slot]) << i;
        EXPECT_EQ(row->find_child_as<Label>("Figure0")->text(), std::to_string(kills[slot])) << i;
    }
    EXPECT_EQ(shared[1]["rank"], 2);
    EXPECT_EQ(shared[2]["rank"], 2) << "tied on every term";
    EXPECT_EQ(round.find<Control>("LabResultRow0")->find_child_as<Label>("Figure1")->text(), "40.13");
    EXPECT_EQ(round.find<Control>("LabResultRow1")->find_child_as<Label>("Figure2")->text(), "75.00");
    EXPECT_EQ(round.find<Control>("LabResultRow4")->find_child_as<Label>("Figure2")->text(), "0.00");
    EXPECT_EQ(round.text("LabResultTitle"), "TEMPS ÉCOULÉ");
}

}  // namespace
}  // namespace velkstra::game
