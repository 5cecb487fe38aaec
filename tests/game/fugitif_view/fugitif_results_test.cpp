// The Fugitif results screen over a headless round whose result the test writes: stage line,
// title, cup, subtitle and main button by case, the English forms, the guest's XP column, and a
// second display that replaces the first.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "tests/game/fugitif/fugitif_match_probe.hpp"
#include "game/fugitif_view/fugitif_results.hpp"
#include "engine/ui/progress_bar.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/profiles.hpp"
#include "engine/ui/option_button.hpp"
#include "game/match/solo_series.hpp"
#include "game/results/participant_results.hpp"
#include "game/results/participants_table.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

// Members are built in declaration order and destroyed in reverse, so the tree must stay declared
// before the harness that refers to it. The match and the screen are plain pointers into the tree,
// which takes ownership of both when they are added; they are valid only as long as it keeps them.
struct ResultsScreen {
    test_support::TempDir dir;
    SceneTree tree;
    UiHarness ui{tree};
    FugitifMatch* match = nullptr;
    FugitifResults* screen = nullptr;
    SoloSeries series;

    // The locale is reset to French here, so a test that wants English must set it after building
    // the fixture, or its choice is overwritten. The match is configured before it joins the tree,
    // and the screen is added beside it as a sibling, not as its child.
    explicit ResultsScreen(bool duel = false, int bots = 4) {
        translation::set_locale("fr");
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.duel = duel;
        setup.bot_count = bots;
        setup.online_settings = duel;  // a duel with its own settings fields the pursuers asked for
        setup.session_id = "results-round";
        made->configure(std::move(setup));
        match = tree.root()->add(std::move(made));
        screen = tree.root()->add(std::make_unique<FugitifResults>());
    }
    // The locale is global and outlives the fixture. Without this, a test that switched to English
    // would leave it set for whatever runs next in the same process.
    ~ResultsScreen() { translation::set_locale("fr"); }
    // Writes the result straight into the match instead of playing a round, so each case costs no
    // simulation. It does not record the result in the series: a test that wants it counted as a
    // played round must call record first.
    void show(const Record& result) {
        FugitifMatchProbe::result(*match) = result;
        screen->display_fugitive(*match, &series);
        ui.layout();
    }
};

// Builds a result with one player, in slot 0, who is marked dead whatever the reason, even for
// "time_limit". A test that needs a survivor must change the player's entry itself. A winner of -1
// means that no slot won.
Record result(const char* status, const char* reason, int winner = -1, bool draw = false) {
    return Record{{"status", status}, {"reason", reason}, {"winner_slot", winner}, {"draw", draw},
                  {"players", Record::array({Record{{"slot", 0}, {"distance_m", 812.4}, {"survival_seconds", 64.2}, {"alive", false}}})}};
}

TEST(FugitifResults, SoloRoundsOfASeries) {
    const struct {
        const char* what;
        int rounds, number;
        Record result;
        // False for the interrupted round: its result is displayed without ever entering the
        // series, and the stage line must still read 1 / 1.
        bool recorded;
        const char* stage;
        const char* title;
        bool cup;
        const char* next;
    } cases[] = {
        {"round 1 of 3, caught", 3, 1, result("finished", "elimination"), true, "FUGITIF · MANCHE 1 / 3", "FIN DE MANCHE", false,
         "CONTINUER · MANCHE 2 / 3  ›"},
        {"last round, escaped", 3, 3, result("finished", "time_limit"), true, "FUGITIF · MANCHE 3 / 3", "FIN DE PARTIE", true,
         "REJOUER  ›"},
        {"interrupted", 1, 1, result("interrupted", "left"), false, "FUGITIF · MANCHE 1 / 1", "PARTIE INTERROMPUE", false,
         "REJOUER  ›"},
    };
    for (const auto& c : cases) {
        ResultsScreen s;
        s.series.configure(c.rounds);
        // Plays out the earlier rounds so that the series stands at the round under test. With
        // number 3 the loop runs for n = 1 and 2, recording and advancing each time, which leaves
        // round 3 current; with number 1 it does not run at all.
        for (int n = 1; n < c.number; ++n) {
            s.series.record(result("finished", "elimination"));
            s.series.advance();
        }
        if (c.recorded) s.series.record(c.result);
        s.show(c.result);
        EXPECT_EQ(s.ui.text_of("ResultsStage"), c.stage) << c.what;
        EXPECT_EQ(s.ui.text_of("ResultsHeading"), c.title) << c.what;
        // No case here names a winner slot, so a solo cup comes from how the round ended: the
        // escape on the time limit shows it, while being caught or interrupted does not.
        EXPECT_EQ(s.ui.is_visible("VictoryCup"), c.cup) << c.what;
        EXPECT_EQ(s.ui.text_of("ResultsNext"), c.next) << c.what;
        EXPECT_EQ(s.ui.text_of("ResultsMenu"), "RETOUR AU MENU") << c.what;
    }
}

