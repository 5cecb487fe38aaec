// The race rosters: the King lines' live facts in both languages, the toggle with its count, the
// availability rule, and the Fugitif lines' reconnection; the XP layout's compact rule.
#include <gtest/gtest.h>

#include "game/round/king_round_probe.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/results/king_roster.hpp"
#include "game/results/pilot_card.hpp"
#include "game/results/result_xp_layout.hpp"
#include "game/round/king_round.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {
// One seat per case: a named human, a bot, and an empty record without a name. Seat 2 therefore
// falls back to the translated default, "Driver" in English.
const Record PILOTS = Record::array({Record{{"name", "Alix"}}, Record{{"name", "Rita"}, {"bot", true}}, Record::object()});

// The initialisers of ui and game_ui use tree, so tree has to stay the first member. Members are
// built in declaration order and destroyed in reverse.
struct Hud {
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    Control* game_ui = tree.root()->emplace_child<Control>("GameUI");
    Hud() { game_ui->set_anchors_and_offsets_preset(LayoutPreset::FullRect); }
};
}  // namespace

TEST(KingRoster, LinesReadTheSeatsHoldPointsAndState) {
    Hud h;
    KingRound scene;
    // One driver per seat in PILOTS. This has to precede the two indexed writes below, since
    // resize is what creates the elements.
    KingRoundProbe::score(scene).drivers.resize(3);
    KingRoundProbe::score(scene).drivers[0].hold = 2.36;
    KingRoundProbe::score(scene).drivers[1].hold = 4.0;
    // Two scores for three seats: seat 2 has no entry and must read as 0 pt. 47.6 is shown as the
    // whole number 48.
    KingRoundProbe::match(scene).scores = {47.6, 12.0};
    KingRoster* roster = KingRoster::configure(*h.game_ui, PILOTS, 150, &scene, 0);
    h.ui.layout();
    // A hold above zero gives À BORD, and 2.36 is rounded to one decimal as 2,4. Seat 2 has a hold
    // of 0 and so reads EN COURSE.
    EXPECT_EQ(roster->facts(0), "2,4 / 5 s · 48 pt · À BORD");
    EXPECT_EQ(roster->facts(1), "4,0 / 5 s · 12 pt · IA") << "a bot's line always ends with IA";
    EXPECT_EQ(roster->facts(2), "0,0 / 5 s · 0 pt · EN COURSE");
    translation::set_locale("en");
    // facts() builds its text at the call, so the new locale shows at once. The labels are read
    // only after refresh() has rewritten them.
    EXPECT_EQ(roster->facts(0), "2.4 / 5 s · 48 pt · ABOARD");
    roster->refresh();
    EXPECT_EQ(static_cast<Label*>(roster->entries[0].name)->text(), "YOU · Alix");
    EXPECT_EQ(static_cast<Label*>(roster->entries[2].name)->text(), "Driver");
    // The locale is shared by the whole program. French has to come back because the checks below
    // and the other tests expect French text.
    translation::set_locale("fr");
    roster->refresh();
    EXPECT_EQ(static_cast<Label*>(roster->entries[0].name)->text(), "VOUS · Alix");
    EXPECT_EQ(roster->entries[1].meta->text(), "4,0 / 5 s · 12 pt · IA");
    // Live: a new hold shows within 0.1 s of frames.
    KingRoundProbe::score(scene).drivers[0].hold = 0.0;
    // Seven frames at 1/60 s make about 0.117 s, just past the 0.1 s interval. Six would land on
    // the limit itself, where rounding could decide. No refresh() is called, so the frames alone
    // must update the label.
    for (int i = 0; i < 7; ++i) h.ui.frame(1.0 / 60.0);
    EXPECT_EQ(roster->entries[0].meta->text(), "0,0 / 5 s · 48 pt · EN COURSE");

    // In a room, a seat whose link is down says so; a bot stays a bot.
    roster->reconnecting = [](int slot) { return slot == 0 || slot == 1; };
    EXPECT_EQ(roster->facts(0), "0,0 / 5 s · 48 pt · RECONNEXION");
    // The callback answers true for slot 1 as well, so this checks that IA takes precedence over
    // the reconnection state.
    EXPECT_EQ(roster->facts(1), "4,0 / 5 s · 12 pt · IA");
    translation::set_locale("en");
    EXPECT_EQ(roster->facts(0), "0.0 / 5 s · 48 pt · RECONNECTING");
    translation::set_locale("fr");

    KingRoster* alone = KingRoster::configure(*h.game_ui, PILOTS, 150, nullptr, 0);
    EXPECT_EQ(alone->facts(0), "0,0 / 5 s · 0 pt · EN COURSE") << "a missing scene shows zeros";
}

TEST(KingRoster, TheToggleShowsTheCountAndHidingClosesThePanel) {
    Hud h;
    KingRoster* roster = KingRoster::configure(*h.game_ui, PILOTS, 150, nullptr, 0);
    h.ui.layout();
    EXPECT_EQ(roster->toggle->text(), "3");
    EXPECT_EQ(roster->toggle->tooltip_text, "PARTICIPANTS · 3");
    EXPECT_EQ(roster->toggle->position(), Vector2(20, 150));
    EXPECT_FALSE(roster->panel->is_visible());
    ASSERT_TRUE(h.ui.tap("ParticipantsToggle"));
    EXPECT_TRUE(roster->panel->is_visible());
    // The panel opens 37 px under the top of the toggle: 150 + 37 = 187.
    EXPECT_EQ(roster->panel->position(), Vector2(20, 187));
    // The panel is still open from the tap. Hiding has to clear the pressed state, otherwise
    // making the roster available again would show it open.
    roster->set_available(false);
    roster->set_available(true);
    h.ui.layout();
    EXPECT_FALSE(roster->toggle->button_pressed()) << "shown again, the toggle is closed";
    EXPECT_FALSE(roster->panel->is_visible());
}

