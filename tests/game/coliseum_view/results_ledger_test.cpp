// A solo round launched from the menus on its way to the ledger: a decided round is credited
// once, however often its results panel is built, and the panel's "+N XP" is what the ledger
// gained; leaving in the countdown leaves every file as it was; leaving an undecided round after
// its start commits the exit result. The panel's headings, notes and XP column follow the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "game/coliseum_view/results_panel.hpp"
#include "engine/input/input.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/profiles.hpp"
#include "support/temp_dir.hpp"
#include "arena_round_support.hpp"

namespace velkstra::game {
namespace {

using test_arena::Round;

// Maps the path of each regular file under the folder, at any depth, to its full bytes. Two such
// maps are equal only if no file was added, removed or changed in between; folders themselves are
// left out, so a new empty one makes no difference.
std::map<std::string, std::string> files_under(const std::filesystem::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[e.path().string()] = files::read_file(e.path()).bytes;
    return out;
}

// Goes through the pilot's stored achievements rather than the panel, so the difference between
// two calls measures the gain independently of what the panel claims.
std::int64_t xp_total(const std::string& pilot) { return experience::progress_of(achievements::read(pilot).ledger).total; }

// Members are destroyed in reverse order: the round goes first, while `left_for`, which its leave
// callback writes to, and the temporary folder still exist.
struct Integrated : ::testing::Test {
    test_support::TempDir dir;
    std::string pilot;
    std::vector<std::string> left_for;
    std::unique_ptr<Round> round;

