// The results panel's later life: a weekly attempt shows "EN ATTENTE" until the weekly service's
// report comes, then only its XP column, note and XP summary are redrawn; on a small screen the
// panel shows one column at a time behind the summary (read from the UI dump); the continue of a
// weekly attempt or of a played-out public fallback leaves for the menus instead of replaying.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/ui_dump.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/launch/launch_context.hpp"
#include "game/launch/public_match.hpp"
#include "game/progression/profiles.hpp"
#include "game/results/participants_table.hpp"
#include "game/results/result_xp_layout.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_dump_reader.hpp"
#include "arena_round_support.hpp"

namespace velkstra::game {
namespace {

using test_arena::Round;

// Lets the test play the server: it fills `receipt`, then emits `changed`. Results handed over by
// the arena pile up in `results`, so the test can count them.
struct FakeWeekly : coliseum_launch::WeeklyService {
    Record ticket;
    Record receipt;  // what `report` answers once the server's receipt is known
    std::vector<Record> results;
    Record active_ticket() const override { return ticket; }
    bool accepts_local(const Record&) const override { return true; }
    void hand_result(const Record& result) override { results.push_back(result); }
    void release() override { ticket = Record(); }
    // Answers only for the ticket it currently holds. Another ticket gets an empty record, and so
    // does the right one until `receipt` is filled, which is what keeps the panel waiting.
    Record report(const Record& asked) const override { return asked == ticket ? receipt : Record(); }
};

// The round is the last member and so the first destroyed, before the `left_for` its callback
// writes to and before the temporary folder.
struct Panel : ::testing::Test {
    test_support::TempDir dir;
    std::string pilot;
    std::vector<std::string> left_for;
    std::unique_ptr<Round> round;