TEST(FugitifResults, ARoomsNextButtonAndStageLineNameTheRoomsRounds) {
    // A room round has no series on the HUD: the room gives its own round and rounds, and its
    // duel is one round of them, not a whole match.
    const struct {
        const char* locale;
        int round, rounds;
        bool host;
        const char* next;
        const char* stage;
    } cases[] = {
        {"fr", 1, 3, true, "CONTINUER · MANCHE 2 / 3  ›", "FUGITIF · MANCHE 1 / 3"},
        {"fr", 2, 3, true, "CONTINUER · MANCHE 3 / 3  ›", "FUGITIF · MANCHE 2 / 3"},
        {"en", 1, 2, true, "CONTINUE · ROUND 2 / 2  ›", "FUGITIVE · ROUND 1 / 2"},
        {"fr", 1, 3, false, "CONTINUER · MANCHE 2 / 3  ›", "FUGITIF · MANCHE 1 / 3"},
    };
    for (const auto& c : cases) {
        // Built as a duel on purpose. A duel shown with a one-round series reads "PARTIE TERMINÉE"
        // on its stage line, whereas here the room's round numbers must take its place.
        ResultsScreen s(true);
        translation::set_locale(c.locale);
        s.match->set_network(true);
        FugitifMatchProbe::result(*s.match) = result("finished", "elimination");
        // The three room fields are set before the display call, which builds its texts from them.
        // The show helper is bypassed because it would pass the fixture's series, and a room round
        // has none.
        s.screen->room_round = c.round;
        s.screen->room_rounds = c.rounds;
        s.screen->room_next = c.host;
        s.screen->display_fugitive(*s.match, nullptr);
        s.ui.layout();
        // The text is checked in the guest's case too, where the button is hidden: it is still
        // filled in with the next round, 2 / 3 after round 1, and only its visibility differs from
        // the host's.
        EXPECT_EQ(s.ui.text_of("ResultsNext"), c.next) << c.round << "/" << c.rounds;
        EXPECT_EQ(s.ui.is_visible("ResultsNext"), c.host) << "only the host starts the room's next round";
        EXPECT_EQ(s.ui.text_of("ResultsStage"), c.stage) << c.round << "/" << c.rounds;
    }
}

TEST(FugitifResults, SubtitleNamesTheCourseOrSaysNothingWasWon) {
    ResultsScreen s;
    s.show(result("finished", "elimination"));
    const std::string line = s.ui.text_of("ResultsSubtitle");
    // The result claims 812.4 m, yet the subtitle says 0 m, so its distance does not come from the
    // player's entry in the result; the match itself was never run. Searching for a fragment
    // leaves the start of the line free.
    EXPECT_NE(line.find(" · 4 poursuivants · 0 m parcourus"), std::string::npos) << line;
    s.show(result("interrupted", "left"));
    EXPECT_EQ(s.ui.text_of("ResultsSubtitle"), "Aucune victoire attribuée.");
    EXPECT_EQ(s.ui.text_of("ResultsTableTitle"), "VOTRE COURSE");
}

