// The King results screen: what `display` shows for a won round, a round without winner, a shared
// win, the last round of a match, the XP panel for each kind of report, the score texts, and the
// result key that keeps a reopened result's report without crediting anything again.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/round/match_state.hpp"
#include "game/results/participants_table.hpp"
#include "game/results/result_xp_layout.hpp"
#include "game/screens/result_parts.hpp"
#include "game/screens/round_results.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Builds a finished round as the screen receives it. `rounds` goes to `target_wins`, shown as the
// total in "MANCHE 2 / 3"; in the cases below the match is complete once `round` equals it.
// Scores, victories and names share one index, the seat, and seat 0 is the local pilot.
MatchState match(int round, int rounds, std::vector<double> scores, std::vector<int> victories, std::vector<int> winners,
                 std::vector<int> champions = {}) {
    MatchState m;
    m.phase = MatchPhase::Finished;
    m.round_number = round;
    m.target_wins = rounds;
    m.scores = std::move(scores);
    m.victories = std::move(victories);
    m.round_winners = std::move(winners);
    m.champions = std::move(champions);
    // Every seat gets the same row, so the round details read "4,5 points" for each pilot whatever
    // the match scores are.
    Record row{{"bonuses", Record::array()}, {"total", 4.5}};
    m.last_round = Record::array();
    for (std::size_t i = 0; i < m.scores.size(); ++i) m.last_round.push_back(row);
    // Only seat 0 holds a distinction, which the details show as "Pilote +4 · 12 s"; it is added
    // after the loop so the other seats' rows keep an empty list.
    m.last_round[0]["bonuses"].push_back({{"kind", "Roi du plateau"}, {"points", 4.0}, {"metric", "12 s"}, {"shared", false}});
    m.history = Record::array();
    for (int r = 0; r < round; ++r) m.history.push_back({{"scores", m.last_round}});
    return m;
}

const std::vector<std::string> NAMES = {"Pilote", "Rita", "Oskar"};

// The results screen in a 1280 by 720 tree of its own, counting its two requests. The initialisers
// run in the order written: tree, harness, then the screen, which the tree owns. The lambdas hold
// `this`, so the object must not move.
struct Screen {
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    RoundResults* results = tree.root()->emplace_child<RoundResults>();
    int nexts = 0, menus = 0;
    Screen() {
        // The screen asks this function for the round's surroundings, so a test can put another in
        // its place before `display`. The fixed `match_id` lets the same round shown twice count
        // as one result.
        results->context_source = [] { return Record{{"track", "Docks"}, {"match_id", "m1"}, {"models", {3, 1, 2}}}; };
        results->next_requested.connect([this] { ++nexts; });
        results->menu_requested.connect([this] { ++menus; });
        ui.layout();
    }
    std::string text(const char* name) const { return ui.text_of(name); }
};

}  // namespace