    // Takes a finished preparation instead of a pilot's name, so that a test can alter it first,
    // as the weekly test does by adding its ticket.
    void open(const Record& prepared) {
        round = std::make_unique<Round>(6, prepared);
        round->view->leave = [this](const std::string& target) { left_for.push_back(target); };
        ASSERT_TRUE(round->scene->launched_from_menus());
    }
    // Plays past the countdown and leaves slot 0 as the only survivor, then makes sure the XP
    // column was built, since the tests go on to read its labels.
    void win() {
        round->seconds(3.2);
        round->knock_out({1, 2, 3, 4, 5});
        round->frames(3);  // decided; the panel is built at the end of the frame
        ASSERT_EQ(round->scene->combat().winner, 0);
        ASSERT_NE(round->find<Control>("ResultXP"), nullptr);
    }
    // Searched anew at each call because the results may have been rebuilt since the last one.
    // Gives null if the control is absent or of another type, so tests assert on it before using
    // it.
    ResultXpLayout* layout() const { return dynamic_cast<ResultXpLayout*>(round->hud().find_child("ResultXPLayout", true)); }
    // Writes the interface to a file and reads it back, to see what is shown and not merely what
    // exists: a column hidden on a small screen is missing from the dump but still found in the
    // tree. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    Record dump() const {
        const auto path = dir.path() / "panel.json";
        EXPECT_TRUE(ui_dump::write(round->tree, path));
        return test_support::read_dump(path);
    }
};

TEST_F(Panel, AWeeklyReportRedrawsTheXpColumnNoteAndSummaryOnly) {
    pilot = profiles::create("Léa");
    FakeWeekly weekly;
    weekly.ticket = {{"ticket", "t-7"}, {"preset", {{"mode", "coliseum"}}}};
    // Registered before the round opens and cleared at the end of the test, because the pointer is
    // to a local object.
    coliseum_launch::set_weekly_service(&weekly);
    Record prepared = test_arena::series_preparation(pilot);
    // The preparation carries the very ticket the service holds. The fake compares tickets as a
    // whole, so one that differed in a single field would get no report.
    prepared["weekly_local"] = weekly.ticket;
    open(prepared);
    win();
    ASSERT_EQ(weekly.results.size(), 1u) << "the round's weekly result is handed at its end";
    EXPECT_EQ(round->text("ResultXPGain"), "EN ATTENTE");
    EXPECT_EQ(round->text("ResultNote"), "RÉSULTAT EN ATTENTE DE CONFIRMATION");
    ASSERT_NE(layout(), nullptr);
    EXPECT_EQ(layout()->summary, "XP · EN ATTENTE");
    EXPECT_EQ(round->view->commits, 0) << "a weekly attempt is never committed by the arena";
    // Kept to compare addresses later: the redraw must leave this same table control in place, not
    // put an equal one in its stead.
    const Control* table = round->find<Control>("ResultParticipants");

    // The two detail rows, 10 for the round and 27 for the win, add up to the gain of 37; the
    // level 3 under "after" feeds both the level label and the summary.
    weekly.receipt = {{"persisted", true}, {"gain", 37}, {"detail", {{"round", 10}, {"win", 27}}},
                      {"after", {{"level", 3}, {"current", 40}, {"needed", 200}, {"total", 340}}}};
    weekly.changed.emit();
    // No frame is run after the signal, so the redraw has to happen during the emit itself, and
    // exactly once.
    EXPECT_EQ(round->view->weekly_redraws, 1);
    EXPECT_EQ(round->text("ResultXPGain"), "+37 XP");
    EXPECT_EQ(round->text("ResultNote"), "PROGRESSION SAUVEGARDÉE");
    EXPECT_EQ(round->text("ResultLevel"), "NIVEAU 3");
    EXPECT_EQ(round->find<Control>("ResultXPLine_win")->find_child_as<Label>("Value")->text(), "+27");
    EXPECT_EQ(layout()->summary, "+37 XP · Niv. 3");
    EXPECT_EQ(round->find<Control>("ResultParticipants"), table) << "the standings stay as built";
    int titles = 0;
    // Each comparison adds 0 or 1. A redraw that put in the new column without taking out the old
    // one would give 2.
    for (const auto& child : round->find<Control>("ResultXP")->children()) titles += child->name() == "ResultXPTitle";
    EXPECT_EQ(titles, 1) << "the old column is gone";

    // Built again (the same round), the panel shows the service's report at once.
    round->hud().build_results();
    EXPECT_EQ(round->text("ResultXPGain"), "+37 XP");

    // Continue: the weekly page starts the new attempt.
    round->find<Button>("ResultNext")->pressed.emit();
    round->frames(1);
    EXPECT_EQ(left_for, std::vector<std::string>{"weekly"});
    EXPECT_TRUE(launch_context(round->tree).weekly_replay);
    EXPECT_EQ(round->scene->series().number, 1) << "no new round in the arena";

    // Once the overlay is gone, a change redraws nothing.
    round->hud().show_pause(false);
    weekly.changed.emit();
    EXPECT_EQ(round->view->weekly_redraws, 1);
    // The round is destroyed while the service still lives, so the next emit proves that no
    // connection to the destroyed arena is left behind.
    round.reset();
    weekly.changed.emit();  // the arena is gone: its connection with it
    coliseum_launch::set_weekly_service(nullptr);
}

TEST_F(Panel, OneColumnAtATimeBelow1200By650) {
    pilot = profiles::create("Léa");
    open(test_arena::series_preparation(pilot));
    win();
    round->seconds(4.0);  // the round-end announcement reveals the panel
    struct Size {
        Vector2 size;
        bool compact;
    };
    // Compact starts when either side is too small: 1100x720 falls short in width, 1280x600 in
    // height. 1200x650 itself is still wide, so both limits are exclusive.
    const Size sizes[] = {{{1280, 720}, false}, {{1100, 720}, true}, {{1280, 600}, true}, {{1200, 650}, false}};
    for (const Size& s : sizes) {
        // The same round is resized in place, from wide to compact and back to wide, so both
        // directions of the switch are covered; each size gets two frames before it is read.
        round->tree.service<UiRoot>().set_viewport_size(s.size);
        round->frames(2);
        const Record shown = dump();
        const std::string at = std::to_string(static_cast<int>(s.size.x)) + "x" + std::to_string(static_cast<int>(s.size.y));
        ASSERT_NE(layout(), nullptr);
        EXPECT_EQ(layout()->compact, s.compact) << at;
        EXPECT_EQ(test_support::find_control(shown, "XPSummary") != nullptr, s.compact) << at;
        EXPECT_NE(test_support::find_control(shown, "ResultStandings"), nullptr) << at << ": the standings first";
        EXPECT_EQ(test_support::find_control(shown, "ResultXP") != nullptr, !s.compact) << at;
        EXPECT_EQ(test_support::find_control(shown, "ResultDivider") != nullptr, !s.compact) << at;
        if (!s.compact) {
            const Record& ranks = (*test_support::find_control(shown, "ResultStandings"))["rect"];
            const Record& xp = (*test_support::find_control(shown, "ResultXP"))["rect"];
            // In a rect, index 0 is x and index 2 is the width. With standings at x = 100 and 600
            // wide, the XP column must start beyond 699: right of the standings, with one unit of
            // slack.
            EXPECT_GT(xp[0].get<double>(), ranks[0].get<double>() + ranks[2].get<double>() - 1) << at << ": side by side";
        }
    }
    // Small again: the summary shows the saved gain and switches to the XP column.
    round->tree.service<UiRoot>().set_viewport_size({960, 540});
    round->frames(2);
    // Read from the tree, which still holds the label although the XP column is not displayed at
    // this size.
    const std::string gain = round->text("ResultXPGain");
    auto* summary = round->find<Button>("XPSummary");
    ASSERT_NE(summary, nullptr);
    // With a gain of "+37 XP" and level 3, the button would read "+37 XP · Niv. 3 · DÉTAIL XP ›".
    EXPECT_EQ(summary->text(), gain + " · Niv. " + std::to_string(records::get_int(layout()->report["after"], "level")) +
                                   " · DÉTAIL XP ›");
    summary->pressed.emit();
    round->frames(1);
    const Record shown = dump();
    // The two columns have changed places: the XP column is now displayed and the standings are
    // gone from the dump.
    EXPECT_NE(test_support::find_control(shown, "ResultXP"), nullptr);
    EXPECT_EQ(test_support::find_control(shown, "ResultStandings"), nullptr);
}

TEST_F(Panel, ThePlayedOutPublicFallbackReopensTheSearchAndTheMenuForgetsIt) {
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    pilot = profiles::create("Léa");
    ASSERT_TRUE(ok(profiles::select(pilot)));
    for (const char* how : {"continue", "menu"}) {
        left_for.clear();
        open(test_arena::series_preparation(pilot));
        // `context` is a local copy of the remembered return, so marking it as a local fallback
        // has no effect on the launch context until it is stored back.
        public_match::remember(round->tree, "coliseum", "tok");
        PublicMatchReturn context = public_match::context(round->tree).value();
        context.local = true;
        context.vehicle = 1;
        public_match::store(round->tree, context);
        win();
        // The series has a single round, so nothing is left to play and the continue button cannot
        // lead to another one.
        ASSERT_FALSE(round->scene->series().has_next());
        if (std::string(how) == "continue") {
            round->find<Button>("ResultNext")->pressed.emit();
            round->frames(1);
            EXPECT_EQ(left_for, std::vector<std::string>{"online"});
            // Continuing turns the fallback back into a search: the stored return loses its local
            // mark, gains `resume` and keeps its token.
            const std::optional<PublicMatchReturn> stored = launch_context(round->tree).public_match;
            ASSERT_TRUE(stored);
            EXPECT_FALSE(stored->local);
            EXPECT_TRUE(stored->resume);
            EXPECT_EQ(stored->token, "tok") << "the return token goes with the next search";
        } else {
            // Leaving for the menu drops the stored return altogether, so nothing is left to
            // resume.
            round->view->return_menu();
            EXPECT_EQ(left_for, std::vector<std::string>{"modes"});
            EXPECT_FALSE(launch_context(round->tree).public_match);
        }
        // Frees the arena before the next pass builds one; open() alone would have both alive for
        // a moment.
        round.reset();
    }
}

}  // namespace
}  // namespace velkstra::game