// The local seat is slot 0, so winner 0 reads as a victory and winner 1 as a defeat. Both draws
// carry -1 with the draw flag set, and the reason then chooses between the time-limit subtitle and
// the one for two level trucks.
TEST(FugitifResults, DuelVerdictsForTheLocalSeat) {
    const struct {
        Record result;
        const char* title;
        bool cup;
        const char* subtitle_end;
    } cases[] = {
        // The pursuers the match fielded, not a fixed count.
        {result("finished", "elimination", 0), "VICTOIRE !", true, " · dernier survivant · 6 poursuivants"},
        {result("finished", "elimination", 1), "DÉFAITE", false, " · dernier survivant · 6 poursuivants"},
        {result("finished", "time_limit", -1, true), "ÉGALITÉ", false, "Temps écoulé · 2 minutes atteintes · Les Docks"},
        {result("finished", "elimination", -1, true), "ÉGALITÉ", false, "Deux camions à égalité · Les Docks"},
    };
    for (const auto& c : cases) {
        // Six pursuers differ from the fixture's default of four, so a subtitle with a fixed count
        // would fail here or in the English check below, which fields four.
        ResultsScreen s(true, 6);
        s.series.configure(1);
        s.show(c.result);
        EXPECT_EQ(s.ui.text_of("ResultsStage"), "FUGITIF · PARTIE TERMINÉE");
        EXPECT_EQ(s.ui.text_of("ResultsHeading"), c.title);
        EXPECT_EQ(s.ui.is_visible("VictoryCup"), c.cup) << c.title;
        const std::string sub = s.ui.text_of("ResultsSubtitle");
        EXPECT_TRUE(sub.size() >= std::strlen(c.subtitle_end) && sub.ends_with(c.subtitle_end)) << sub;
        EXPECT_EQ(s.ui.text_of("ResultsTableTitle"), "CLASSEMENT");
    }
    ResultsScreen s(true, 4);
    s.series.configure(1);
    translation::set_locale("en");
    s.show(result("finished", "elimination", 0));
    EXPECT_TRUE(s.ui.text_of("ResultsSubtitle").ends_with(" · last survivor · 4 pursuers")) << s.ui.text_of("ResultsSubtitle");
}

TEST(FugitifResults, EnglishGuestAndASecondDisplay) {
    ResultsScreen s;
    s.series.configure(3);
    translation::set_locale("en");
    s.series.record(result("finished", "elimination"));
    s.show(result("finished", "elimination"));
    EXPECT_EQ(s.ui.text_of("ResultsStage"), "FUGITIVE · ROUND 1 / 3");
    EXPECT_EQ(s.ui.text_of("ResultsHeading"), "ROUND COMPLETE");
    EXPECT_EQ(s.ui.text_of("ResultsNext"), "CONTINUE · ROUND 2 / 3  ›");
    EXPECT_EQ(s.ui.text_of("ResultsMenu"), "BACK TO MENU");
    EXPECT_EQ(s.ui.text_of("FugitifXpGuest"), "GUEST · NO PROGRESSION");
    EXPECT_EQ(s.ui.text_of("FugitifXpNote"), "No confirmed reward");
    EXPECT_EQ(s.ui.text_of("FugitifXpGain"), "+0 XP");

    s.show(result("finished", "elimination"));
    int names = 0, guests = 0;
    // Held in a std::function because the lambda calls itself. It walks the whole screen and
    // counts by name, since looking up a single node would succeed even if the first display's
    // copy were still there beside the new one.
    std::function<void(Node&)> count = [&](Node& n) {
        if (n.name() == "FugitifIdentityName") ++names;
        if (n.name() == "FugitifXpGuest") ++guests;
        for (const auto& c : n.children()) count(*c);
    };
    count(*s.screen);
    EXPECT_EQ(names, 1);
    EXPECT_EQ(guests, 1);
}