// In these cases no winner gives SANS VAINQUEUR, several give ÉGALITÉ even with the local pilot
// among them, and a single one gives VICTOIRE or DÉFAITE by whether it is seat 0. The cup shows
// for a sole local win only.
TEST(RoundResults, DisplayOfEachKindOfResult) {
    struct Case {
        const char* what;
        MatchState m;
        const char* stage;
        const char* heading;
        bool cup;
        const char* subtitle;
        const char* next;
    };
    // After round 2 of 3 the button offers round 3 of 3; after round 3 of 3 the match is over, so
    // the stage drops its numbers, the subtitle says final and the button offers a replay. The
    // subtitle joins several winners with a slash and leaves the names out when there are none.
    const Case cases[] = {
        {"a won round", match(2, 3, {24, 5, 3}, {1, 0, 0}, {0}), "VIVO ZA DOV ORIR · MANCHE 2 / 3", "VICTOIRE !", true,
         "Pilote · Classement provisoire · Docks", "CONTINUER · MANCHE 3 / 3  ›"},
        {"a timeout without winner", match(1, 3, {3, 2, 1}, {0, 0, 0}, {}), "VIVO ZA DOV ORIR · MANCHE 1 / 3", "SANS VAINQUEUR", false,
         "Classement provisoire · Docks", "CONTINUER · MANCHE 2 / 3  ›"},
        {"an overtime shared", match(1, 3, {24, 1, 24}, {1, 0, 1}, {0, 2}), "VIVO ZA DOV ORIR · MANCHE 1 / 3", "ÉGALITÉ", false,
         "Pilote / Oskar · Classement provisoire · Docks", "CONTINUER · MANCHE 2 / 3  ›"},
        {"a round lost", match(1, 2, {4, 24, 1}, {0, 1, 0}, {1}), "VIVO ZA DOV ORIR · MANCHE 1 / 2", "DÉFAITE", false,
         "Rita · Classement provisoire · Docks", "CONTINUER · MANCHE 2 / 2  ›"},
        {"the last round, one champion", match(3, 3, {30, 50, 2}, {1, 2, 0}, {0}, {1}), "VIVO ZA DOV ORIR · PARTIE TERMINÉE",
         "DÉFAITE", false, "Rita · Classement final · Docks", "REJOUER  ›"},
        // The heading reads the match's champions, not the last round's winner.
        {"the last round, two champions", match(3, 3, {44, 44, 2}, {2, 2, 0}, {0}, {0, 1}), "VIVO ZA DOV ORIR · PARTIE TERMINÉE",
         "ÉGALITÉ", false, "Pilote / Rita · Classement final · Docks", "REJOUER  ›"},
        {"a match nobody scored", match(2, 2, {0, 0, 0}, {0, 0, 0}, {}, {}), "VIVO ZA DOV ORIR · PARTIE TERMINÉE", "SANS VAINQUEUR",
         false, "Classement final · Docks", "REJOUER  ›"},
    };
    for (const Case& c : cases) {
        Screen s;
        s.results->display(c.m, NAMES, 3);
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(s.ui.is_visible("RoundResults"));
        EXPECT_EQ(s.text("ResultsStage"), c.stage);
        EXPECT_EQ(s.text("ResultsHeading"), c.heading);
        EXPECT_EQ(s.results->victory_cup->is_visible(), c.cup);
        EXPECT_EQ(s.text("ResultsSubtitle"), c.subtitle);
        EXPECT_EQ(s.text("ResultsNext"), c.next);
        EXPECT_EQ(s.text("ResultsTableTitle"), c.m.is_complete() ? "CLASSEMENT FINAL" : "CLASSEMENT PROVISOIRE");
        EXPECT_FALSE(s.results->details->is_visible());
    }
}

TEST(RoundResults, TheIdentityBadgeFeaturesTheWinnerOrTheLocalPilot) {
    Screen s;
    s.results->display(match(1, 3, {4, 24, 1}, {0, 1, 0}, {1}), NAMES, 3);
    // No roster: the name and the portrait of its car.
    Control* identity = s.results->king_identity_box->find_control("IdentityPilot");
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->find_control_as<Button>("PilotName")->text(), "Rita");
    EXPECT_TRUE(identity->find_control("VehiclePortrait"));
    EXPECT_EQ(s.text("IdentityLine"), "24 POINTS · 1 VICTOIRE(S)");
    s.results->display(match(1, 3, {24, 1, 24.000001}, {1, 0, 1}, {0, 2}), NAMES, 3);
    // Looked up again after the second `display`, since the badge's contents may have been
    // replaced and the old pointer must not be used.
    identity = s.results->king_identity_box->find_control("IdentityPilot");
    EXPECT_EQ(identity->find_control_as<Button>("PilotName")->text(), "Pilote") << "a shared win features the local pilot";
}

