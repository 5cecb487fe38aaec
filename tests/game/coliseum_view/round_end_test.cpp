// The end of a Coliseum round launched from the menus as the player sees it: the shared
// announcement plays once per round over the race screen and reveals the results panel, whose
// standings are the shared participants table; the next round of a series is announced anew
// and its table carries both rounds.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/option_button.hpp"
#include "game/coliseum_view/impact_feed.hpp"
#include "game/coliseum_view/results_panel.hpp"
#include "game/progression/profiles.hpp"
#include "game/results/participant_results.hpp"
#include "game/results/participants_table.hpp"
#include "game/results/round_end_transition.hpp"
#include "support/temp_dir.hpp"
#include "arena_round_support.hpp"

namespace velkstra::game {
namespace {

using test_arena::Round;

std::string label_text(const Control* root, const char* name) {
    const auto* l = root ? dynamic_cast<const Label*>(root->find_child(name, true)) : nullptr;
    return l ? l->text() : std::string("<missing ") + name + ">";
}

TEST(ColiseumRoundEnd, AnnouncedOncePerRoundThenTheSharedStandings) {
    test_support::TempDir dir;
    const std::string pilot = profiles::create("Léa");
    Round round(6, test_arena::series_preparation(pilot, 2));
    ASSERT_TRUE(round.scene->launched_from_menus());
    round.seconds(3.2);
    round.knock_out({1, 2, 3, 4, 5});
    round.frames(3);
    ASSERT_EQ(round.scene->combat().winner, 0);

    ColiseumHud& hud = round.hud();
    RoundEndTransition* a = hud.round_end;
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->running());
    EXPECT_EQ(a->last_id, round.scene->match_id());
    EXPECT_EQ(label_text(a->root, "AnnouncementEyebrow"), "COLISEUM · MANCHE 1 / 2");
    EXPECT_EQ(label_text(a->root, "AnnouncementTitle"), "VICTOIRE !");
    EXPECT_EQ(label_text(a->root, "AnnouncementNames"), "Léa");
    EXPECT_EQ(label_text(a->root, "AnnouncementReason"), "Dernier survivant");
    ASSERT_TRUE(hud.overlay);
    EXPECT_FALSE(hud.overlay->is_visible_in_tree()) << "the results wait for the announcement";

    round.seconds(RoundEndTransition::DURATION + 0.1);
    EXPECT_FALSE(a->running());
    ASSERT_TRUE(hud.overlay);
    EXPECT_TRUE(hud.overlay->is_visible_in_tree());
    EXPECT_FALSE(hud.race && hud.race->is_visible_in_tree()) << "the race screen has faded out";

    // Showing the results again (the personal-result button) announces nothing more.
    hud.show_results();
    round.frames(1);
    EXPECT_FALSE(a->running());

    auto* table = round.find<ParticipantsTable>("ResultParticipants");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->mode, participant_results::COLISEUM);
    EXPECT_EQ(table->rounds.size(), 1u);
    Control* mine = table->rows_box->find_control("ParticipantRow0");
    ASSERT_TRUE(mine);
    EXPECT_EQ(table->rows_box->children().front().get(), mine) << "the winner ranks first";
    EXPECT_EQ(mine->find_control_as<Button>("PilotButton")->text(), "VOUS · Léa");

    // The second round: a new id, a new announcement, and the table over both rounds.
    const std::string first_id = round.scene->match_id();
    ASSERT_TRUE(round.find<Button>("ResultNext"));
    round.find<Button>("ResultNext")->pressed.emit();
    round.frames(2);
    ASSERT_EQ(round.scene->series().number, 2);
    EXPECT_FALSE(a->running());
    round.seconds(3.2);
    round.knock_out({0, 2, 3, 4, 5});
    round.frames(3);
    ASSERT_EQ(round.scene->combat().winner, 1);
    EXPECT_NE(round.scene->match_id(), first_id);
    EXPECT_TRUE(a->running());
    EXPECT_EQ(a->last_id, round.scene->match_id());
    EXPECT_EQ(label_text(a->root, "AnnouncementEyebrow"), "COLISEUM · MANCHE 2 / 2");
    EXPECT_EQ(label_text(a->root, "AnnouncementTitle"), "MANCHE TERMINÉE");
    round.seconds(RoundEndTransition::DURATION + 0.1);
    table = round.find<ParticipantsTable>("ResultParticipants");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rounds.size(), 2u);
    EXPECT_EQ(table->rounds[0]["number"], 1);
    EXPECT_EQ(table->rounds[1]["number"], 2);
    EXPECT_EQ(table->period->item_text(0), "PARTIE");
    EXPECT_EQ(table->row_count(), 6);
}