TEST(FugitifResults, StandingsAreTheSharedTableOverTheSeriesRounds) {
    ResultsScreen s;
    s.series.configure(3);
    s.series.record(result("finished", "elimination"));
    s.series.advance();
    // The second round is made to differ from the first: the shared helper always gives a dead
    // player at 812.4 m, so survival and distance are overwritten before the result is recorded.
    Record second = result("finished", "time_limit");
    second["players"][0]["alive"] = true;
    second["players"][0]["distance_m"] = 1204.0;
    s.series.record(second);
    s.show(second);
    ParticipantsTable* table = s.screen->participants_table;
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->is_visible_in_tree());
    EXPECT_EQ(table->mode, participant_results::FUGITIVE);
    // One entry for the whole match plus one for each recorded round gives three. The series is
    // also configured for three rounds, but the third has not been played and gets no entry.
    ASSERT_EQ(table->period->item_count(), 3);
    EXPECT_EQ(table->period->item_text(0), "PARTIE");
    EXPECT_EQ(table->period->item_text(1), "MANCHE 1");
    EXPECT_EQ(table->period->item_text(2), "MANCHE 2");
    // The displayed result is also the last one recorded. A table that appended the current round
    // to the series' rounds without checking would hold three here.
    EXPECT_EQ(table->rounds.size(), 2u) << "each recorded round once, the current one last";
    EXPECT_EQ(table->rounds[1]["number"], 2);
    EXPECT_TRUE(s.ui.exists("ParticipantRow0"));
    EXPECT_FALSE(s.ui.exists("FugitifStanding")) << "no rows of its own beside the shared ones";
}

}  // namespace
}  // namespace velkstra::game

namespace velkstra::game {
namespace {

// A pilot seated on this device ends the XP column with the level its ledger holds and the shared
// level meter filled to it; a seat beyond the match's sources counts as a guest.
TEST(FugitifResults, ABoundPilotEndsTheXpColumnWithTheLevelMeter) {
    ResultsScreen s;
    profiles::reset_state();
    profiles::prepare_installation();
    const std::string id = profiles::create("Camille");
    // The XP is written to the pilot's ledger and saved before the source is captured and the
    // screen shown, so the level on display has to come from stored progress. The round's result
    // carries no XP.
    Record ledger = achievements::data(id);
    ledger["xp"]["total"] = 250;
    ASSERT_EQ(achievements::save(id, ledger), Status::Ok);
    const Record source = profile_reader::capture(id);
    FugitifMatchProbe::pilots(*s.match) = PilotSession();
    // The session is frozen under the same id the fixture gave the match, "results-round", and the
    // same source also goes into the match's setup just after, so both describe one pilot in the
    // first seat.
    ASSERT_EQ(FugitifMatchProbe::pilots(*s.match).freeze("results-round", Record::array({source})), Status::Ok);
    FugitifMatchProbe::setup(*s.match).pilot_sources = {source};
    s.series.configure(1);
    s.show(result("finished", "elimination"));
    // The expected figures come from the same progress function rather than being written out, so
    // the test follows a change in the level curve. The check that the level is above 1 keeps a
    // screen stuck on the first level from passing.
    const experience::LevelProgress level = experience::progress(250);
    ASSERT_GT(level.level, 1) << "the fixture's XP is past the first level";
    EXPECT_EQ(s.ui.text_of("FugitifXpLevel"), "NIVEAU " + std::to_string(level.level));
    auto* meter = s.ui.find_as<ProgressBar>("FugitifXpMeter");
    ASSERT_NE(meter, nullptr);
    EXPECT_DOUBLE_EQ(meter->value(), static_cast<double>(level.current));
    EXPECT_DOUBLE_EQ(meter->max_value(), static_cast<double>(level.needed));
    EXPECT_EQ(s.ui.text_of("FugitifXpFigures"), std::to_string(level.current) + " / " + std::to_string(level.needed) + " XP");
    EXPECT_FALSE(s.ui.exists("FugitifXpGuest"));

    // Only the setup's list of sources is emptied; the frozen session still holds the pilot. The
    // seat turning into a guest therefore shows that the list decides, and the meter from the
    // previous display must be gone as well.
    FugitifMatchProbe::setup(*s.match).pilot_sources.clear();
    s.show(result("finished", "elimination"));
    EXPECT_EQ(s.ui.text_of("FugitifXpGuest"), "INVITÉ · AUCUNE PROGRESSION") << "no source for the seat: no progression";
    EXPECT_FALSE(s.ui.exists("FugitifXpMeter"));
}

}  // namespace
}  // namespace velkstra::game