TEST(RoundResults, DetailsListRoundsAndDistinctionsInRankingOrder) {
    Screen s;
    s.results->display(match(2, 3, {10, 30, 10.000001}, {0, 1, 1}, {1}), NAMES, 3);
    // Seat 1 leads with 30. Seats 0 and 2 differ by a millionth, which counts as equal, and seat 2
    // comes next with one victory to none, giving 1, 2, 0.
    EXPECT_EQ(RoundResults::ranking(match(2, 3, {10, 30, 10.000001}, {0, 1, 1}, {1}), 3), (std::vector<int>{1, 2, 0}))
        << "nearly equal scores go by victories";
    EXPECT_EQ(RoundResults::ranking(match(1, 3, {5, 5}, {1, 1}, {0, 1}), 2), (std::vector<int>{0, 1})) << "then by slot";
    ASSERT_TRUE(s.ui.tap("ResultsDetailsButton"));
    EXPECT_TRUE(s.results->details->is_visible());
    std::vector<std::string> lines;
    for (const auto& panel : s.results->details->children())
        if (auto* l = dynamic_cast<Label*>(panel.get())) lines.push_back(l->text());
    EXPECT_EQ(lines.front(), "TOTAL DES POINTS · VICTOIRES POUR DÉPARTAGER");
    const Control* first = s.results->details->find_control("ResultsPanelColumn");
    ASSERT_NE(first, nullptr);
    std::vector<std::string> round_one;
    // The cast is unchecked: it needs every child of this column to be a label.
    for (const auto& child : first->children()) round_one.push_back(static_cast<Label*>(child.get())->text());
    EXPECT_EQ(round_one, (std::vector<std::string>{"MANCHE 1", "Rita · 4,5 points", "Oskar · 4,5 points", "Pilote · 4,5 points"}));
    bool king = false, unawarded = false;
    // Distinctions lie deeper in the panels, hence the recursion; the `std::function` gives the
    // lambda a name it can call.
    std::function<void(const Node&)> walk = [&](const Node& n) {
        for (const auto& c : n.children()) {
            if (auto* l = dynamic_cast<const Label*>(c.get())) {
                if (l->text() == "Pilote +4 · 12 s") king = true;
                if (l->text() == "Non attribué") unawarded = true;
            }
            walk(*c);
        }
    };
    walk(*s.results->details);
    EXPECT_TRUE(king);
    EXPECT_TRUE(unawarded);
    // Neither request closes the screen, so the second button can still be tapped after the first.
    ASSERT_TRUE(s.ui.tap("ResultsNext"));
    ASSERT_TRUE(s.ui.tap("ResultsMenu"));
    EXPECT_EQ(s.nexts, 1);
    EXPECT_EQ(s.menus, 1);
}

TEST(RoundResults, TheXpPanelForEachReport) {
    // A full report: 40 + 0 + 60 + 40 makes the gain of 140. The zero `party` part and the zero
    // season gain get no line, and the one entry of `new` becomes the badge count.
    const Record gain{{"error", "ok"},
                      {"trial", false},
                      {"new", {"v2_ramp_rounds_1"}},
                      {"xp",
                       {{"gain", 140},
                        {"detail", {{"round", 40}, {"party", 0}, {"win", 60}, {"actions", 40}}},
                        {"after", {{"level", 3}, {"current", 120}, {"needed", 200}, {"total", 370}}},
                        {"season", {{"gain", 0}}}}}};
    // The same result reported a second time keeps its figures and its confirmation; the flag only
    // adds the line saying it was already recorded.
    Record duplicate = gain;
    duplicate["duplicate"] = true;
    struct Case {
        const char* what;
        Record report;
        std::vector<std::string> lines;
        bool confirmed;
        std::string status;
    };
    // A gain is confirmed only when the status is "ok", the vehicle is no trial and `xp` holds a
    // gain. An empty report means the result is still awaited and leaves the status text empty,
    // unlike a report with content but no "ok", which reads as a failed save. Unusable numbers
    // fall back: an infinite gain to 0, a level of 1e300 to 1, a current of -5 to 0 and a needed
    // of 0 to 1.
    const Case cases[] = {
        {"a gain", gain,
         {"XP COMMUNS", "+140 XP", "Participation active", "+40", "Victoire", "+60", "Actions efficaces", "+40", "NIVEAU 3",
          "120 / 200 XP", "BADGES OBTENUS : 1"},
         true, ""},
        {"a duplicate", duplicate,
         {"XP COMMUNS", "+140 XP", "RÉSULTAT DÉJÀ ENREGISTRÉ", "Participation active", "+40", "Victoire", "+60", "Actions efficaces",
          "+40", "NIVEAU 3", "120 / 200 XP", "BADGES OBTENUS : 1"},
         true, ""},
        {"a trial vehicle", Record{{"error", "ok"}, {"trial", true}, {"xp", {{"gain", 0}}}}, {"ESSAI VÉHICULE · AUCUN GAIN XP"}, false,
         "ESSAI VÉHICULE · AUCUN GAIN XP"},
        {"a failed save", Record{{"error", "disk"}, {"xp", {{"gain", 140}}}},
         {"XP COMMUNS", "PROGRESSION NON SAUVEGARDÉE", "Vérifie l’espace disponible. Aucun gain confirmé."}, false,
         "PROGRESSION NON SAUVEGARDÉE"},
        // A report without its status is no success: it never shows a gain.
        {"no status", Record{{"xp", {{"gain", 140}}}},
         {"XP COMMUNS", "PROGRESSION NON SAUVEGARDÉE", "Vérifie l’espace disponible. Aucun gain confirmé."}, false,
         "PROGRESSION NON SAUVEGARDÉE"},
        {"waiting", Record::object(), {"XP COMMUNS", "EN ATTENTE DU RÉSULTAT"}, false, ""},
        {"an empty report", Record{{"error", "ok"}, {"xp", Record::object()}}, {"XP COMMUNS"}, false, ""},
        {"numbers out of range",
         Record{{"error", "ok"},
                {"xp", {{"gain", std::numeric_limits<double>::infinity()}, {"after", {{"level", 1e300}, {"current", -5}, {"needed", 0}}}}}},
         {"XP COMMUNS", "+0 XP", "NIVEAU 1", "0 / 1 XP"}, true, ""},
    };
    for (const Case& c : cases) {
        Screen s;
        s.results->display(match(1, 3, {24, 5, 3}, {1, 0, 0}, {0}), NAMES, 3);
        s.results->show_progression(c.report);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.results->xp_lines(), c.lines);
        EXPECT_EQ(s.results->xp_layout->confirmed, c.confirmed);
        EXPECT_EQ(s.results->xp_layout->status, c.status);
    }
}

