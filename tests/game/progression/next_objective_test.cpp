/*
 * Checks how a pilot's next objective is worded, picked from the open badges and remembered
 * between calls. The plain tests build badge rows and ledgers in memory and hand them to
 * description, candidates and draw. The fixture tests go through displayed, which also keeps the
 * choice in a settings file per pilot. In the file test the order matters: the choice is saved,
 * read back, replaced, and then its file and backup are damaged one after the other.
 */
#include "game/progression/next_objective.hpp"

#include <gtest/gtest.h>

#include <set>

#include "game/progression/achievements.hpp"
#include "progression_fixture.hpp"

namespace velkstra::game {
namespace {

// The metric joins the version, mode and stat with dots: "ramp" and "rounds" give v2.ramp.rounds,
// the form the candidate tests look up.
Record badge(const std::string& mode, const std::string& stat, double target) {
    return Record{{"id", "b_" + stat}, {"mode", mode}, {"metric", "v2." + mode + "." + stat}, {"stat", stat}, {"target", target}};
}

// The divisor is at least 1, so a zero target cannot divide by zero; 57.6 of 60 gives a ratio of
// 0.96.
Record row(const Record& b, double value) {
    return Record{{"badge", b}, {"value", value}, {"target", b["target"]}, {"ratio", value / std::max(1.0, b["target"].get<double>())}};
}

Record all_king_and_coliseum_unlocked() {
    Record ledger{{"unlocked", Record::object()}};
    // Badges of other modes stay locked, so an empty candidate list for this ledger also shows
    // that none of them is offered.
    for (const auto& b : achievements::catalog())
        if (b["mode"] == "ramp" || b["mode"] == "coliseum") ledger["unlocked"][b["id"].get<std::string>()] = "x";
    return ledger;
}

TEST(NextObjectiveTest, Sentences) {
    struct Case {
        Record objective;
        bool english;
        const char* text;
    };
    // What is left is rounded up: 60 - 57.6 = 2.4 reads as 3 s. A streak names its whole target
    // instead, so 4 of 5 still asks for 5 in a row.
    const Case cases[] = {
        {Record::object(), false, "Toutes tes réussites King et Coliseum sont obtenues."},
        {Record::object(), true, "All King and Coliseum achievements earned."},
        {row(badge("ramp", "occupied", 60), 57.6), false, "Cumule encore 3 s sur la rampe en King."},
        {row(badge("ramp", "rounds", 5), 4), false, "Termine encore 1 manche en King."},
        {row(badge("ramp", "rounds", 5), 4), true, "Complete 1 more round in King."},
        {row(badge("ramp", "useful_boardings", 10), 9), false, "Réussis encore 1 montée utile en King."},
        {row(badge("coliseum", "streak_best", 5), 4), false, "Atteins 5 victoires de suite en Coliseum."},
        {row(badge("coliseum", "streak_best", 5), 0), true, "Reach 5 wins in a row in Coliseum."},
        {row(badge("coliseum", "eliminations", 10), 3), false, "Réussis encore 7 éliminations en Coliseum."},
    };
    for (const auto& c : cases) EXPECT_EQ(next_objective::description(c.objective, c.english), c.text);
    // A stat without a sentence of its own falls back on the badge's condition text, and leaving
    // out the language selects French.
    Record custom = row(badge("ramp", "mystery", 3), 0);
    custom["badge"]["condition_fr"] = "Une énigme.";
    EXPECT_EQ(next_objective::description(custom), "Une énigme.");
}

TEST(NextObjectiveTest, OneCandidatePerMetricRankedByProgress) {
    const Record rows = next_objective::candidates(Record::object());
    std::set<std::string> metrics;
    for (const auto& r : rows) {
        // insert reports false for a metric already in the set, so two tiers of one metric would
        // fail here.
        EXPECT_TRUE(metrics.insert(r["badge"]["metric"].get<std::string>()).second);
        EXPECT_NE(r["badge"]["mode"], "fugitive");
    }
    // The lowest open target of a tiered metric is the candidate until it unlocks.
    auto target_of = [](const Record& rows, const std::string& metric) {
        // Returns -1 for a metric with no row, which no expected target equals.
        for (const auto& r : rows)
            if (r["badge"]["metric"] == metric) return r["target"].get<double>();
        return -1.0;
    };
    EXPECT_EQ(target_of(rows, "v2.ramp.useful_boardings"), 10);
    // With the first tier (10) unlocked, 12 boardings count towards 50, a ratio of 0.24, so this
    // row ranks behind the rounds.
    Record ledger{{"unlocked", {{"v2_ramp_useful_boardings_1", "x"}}},
                  {"career_v2", {{"stats", {{"ramp", {{"useful_boardings", 12}, {"rounds", 4}}}}}}}};
    const Record later = next_objective::candidates(ledger);
    EXPECT_EQ(target_of(later, "v2.ramp.useful_boardings"), 50);
    EXPECT_EQ(later[0]["badge"]["metric"], "v2.ramp.rounds");  // 4 of 5 is the best ratio
    EXPECT_DOUBLE_EQ(later[0]["ratio"].get<double>(), 0.8);

    EXPECT_TRUE(next_objective::candidates(all_king_and_coliseum_unlocked()).empty());
    EXPECT_TRUE(next_objective::draw(all_king_and_coliseum_unlocked()).empty());
}

class ObjectiveFileTest : public test_support::ProgressionTest {};

TEST_F(ObjectiveFileTest, ShownObjectiveStaysUntilThePlayerAsksForAnother) {
    const std::string pilot = fresh_pilot();
    const Record ledger = achievements::data(pilot);
    const Record first = next_objective::displayed(ledger, pilot);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first["saved"], true);
    const std::string id = first["badge"]["id"];
    ConfigFile file;
    ASSERT_TRUE(file.load(user("objective_" + pilot + ".cfg")).ok);
    // Reading the file directly proves that the choice was stored, not just returned.
    EXPECT_EQ(file.get_text("home", "objective"), id);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(next_objective::displayed(ledger, pilot)["badge"]["id"], id);
    // The last argument names the objective to move away from. The second call moves the stored
    // choice on again, so the passes do not all start from the same one.
    for (int i = 0; i < 10; ++i) {
        const Record other = next_objective::displayed(ledger, pilot, true, id);
        EXPECT_NE(other["badge"]["id"], id);
        next_objective::displayed(ledger, pilot, true, other["badge"]["id"].get<std::string>());
    }
    EXPECT_TRUE(next_objective::displayed(ledger, "pending").empty());