TEST(RaceRoster, FugitifLinesShowDistanceHoldAndReconnection) {
    Hud h;
    RaceRoster::Facts facts;
    facts.distances = {812.6, 40.0};
    facts.max_holds = {1.25, 0.0};
    facts.reconnecting = {false, true};
    const Record two = Record::array({Record{{"name", "Alix"}}, Record{{"name", "Rita"}}});
    // Slot 1 is the local player here, so VOUS moves to Rita's line. The facts come from the
    // callback, with no scene involved.
    RaceRoster* roster = RaceRoster::configure(*h.game_ui, two, 150, nullptr, [&] { return facts; }, 1, "fugitive");
    // configure() fills the labels itself, as no layout, frame or refresh comes before this read.
    // 1.25 lies exactly between two tenths and must give 1,3, so halves round up rather than to
    // the even digit.
    EXPECT_EQ(roster->entries[0].meta->text(), "813 m · 1,3 / 5 s · EN COURSE");
    EXPECT_EQ(roster->entries[1].meta->text(), "40 m · 0,0 / 5 s · RECONNEXION");
    EXPECT_EQ(static_cast<Label*>(roster->entries[1].name)->text(), "VOUS · Rita");
    // With an outside panel the toggle only opens and closes it.
    auto* list = h.game_ui->emplace_child<Control>("Opponents");
    RaceRoster* outside = RaceRoster::configure(*h.game_ui, two, 150, list);
    EXPECT_FALSE(list->is_visible());
    // Setting the pressed state in code must open the list just as a tap does, and needs no layout
    // pass first.
    outside->toggle->set_pressed(true);
    EXPECT_TRUE(list->is_visible());
    outside->set_available(false);
    EXPECT_FALSE(list->is_visible());
}

TEST(ResultXpLayout, CompactBelowTheSizeAndTheSummaryToggle) {
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    auto* screen = tree.root()->emplace_child<VBoxContainer>("Screen");
    screen->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* columns = screen->emplace_child<HBoxContainer>("Columns");
    auto* ranks = columns->emplace_child<Control>("Ranks");
    auto* divider = columns->emplace_child<Control>("Divider");
    auto* xp = columns->emplace_child<Control>("Xp");
    ResultXpLayout* layout = ResultXpLayout::attach(*columns, *ranks, *xp, *divider);
    ui.layout();
    layout->refresh();
    EXPECT_FALSE(layout->compact);
    EXPECT_FALSE(ui.is_visible("XPSummary"));
    EXPECT_TRUE(ranks->is_visible() && xp->is_visible() && divider->is_visible());
    // Columns was the only child of Screen, so a toggle inserted just before it becomes the first
    // child.
    EXPECT_EQ(screen->children().front().get(), layout->toggle) << "the toggle sits just before the columns";

    // The height stays at 720, so the narrower width alone triggers the compact form.
    ui.resize({1100, 720});
    layout->refresh();
    EXPECT_TRUE(layout->compact);
    EXPECT_EQ(ui.text_of("XPSummary"), "XP · EN ATTENTE · DÉTAIL XP ›");
    EXPECT_TRUE(ranks->is_visible());
    EXPECT_FALSE(xp->is_visible());
    EXPECT_FALSE(divider->is_visible());
    // The gain and the nested after.level replace the waiting text: 60 and 4 become "+60 XP · Niv.
    // 4".
    layout->set_report(Record{{"gain", 60}, {"after", {{"level", 4}}}}, true);
    EXPECT_EQ(ui.text_of("XPSummary"), "+60 XP · Niv. 4 · DÉTAIL XP ›");
    ASSERT_TRUE(ui.tap("XPSummary"));
    EXPECT_EQ(ui.text_of("XPSummary"), "‹ CLASSEMENT · +60 XP · Niv. 4");
    EXPECT_FALSE(ranks->is_visible());
    EXPECT_TRUE(xp->is_visible());
    layout->set_report(Record::object(), false, "ESSAI VÉHICULE · AUCUN GAIN XP");
    EXPECT_FALSE(layout->expanded) << "a new report returns to the standings";
    EXPECT_EQ(ui.text_of("XPSummary"), "ESSAI VÉHICULE · AUCUN GAIN XP · DÉTAIL XP ›");
    // Opens the XP side again so that the wide layout below has an open state to forget.
    ASSERT_TRUE(ui.tap("XPSummary"));
    ui.resize({1300, 700});
    layout->refresh();
    EXPECT_FALSE(layout->expanded) << "a wide screen forgets the open state";
    EXPECT_TRUE(ranks->is_visible() && xp->is_visible());

    // A report without a season and a season gain of 0 both give no line, so callers must accept a
    // null pointer.
    for (const Record& report : {Record::object(), Record{{"season", {{"gain", 0}}}}})
        EXPECT_EQ(xp_breakdown::season_line(*xp, report), nullptr);
    Label* line = xp_breakdown::season_line(*xp, Record{{"season", {{"gain", 35}}}});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "PASS DE SAISON +35 XP");
}