TEST(RoundResults, TheSameResultKeepsItsReportAndANewOneWaits) {
    Screen s;
    const MatchState m = match(1, 3, {24, 5, 3}, {1, 0, 0}, {0});
    s.results->display(m, NAMES, 3);
    s.results->show_progression(Record{{"error", "ok"}, {"xp", {{"gain", 75}}}});
    // Hiding the screen does not forget the report, and the second `display` gets the same match
    // and round, so the gain stays instead of going back to waiting.
    s.results->hide();
    s.results->display(m, NAMES, 3);  // play resumed on the finished round
    EXPECT_EQ(s.text("XpGain"), "+75 XP");
    MatchState next = m;
    // The round number alone differs, with the same `match_id` and scores, and that is enough to
    // make a new result whose report has not come.
    ++next.round_number;
    s.results->display(next, NAMES, 3);
    EXPECT_EQ(s.results->xp_lines(), (std::vector<std::string>{"XP COMMUNS", "EN ATTENTE DU RÉSULTAT"}));
}

TEST(RoundResults, AnOnlineMatchOfTheOlderQueueShowsNoXp) {
    Screen s;
    s.results->context_source = [] { return Record{{"global_test", true}}; };
    s.results->display(match(1, 3, {24, 5, 3}, {1, 0, 0}, {0}), NAMES, 3);
    s.results->show_progression(Record{{"error", "ok"}, {"xp", {{"gain", 75}}}});
    EXPECT_EQ(s.results->xp_lines(), (std::vector<std::string>{"EN LIGNE · AUCUN GAIN XP"}));
    // `show_progression` goes by this flag and does not ask the context again, so clearing it lets
    // the same report through.
    s.results->online_test_result = false;
    s.results->show_progression(Record{{"error", "ok"}, {"xp", {{"gain", 75}}}});
    EXPECT_EQ(s.text("XpGain"), "+75 XP");
}