    // The pilot comes first because the preparation is built from its id. The ASSERT macros need a
    // function that returns void, and a failing one leaves only this function, not the test that
    // called it.
    void open(int rounds = 1, const std::string& name = "Léa") {
        pilot = profiles::create(name);
        ASSERT_FALSE(pilot.empty());
        round = std::make_unique<Round>(6, test_arena::series_preparation(pilot, rounds));
        // Takes the place of the real way out: a test reads from `left_for` which menu page was
        // asked for, without that page having to exist.
        round->view->leave = [this](const std::string& target) { left_for.push_back(target); };
        ASSERT_TRUE(round->scene->launched_from_menus());
        ASSERT_FALSE(round->scene->menu_open());
    }
};

TEST_F(Integrated, ADecidedRoundIsCreditedOnceAndThePanelShowsWhatTheLedgerGained) {
    open();
    // Long enough to be past the countdown, which the 1.0 s of the next test still falls in.
    round->seconds(3.1);
    // Driven a few metres, so the round counts as active.
    round->tree.service<Input>().dispatch(InputEvent::key_event(Key::W, true, false, Key::W));
    round->seconds(3.0);
    round->tree.service<Input>().dispatch(InputEvent::key_event(Key::W, false, false, Key::W));
    // Read before the knock-outs, because the credit comes with the decision; read after it, the
    // difference would be zero and the check on the gain would fail.
    const std::int64_t before = xp_total(pilot);
    // Slots 1 to 5 of the six go at once, so slot 0, the player, is the last survivor and the
    // expected winner.
    round->knock_out({1, 2, 3, 4, 5});
    round->frames(3);  // decided; the panel is built at the end of the frame
    ASSERT_EQ(round->scene->combat().winner, 0);
    ASSERT_NE(round->find<Control>("ResultHeading"), nullptr);
    EXPECT_EQ(round->text("ResultHeading"), "VICTOIRE !");
    EXPECT_EQ(round->text("ResultNote"), "PROGRESSION SAUVEGARDÉE");
    const std::int64_t gained = xp_total(pilot) - before;
    EXPECT_GT(gained, 0);
    // The expected text is built from the ledger's own difference: if the total rose by 40, the
    // label must read "+40 XP".
    EXPECT_EQ(round->text("ResultXPGain"), "+" + std::to_string(gained) + " XP");
    EXPECT_EQ(round->find<Button>("ResultNext")->text(), "REJOUER  ›");
    ASSERT_NE(round->find<Control>("ResultCup"), nullptr);
    EXPECT_TRUE(round->find<Control>("ResultCup")->is_visible()) << "the round's winner gets the cup";

    // The count is kept before the two rebuilds. Commits and ledger total are both compared
    // afterwards, because a repeated commit and a repeated credit are separate things to rule out.
    const int commits = round->view->commits;
    round->hud().build_results();
    round->hud().build_results();
    EXPECT_EQ(round->view->commits, commits) << "a saved report is returned, not committed again";
    EXPECT_EQ(xp_total(pilot) - before, gained);
    EXPECT_EQ(round->text("ResultXPGain"), "+" + std::to_string(gained) + " XP");
    // The detail key is the end of the row's name, so "win" is looked up as ResultXPLine_win. The
    // message prints the key whose row is absent.
    for (const char* key : {"round", "win", "actions", "distinction", "party", "badges"})
        EXPECT_NE(round->find<Control>(std::string("ResultXPLine_") + key), nullptr) << key;
}

TEST_F(Integrated, LeavingInTheCountdownLeavesEveryFileAsItWas) {
    open();
    round->seconds(1.0);
    // Taken once the round is open and running, so whatever creating the pilot and launching wrote
    // is in both maps and only the leaving is compared.
    const auto before = files_under(dir.path());
    round->view->return_menu();
    EXPECT_EQ(left_for, std::vector<std::string>{"modes"});
    EXPECT_EQ(files_under(dir.path()), before);
    EXPECT_EQ(round->view->commits, 0);
}

TEST_F(Integrated, LeavingAStartedRoundCommitsTheExitResultAbandonedOnlyWhileAlive) {
    for (bool eliminated : {false, true}) {
        // Each pass plays with its own pilot, so the events read at its end come from that pilot's
        // ledger and not from the earlier pass.
        open(1, eliminated ? "Hugo" : "Léa");
        round->seconds(4.0);
        if (eliminated) {
            // Only the player falls. Five opponents are left, so the round stays undecided and
            // leaving it still takes the exit path.
            round->knock_out({0});
            round->frames(2);
            ASSERT_FALSE(round->scene->combat().decided());
            EXPECT_TRUE(round->find<Button>("ColiseumPersonalResult")->is_visible());
        }
        // Read before leaving, while the round is still undecided. A living player gives abandoned
        // = true and an eliminated one abandoned = false; the result counts as resolved either
        // way, under the id of this match.
        const Record exit = round->view->exit_result();
        EXPECT_EQ(exit["abandoned"], !eliminated);
        EXPECT_EQ(exit["resolved"], true);
        EXPECT_EQ(exit["event_id"], round->scene->match_id());
        round->view->return_menu();
        EXPECT_EQ(round->view->commits, 1) << eliminated;
        // The empty object stands in when the ledger has no events, so that case ends in a failed
        // check below instead of an exception.
        const Record events = achievements::read(pilot).ledger.value("local_events", Record::object());
        EXPECT_TRUE(events.contains(round->scene->match_id())) << eliminated;
        // open() constructs the next Round before the pointer lets go of the old one, so without
        // this reset two rounds would exist at the same time.
        round.reset();
    }
}

TEST_F(Integrated, TheEliminatedPlayersPanelWhileTheBattleGoesOn) {
    open();
    round->seconds(3.5);
    round->knock_out({0});
    round->frames(2);
    // The battle is not over, so nothing brings the panel up by itself; the player asks for it
    // with this button.
    round->find<Button>("ColiseumPersonalResult")->pressed.emit();
    round->frames(1);
    EXPECT_EQ(round->text("ResultHeading"), "ÉLIMINÉ");
    EXPECT_FALSE(round->find<Control>("ResultCup")->is_visible());
    EXPECT_EQ(round->text("ResultStandingsHeading"), "COMBAT EN COURS");
    EXPECT_NE(round->find<Control>("ResultOngoing"), nullptr);
    EXPECT_NE(round->find<Control>("ResultWatch"), nullptr);
    // There is no next round to offer while this one runs: the watch button is there instead, and
    // pressing it closes the overlay.
    EXPECT_EQ(round->find<Control>("ResultNext"), nullptr);
    EXPECT_EQ(round->text("ResultXPGain"), "EN ATTENTE") << "a preview is not saved";
    EXPECT_EQ(round->view->commits, 0);
    round->find<Button>("ResultWatch")->pressed.emit();
    round->frames(1);
    EXPECT_EQ(round->hud().overlay, nullptr);
}

TEST_F(Integrated, ASeriesShowsItsRoundsTotalsAndTheNextRound) {
    open(3);
    round->seconds(3.2);
    round->knock_out({1, 2, 3, 4, 5});
    round->frames(3);
    EXPECT_EQ(round->text("ResultEyebrow"), "COLISEUM · MANCHE 1 / 3");
    EXPECT_EQ(round->text("ResultSeriesRule"), "Cumul : manches gagnées, puis éliminations et dégâts.");
    EXPECT_EQ(round->text("ResultLeaders"), "En tête : Léa");
    ASSERT_NE(round->find<Button>("ResultNext"), nullptr);
    EXPECT_EQ(round->find<Button>("ResultNext")->text(), "CONTINUER · MANCHE 2 / 3  ›");
    // Pressed after round 1 of 3, the button moves the series on to number 2 within the same
    // scene, matching the "2 / 3" it announced.
    round->find<Button>("ResultNext")->pressed.emit();
    round->frames(2);
    EXPECT_EQ(round->scene->series().number, 2);
    EXPECT_EQ(round->hud().overlay, nullptr) << "the next round's race screen replaces the panel";
}

TEST(ColiseumResultsPanel, TheNoteAndTheXpColumnFollowTheReport) {
    struct Case {
        Record report;
        const char* note;
        const char* gain;
    };
    // Only a persisted report puts its number in the column. The last case has the same gain of 42
    // as the second, but unsaved, so the column still reads "EN ATTENTE" while the note says the
    // XP was not credited.
    const Case cases[] = {
        {{{"pending", true}}, "RÉSULTAT EN ATTENTE DE CONFIRMATION", "EN ATTENTE"},
        {{{"persisted", true}, {"gain", 42}}, "PROGRESSION SAUVEGARDÉE", "+42 XP"},
        {{{"persisted", false}, {"gain", 42}}, "PROGRESSION NON ENREGISTRÉE · XP NON CRÉDITÉS", "EN ATTENTE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coliseum_results_panel::progress_text(c.report, false), c.note);
        VBoxContainer box;
        coliseum_results_panel::build_xp(c.report, box, false);
        EXPECT_EQ(box.find_child_as<Label>("ResultXPGain")->text(), c.gain);
        // A detail without a key still shows its row, at +0.
        EXPECT_EQ(box.find_child("ResultXPLine_badges")->find_child_as<Label>("Value")->text(), "+0");
    }
}

}  // namespace
}  // namespace velkstra::game