    // The backup stands in for a damaged choice file; with both damaged nothing is replaced and
    // the objective still shows, unsaved.
    write("objective_" + pilot + ".cfg", "damaged");
    // The loop above changed the choice many times, so this asks for some objective rather than a
    // given one.
    EXPECT_FALSE(next_objective::displayed(ledger, pilot)["badge"]["id"].get<std::string>().empty());
    // The main file still holds the damaged bytes here, as the call above read the backup without
    // rewriting it.
    write("objective_" + pilot + ".cfg.bak", "damaged");
    const Record unsaved = next_objective::displayed(ledger, pilot);
    EXPECT_FALSE(unsaved.empty());
    EXPECT_EQ(unsaved["saved"], false);
    EXPECT_EQ(bytes("objective_" + pilot + ".cfg"), "damaged");
    EXPECT_TRUE(next_objective::displayed(ledger, "0000000000000000").empty());
}

TEST_F(ObjectiveFileTest, SingleCandidateIsDrawnAgain) {
    const std::string pilot = fresh_pilot();
    Record ledger = all_king_and_coliseum_unlocked();
    const std::string kept = "v2_ramp_rounds_1";
    ledger["unlocked"].erase(kept);
    // The only candidate is also the one to move away from; it is returned all the same, as
    // otherwise the pilot would have no objective.
    const Record shown = next_objective::displayed(ledger, pilot, true, kept);
    EXPECT_EQ(shown["badge"]["id"], kept);
}

}  // namespace
}  // namespace velkstra::game