TEST(RoundResults, NoParticipantsShowNoRowsAndClampNothing) {
    Screen s;
    // With no participants, seat 0 is already past the count, so the winner listed there is
    // ignored instead of being looked up in an empty list.
    s.results->display(match(1, 3, {}, {}, {0}), {}, 0);
    EXPECT_TRUE(s.ui.is_visible("RoundResults"));
    EXPECT_EQ(s.results->participants_table->row_count(), 0);
    EXPECT_EQ(s.text("ResultsHeading"), "SANS VAINQUEUR") << "a winner slot past the count is none";
    // The three lengths disagree: one name, two scores, a count of five. The scores bound the
    // rows, and the second row must do without a given name.
    s.results->display(match(1, 3, {24, 5}, {1, 0}, {0}), {"Pilote"}, 5);
    EXPECT_EQ(s.results->participants_table->row_count(), 2) << "rows only for the seats the round scored";
}

TEST(RoundResults, ScoreTexts) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole values, or values a hair away from one, print without decimals: 3.9999999 gives 4, and
    // -0.0000001 gives 0 without a minus sign. Others take a comma and up to two decimals, with
    // one kept even when it rounds to zero, as 2.004 gives "2,0". Not-a-number reads as 0. 1e20 is
    // beyond a 64-bit integer, so converting through one would lose it.
    const Case cases[] = {{12, "12"},       {12.5, "12,5"}, {12.25, "12,25"}, {3.9999999, "4"}, {2.004, "2,0"},
                          {-1.5, "-1,5"},   {0, "0"},       {-0.0000001, "0"}, {std::numeric_limits<double>::quiet_NaN(), "0"},
                          {1e20, "100000000000000000000"}};
    for (const Case& c : cases) EXPECT_EQ(RoundResults::points(c.value), c.text) << c.value;
}

TEST(RoundResults, CompactScreensShrinkTheHeadingAndFooter) {
    Screen s;
    s.results->display(match(1, 3, {24, 5, 3}, {1, 0, 0}, {0}), NAMES, 3);
    s.ui.frame();
    EXPECT_EQ(s.results->heading->font_size, 62);
    EXPECT_TRUE(s.ui.is_visible("ResultsIdentity"));
    // The screen adapts at the next frame after a resize, with no second `display`: at 800 by 480
    // the heading goes from 62 to 38 and the identity badge gives up its room.
    s.ui.resize({800, 480});
    s.ui.frame();
    EXPECT_TRUE(s.results->xp_layout->compact);
    EXPECT_EQ(s.results->heading->font_size, 38);
    EXPECT_FALSE(s.ui.is_visible("ResultsIdentity"));
    EXPECT_EQ(s.results->next_button->font_size, 20);
}

// Eight pilots, the player last: at a desktop's and a phone's size the standings open on their
// first row (the leader), the player's row waiting further down the list, and the identity
// badge's score line stays inside its panel, above the separator under the header.
TEST(RoundResults, TheStandingsOpenOnTheLeaderAndTheBadgeKeepsItsLineAtEverySize) {
    const std::vector<std::string> eight = {"Pilote", "Rita", "Oskar", "Nadia", "Ines", "Milo", "Jade", "Sven"};
    for (const Vector2 size : {Vector2(1280, 720), Vector2(1168, 540)}) {
        SCOPED_TRACE(size.x);
        Screen s;
        s.ui.resize(size);
        // Seat 0, the local pilot, has no points, so it ranks eighth and seat 1 leads with 30. A
        // list that scrolled to the player's own row could push the leader out of sight.
        s.results->display(match(1, 3, {0, 30, 25, 20, 15, 10, 5, 2}, {0, 1, 0, 0, 0, 0, 0, 0}, {1}), eight, 8);
        s.ui.frame();
        s.ui.frame();
        EXPECT_EQ(s.results->participants_table->rows_scroll->scroll_vertical(), 0) << "the list opens at its top";
        EXPECT_EQ(s.results->scroll->scroll_vertical(), 0) << "and so does the left column";
        const Rect2 list = s.results->participants_table->rows_scroll->global_rect();
        const Control* leader = s.ui.find("ParticipantRow1");
        ASSERT_NE(leader, nullptr);
        EXPECT_GE(leader->global_rect().position.y, list.position.y - 0.5f) << "the leader's row shows first";
        // Small screens hide the badge, so its place is checked only where it shows.
        if (s.ui.is_visible("ResultsIdentity")) {
            const Rect2 badge = s.ui.find("ResultsIdentity")->global_rect();
            const Rect2 line = s.ui.find("IdentityLine")->global_rect();
            EXPECT_LE(line.end().y, badge.end().y + 0.5f) << "the score line stays in its panel";
            EXPECT_LE(badge.end().y, s.ui.find("ResultsSeparator")->global_rect().position.y + 0.5f);
        }
    }
}