// The rounds a series hands the table: earlier rounds from the series' records, ranked by wins
// then survival, the live one last; a missing record field never turns into a row.
TEST(ColiseumRoundEnd, SeriesRoundsFromTheRecordsAndTheLiveCombat) {
    test_support::TempDir dir;
    Round round(6, test_arena::series_preparation(profiles::create("Léa"), 3));
    round.seconds(3.2);
    round.knock_out({1, 2, 3, 4, 5});
    round.frames(3);
    ASSERT_TRUE(round.scene->combat().decided());
    Record rounds = coliseum_results_panel::rounds(*round.scene);
    ASSERT_EQ(rounds.size(), 1u) << "a decided round is not counted twice";
    EXPECT_EQ(rounds[0]["rows"][0]["slot"], 0);

    // A damaged record (a row without a slot) is skipped.
    ColiseumSeries damaged = round.scene->series();
    damaged.results.front()["comparison"]["rows"].push_back(Record{{"kills", 3}});
    damaged.advance();
    round.scene->take_series(damaged);
    round.scene->mirror_combat().winner = Combat::RUNNING;
    rounds = coliseum_results_panel::rounds(*round.scene);
    ASSERT_EQ(rounds.size(), 2u);
    EXPECT_EQ(rounds[0]["rows"].size(), 6u);
    EXPECT_EQ(rounds[0]["rows"][0]["slot"], 0) << "the round's winner first";
    EXPECT_EQ(rounds[0]["rows"][0]["rank"], 1);
    EXPECT_EQ(rounds[0]["resolved"], true);
    EXPECT_EQ(rounds[1]["resolved"], false) << "the live round last, unresolved while it runs";

    // A round received without some figures (an online round known from its history): they stay
    // empty, and a row the record leaves unranked comes last without a rank.
    ColiseumSeries partial = round.scene->series();
    for (Record& row : partial.results.front()["comparison"]["rows"])
        if (row.value("slot", -1) == 0) {
            row["assists"] = nullptr;
            row["health"] = nullptr;
            row["ranked"] = false;
        }
    round.scene->take_series(partial);
    rounds = coliseum_results_panel::rounds(*round.scene);
    const Record& rows = rounds[0]["rows"];
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5]["slot"], 0);
    EXPECT_TRUE(rows[5]["rank"].is_null());
    EXPECT_TRUE(rows[5]["assists"].is_null());
    EXPECT_TRUE(rows[5]["health"].is_null());
    EXPECT_TRUE(rows[5]["damage"].is_number()) << "a reported figure stays";
    EXPECT_EQ(rows[0]["rank"], 1) << "the others are ranked among themselves";
}

}  // namespace
}  // namespace velkstra::game


namespace velkstra::game {

// The impact feed sits under the round line once the screen is laid out (it entered the tree
// before the first layout and used to stay at the top, over the clock), and follows it when the
// screen changes size.
TEST(ColiseumImpactFeedPlace, UnderTheRoundLineAndClearOfTheClock) {
    test_support::TempDir dir;
    test_arena::Round round(6, test_arena::series_preparation(profiles::create("Léa"), 1));
    round.seconds(3.2);
    const ColiseumHud& hud = round.hud();
    ASSERT_NE(hud.impact_feedback, nullptr);
    ASSERT_NE(hud.round_line, nullptr);
    const auto check = [&](const char* when) {
        const Rect2 feed = hud.impact_feedback->global_rect();
        const Rect2 line = hud.round_line->global_rect();
        EXPECT_GE(feed.position.y, line.end().y) << when;
        EXPECT_FALSE(feed.intersects(hud.clock->global_rect())) << when;
    };
    check("first frames");
    round.tree.service<UiRoot>().set_viewport_size({844, 390});
    round.frames(2);
    check("phone size");
}

}  // namespace velkstra::game
