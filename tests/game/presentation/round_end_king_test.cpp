// A solo three-round King match seen by the player: a hold wins round 1, the announcement names
// it, a tap too early does nothing and one after a second shows the results, whose table holds
// the round; during the round the participants toggle lists the pilots, bots marked IA.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/progression/profiles.hpp"
#include "game/results/king_roster.hpp"
#include "game/results/participants_table.hpp"
#include "game/results/round_end_transition.hpp"
#include "game/round/shell_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;
using test_support::ShellFixture;

namespace {
// Turns seconds into fixture steps for the waits below. Those are upper limits, 12 s being 720
// steps; step_until stops as soon as its condition holds.
constexpr int STEPS_PER_SECOND = 60;
}

TEST(RoundEndKing, AHoldWinsTheFirstOfThreeRoundsAndTheResultsFollowTheAnnouncement) {
    ShellFixture r;
    UiHarness ui{r.tree, {1280, 720}};
    GameShell& s = *r.scene;
    ASSERT_TRUE(s.presentation);
    // Chosen before the round starts, because the roster, the announcement and the results table
    // are all expected to show this pilot's name.
    s.progression_profile_id = profiles::create("Testeur");
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(2), true, false));
    r.step();
    ui.layout();

    // During the round: the toggle counts the pilots and opens their lines.
    KingRoster* roster = s.presentation->roster();
    ASSERT_TRUE(roster);
    // The id is kept rather than the pointer: the next round replaces the roster, and a new object
    // could be given the old one's address.
    const ObjectId first_roster = roster->instance_id();
    EXPECT_TRUE(roster->is_visible_in_tree());
    EXPECT_EQ(roster->toggle->text(), "2");
    EXPECT_EQ(roster->toggle->tooltip_text, "PARTICIPANTS · 2");
    ASSERT_TRUE(ui.tap("ParticipantsToggle"));
    EXPECT_TRUE(roster->panel->is_visible());
    ASSERT_EQ(roster->entries.size(), 2u);
    EXPECT_EQ(static_cast<Label*>(roster->entries[0].name)->text(), "VOUS · Testeur");
    const std::string bot = roster->entries[1].meta->text();
    EXPECT_TRUE(bot.ends_with(" · IA")) << bot;

    r.pin_on_deck(s.round().car());
    ASSERT_TRUE(r.step_until([&] { return s.round().match_info().phase == MatchPhase::Finished; }, 12 * STEPS_PER_SECOND));
    // Makes sure the pinned car won by holding the deck and not by another ending, since the
    // reason text checked below depends on it.
    ASSERT_EQ(s.round().round_score().finish_reason, "hold");
    RoundEndTransition* a = s.presentation->announcement();
    ASSERT_TRUE(a->running());
    ui.layout();
    EXPECT_TRUE(ui.is_visible("RoundEndAnnouncement"));
    EXPECT_FALSE(ui.is_visible("RoundResults"));
    EXPECT_EQ(ui.text_of("AnnouncementEyebrow"), "VIVO ZA DOV ORIR · MANCHE 1 / 3");
    EXPECT_EQ(ui.text_of("AnnouncementTitle"), "VICTOIRE !");
    EXPECT_EQ(ui.text_of("AnnouncementNames"), "Testeur");
    EXPECT_EQ(ui.text_of("AnnouncementSubtitle"), "remporte la manche");
    EXPECT_EQ(ui.text_of("AnnouncementReason"), "Maintien validé · 5 secondes");
    EXPECT_FALSE(roster->is_visible_in_tree()) << "no roster once the round is finished";

    while (a->elapsed() < 0.8) r.step();
    // The tap's return value is left unchecked, as only its lack of effect matters here; the one
    // after 1.05 s is asserted because it must land.
    ui.tap("ViewResults");
    EXPECT_TRUE(a->running());
    EXPECT_FALSE(a->revealing()) << "a tap at 0.8 s does nothing";
    while (a->elapsed() < 1.05) r.step();
    ui.layout();
    ASSERT_TRUE(ui.tap("ViewResults"));
    EXPECT_TRUE(a->revealing());
    // 20 steps, a third of a second, are enough for the reveal to finish and hand over to the
    // results.
    r.step(20);
    ui.layout();
    EXPECT_FALSE(a->running());
    EXPECT_FALSE(ui.is_visible("RoundEndAnnouncement"));
    EXPECT_TRUE(ui.is_visible("RoundResults"));
    EXPECT_FALSE(ui.is_visible("GameUI"));

    ParticipantsTable* table = s.presentation->flow().results().participants_table;
    ASSERT_EQ(table->period->item_count(), 1);
    EXPECT_EQ(table->period->item_text(0), "MANCHE 1");
    std::vector<std::string> headers;
    for (const auto& c : table->header->children()) headers.push_back(static_cast<Label*>(c.get())->text());
    EXPECT_EQ(headers, (std::vector<std::string>{"#", "PILOTE", "MONTÉES / ESSAIS", "DÉFENSES", "À BORD", "POINTS"}));
    Control* mine = table->rows_box->find_control("ParticipantRow0");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->find_control_as<Button>("PilotButton")->text(), "VOUS · Testeur");
    const std::string points = static_cast<Label*>(mine->find_control("Cell_points"))->text();
    // Points are written with a decimal comma, as in "12,5", so a value printed with a point or as
    // a whole number fails here.
    EXPECT_NE(points.find(','), std::string::npos) << points;
    // The row was found by name, so comparing it with the first child tests the order of the table
    // itself.
    EXPECT_EQ(table->rows_box->children().front().get(), mine) << "the winner ranks first";

    // The next round shows the race again with a new roster, and announces its own end.
    s.round().next_round();
    // The step lets the presentation follow the round change before the layout and visibility are
    // read.
    r.step();
    ui.layout();
    EXPECT_FALSE(ui.is_visible("RoundResults"));
    ASSERT_TRUE(s.presentation->roster());
    EXPECT_NE(s.presentation->roster()->instance_id(), first_roster) << "a new roster each round";
    // Nobody is pinned this time: the round has to end by itself within 20 s, whoever wins it, so
    // no winner's name is checked.
    ASSERT_TRUE(r.step_until([&] { return s.round().match_info().phase == MatchPhase::Finished; }, 20 * STEPS_PER_SECOND));
    // The same announcement object serves every round, unlike the roster, so it must be able to
    // run again after having finished.
    EXPECT_TRUE(a->running());
    EXPECT_EQ(ui.text_of("AnnouncementEyebrow"), "VIVO ZA DOV ORIR · MANCHE 2 / 3");
    // The id joins the match id and the round number; without the ":2" the second round of a match
    // could not be told from the first.
    EXPECT_EQ(a->last_id, s.round().progression_match_id() + ":2");
}