TEST(RoundResults, SubtitleAndDetailsNameTheTablesPilots) {
    // A weekly round hands over the seats' names of another list than its pilots: the screen
    // names the table's drivers everywhere.
    Screen s;
    // The pilots listed here win over the names given to `display`: seat 1 shows as "[BOT] Léo"
    // and not "[BOT] Sam". Seat 2 has an empty name, so it falls back to "Oskar".
    s.results->context_source = [] {
        return Record{{"track", "LES DOCKS"},
                      {"match_id", "w1"},
                      {"pilots", {Record{{"name", "Pilote"}}, Record{{"name", "[BOT] Léo"}, {"bot", true}},
                                  Record{{"name", ""}, {"bot", true}}}}};
    };
    s.results->display(match(2, 2, {4, 24, 1}, {0, 2, 0}, {1}, {1}), {"Pilote", "[BOT] Sam", "Oskar"}, 3);
    s.ui.layout();
    EXPECT_EQ(s.text("ResultsSubtitle"), "[BOT] Léo · Classement final · LES DOCKS");
    std::vector<std::string> texts;
    // Walks hidden controls too, so the round details are read although this test never opens
    // them.
    std::function<void(const Node&)> walk = [&](const Node& n) {
        if (const auto* l = dynamic_cast<const Label*>(&n)) texts.push_back(l->text());
        for (const auto& c : n.children()) walk(*c);
    };
    walk(*s.results);
    bool leo_in_details = false;
    for (const std::string& t : texts) {
        EXPECT_EQ(t.find("[BOT] Sam"), std::string::npos) << t;
        leo_in_details = leo_in_details || t.rfind("[BOT] Léo · ", 0) == 0;
    }
    EXPECT_TRUE(leo_in_details) << "the round details name the same driver";
    // A pilot without a name keeps the seat's name.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Oskar · 4,5 points"), texts.end());
}

// Opened, the round details take the standings' place: at no size does a second scrolling list
// show inside the column's own, and the same button brings the standings back.
TEST(RoundResults, DetailsReplaceTheStandingsInsteadOfNestingASecondList) {
    const std::vector<std::string> eight = {"Pilote", "Rita", "Oskar", "Nadia", "Ines", "Milo", "Jade", "Sven"};
    for (const Vector2 size : {Vector2(1280, 720), Vector2(844, 390)}) {
        SCOPED_TRACE(size.x);
        Screen s;
        s.ui.resize(size);
        s.results->display(match(3, 3, {0, 30, 25, 20, 15, 10, 5, 2}, {0, 1, 0, 0, 0, 0, 0, 0}, {1}), eight, 8);
        s.ui.frame();
        // On a small screen the button can lie outside the visible part of the column, where a tap
        // would miss it.
        s.results->scroll->ensure_control_visible(s.results->details_button);  // the player scrolls to it
        s.ui.frame();
        ASSERT_TRUE(s.ui.tap("ResultsDetailsButton"));
        s.ui.frame();
        EXPECT_TRUE(s.ui.is_visible("ResultsDetails"));
        EXPECT_FALSE(s.ui.is_visible("RowsScroll")) << "no list scrolls inside the details' column";
        // The button names where it leads, so its caption changes with the view: the standings
        // while the details show, the details otherwise.
        EXPECT_EQ(s.results->details_button->text(), "‹  CLASSEMENT");
        ASSERT_TRUE(s.ui.tap("ResultsDetailsButton"));
        s.ui.frame();
        EXPECT_FALSE(s.ui.is_visible("ResultsDetails"));
        EXPECT_TRUE(s.ui.is_visible("RowsScroll"));
        EXPECT_EQ(s.results->details_button->text(), "DÉTAIL DES MANCHES ET DISTINCTIONS  ›");
    }
}
