// The result rows of the three modes: ranking with tolerant ties, the King rounds and their
// official totals, the Coliseum standings, the Fugitif states, and the series sums.
#include <gtest/gtest.h>

#include "game/coliseum/combat.hpp"
#include "game/results/participant_results.hpp"
#include "game/round/match_state.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

std::vector<int> slots(const Record& rows) {
    std::vector<int> out;
    for (const Record& r : rows) out.push_back(r["slot"].get<int>());
    return out;
}

// Real ranks start at 1, so a 0 in an expected list means that the row's rank is null.
std::vector<int> ranks(const Record& rows) {
    std::vector<int> out;
    for (const Record& r : rows) out.push_back(r["rank"].is_null() ? 0 : r["rank"].get<int>());
    return out;
}

// Slots are numbered in input order, so an expected order is simply a list of input positions. For
// points 3, 9, 5 the descending order is {1, 2, 0}.
Record rows_of(std::initializer_list<std::pair<double, double>> values) {
    Record rows = Record::array();
    int slot = 0;
    for (const auto& [points, wins] : values) rows.push_back(Record{{"slot", slot++}, {"points", points}, {"wins", wins}});
    return rows;
}

// One seat's entry in a King round. The telemetry is empty by default, which leaves that seat's
// metrics without a value.
Record king_score(double total, int victory, Record telemetry = Record::object()) {
    return Record{{"total", total}, {"victory", victory}, {"telemetry", telemetry}};
}

}  // namespace

TEST(ParticipantResults, RankByTiesWithinTheToleranceAndOnSeveralKeys) {
    struct Case {
        const char* what;
        Record rows;
        std::vector<std::string> keys;
        std::vector<int> order;
        // Listed in ranked row order, not by slot: with order {1, 0, 2}, the first rank belongs to
        // slot 1.
        std::vector<int> ranks;
    };
    // Tied rows keep their input order, and the rank after a tie counts the rows above it, so 9,
    // 9, 5 gives 1, 1, 3. In the second key case the points of all three rows are equal within the
    // tolerance, so slot 1 leads on its one win and the others share rank 2. In the last case an
    // absent key and a null both count as 0, which places them above -1.0.
    const Case cases[] = {
        {"larger first", rows_of({{3, 0}, {9, 0}, {5, 0}}), {"points"}, {1, 2, 0}, {1, 2, 3}},
        {"equal scores share a rank and the next skips", rows_of({{5, 0}, {9, 0}, {9, 0}}), {"points"}, {1, 2, 0}, {1, 1, 3}},
        {"rounding noise is equal", rows_of({{24.000001, 1}, {24.0, 1}, {1, 0}}), {"points", "wins"}, {0, 1, 2}, {1, 1, 3}},
        {"the floor of the tolerance holds near zero", rows_of({{0.000004, 0}, {0.0, 0}}), {"points"}, {0, 1}, {1, 1}},
        {"a difference above the tolerance decides", rows_of({{100.0, 0}, {100.01, 0}}), {"points"}, {1, 0}, {1, 2}},
        {"the second key breaks a tie of the first", rows_of({{20, 0}, {20.0000001, 1}, {20, 0}}), {"points", "wins"}, {1, 0, 2}, {1, 2, 2}},
        {"a missing key counts as 0", Record::array({Record{{"slot", 0}}, Record{{"slot", 1}, {"points", -1.0}}, Record{{"slot", 2}, {"points", nullptr}}}),
         {"points"}, {0, 2, 1}, {1, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Record before = c.rows;
        const Record ranked = participant_results::rank_by(c.rows, c.keys);
        EXPECT_EQ(slots(ranked), c.order);
        EXPECT_EQ(ranks(ranked), c.ranks);
        EXPECT_EQ(c.rows, before) << "the rows given are not changed";
    }
}

TEST(ParticipantResults, RankingIsSoundWhereToleranceIsNotTransitive) {
    // a ≈ b and b ≈ c but a ≠ c, over many rows: a comparator built on it would break a sort's
    // contract; the insertion keeps every row once and larger values never below clearly smaller.
    Record rows = Record::array();
    // Five values repeat over the 25 rows, from 1.0 to 1.000024 in steps of 0.000006. Neighbouring
    // values tie while the two ends do not, which is the chain this test needs.
    for (int i = 0; i < 25; ++i) rows.push_back(Record{{"slot", i}, {"points", 1.0 + (i % 5) * 0.000006}});
    const Record ranked = participant_results::rank_by(rows, {"points"});
    ASSERT_EQ(ranked.size(), 25u);
    std::vector<int> seen = slots(ranked);
    // Sorted slots must be exactly 0 to 24, so a row lost or duplicated by the insertion is caught
    // whatever order the ties took.
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 25; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(ranked[0]["rank"], 1);
    for (std::size_t i = 1; i < ranked.size(); ++i) {
        // The slack is just over two steps (0.000012). A row may thus follow one up to two steps
        // smaller, but a gap of three steps (0.000018) in the wrong direction fails.
        EXPECT_GE(ranked[i - 1]["points"].get<double>() + 0.0000125, ranked[i]["points"].get<double>());
        EXPECT_LE(ranked[i - 1]["rank"].get<int>(), ranked[i]["rank"].get<int>());
    }
}

TEST(ParticipantResults, KingRoundsFromTheMatchState) {
    MatchState empty;
    EXPECT_TRUE(participant_results::king(empty, 3).empty()) << "no history, no rounds";

    MatchState m;
    m.round_number = 2;
    m.target_wins = 3;
    // These totals deliberately disagree with the rounds. Slot 0 earns 3 + 24 = 27 and slot 1
    // earns 25 + 3 = 28, so summing would put slot 1 first, whereas 31 against 30 puts slot 0
    // first.
    m.scores = {31.0, 30.0, 2.0};
    m.victories = {1, 1, 0};
    m.history = Record::array();
    m.history.push_back({{"winners", {1}},
                         {"scores", {king_score(3, 0, {{"attempts", 7}, {"boardings", 3}, {"occupied", 12.5}}), king_score(25, 20),
                                     king_score(1, 0)}},
                         {"reason", "hold"}});
    // No winners list: the victory points decide; a third round beyond round_number is ignored.
    m.history.push_back({{"scores", {king_score(24, 20), king_score(3, 0), king_score(1, 0)}}, {"reason", "timeout"}});
    m.history.push_back({{"scores", {king_score(99, 0), king_score(0, 0), king_score(0, 0)}}});
    const Record rounds = participant_results::king(m, 2);
    ASSERT_EQ(rounds.size(), 2u);
    const Record first = rounds[0];
    EXPECT_EQ(first["number"], 1);
    EXPECT_TRUE(first["resolved"].get<bool>());
    // The official totals cover the match so far, so they are attached to the last round only and
    // the first must not carry them.
    EXPECT_FALSE(first.contains("official_totals"));
    ASSERT_EQ(first["rows"].size(), 2u) << "count caps the seats";
    // Rows are sorted by the round's total, 25 before 3, so slot 0 is found at index 1 below.
    EXPECT_EQ(slots(first["rows"]), (std::vector<int>{1, 0}));
    const Record slot0 = first["rows"][1];
    EXPECT_EQ(slot0["wins"], 0);
    EXPECT_EQ(slot0["state"], "resolved");
    EXPECT_EQ(slot0["boardings"], 3.0);
    EXPECT_EQ(slot0["attempts"], 7.0);
    EXPECT_TRUE(slot0["defenses"].is_null()) << "a metric without value is null, never 0";
    EXPECT_EQ(first["rows"][0]["wins"], 1);
    EXPECT_EQ(slots(rounds[1]["rows"]), (std::vector<int>{0, 1}));
    // Slot 0 gets its win from victory = 20, since this round has no winners list.
    EXPECT_EQ(rounds[1]["rows"][0]["wins"], 1);
    // Taken from scores and victories of the match state and cut to the two seats asked for, so
    // slot 2 is absent.
    EXPECT_EQ(rounds[1]["official_totals"],
              Record::array({Record{{"slot", 0}, {"points", 31.0}, {"wins", 1}}, Record{{"slot", 1}, {"points", 30.0}, {"wins", 1}}}));

    // The series rows show the official totals even where the rounds do not add up to them.
    const Record series = participant_results::totals("ramp", rounds);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(slots(series), (std::vector<int>{0, 1}));
    // 31 is the official total; adding the two rounds would have given 27.
    EXPECT_EQ(series[0]["points"], 31.0);
    EXPECT_EQ(series[0]["rounds"], 2);
    EXPECT_EQ(series[0]["state"], "series");
    EXPECT_EQ(series[0]["rank"], 1);
    // Both seats have one win, so the points, 31 against 30, separate them.
    EXPECT_EQ(series[1]["rank"], 2);
    // Slot 0 has 7 attempts in round one and no value in round two. Showing 7 would pass a partial
    // sum off as the total.
    EXPECT_TRUE(series[0]["attempts"].is_null()) << "a round without the value makes the sum unknown";
}

TEST(ParticipantResults, ColiseumStandingsAndSharedRanks) {
    // Builds a fight at a chosen moment without simulating it. The fields are written after
    // setup() so that the values given here are the ones the results read.
    auto combat = [](std::vector<double> health, std::vector<double> survived, int winner, std::string reason) {
        Combat c;
        c.setup(std::vector<int>(health.size(), 0));
        c.health = health;
        c.survived = survived;
        c.winner = winner;
        c.finish_reason = reason;
        // Equal damage for every car keeps it from separating cars that the test expects to tie.
        c.dealt = std::vector<double>(health.size(), 10.0);
        for (std::size_t i = 0; i < health.size(); ++i)
            if (health[i] <= 0) c.eliminated.push_back(static_cast<int>(i));
        return c;
    };
    {
        const Combat running = combat({50, 0, 80}, {30, 12, 30}, Combat::RUNNING, "");
        const Record round = participant_results::coliseum(running, 2);
        EXPECT_FALSE(round["resolved"].get<bool>());
        EXPECT_EQ(round["number"], 2);
        for (const Record& row : round["rows"]) {
            // Ranks stay null while the fight runs, even for the car that is already out, because
            // the standings can still change.
            EXPECT_TRUE(row["rank"].is_null());
            EXPECT_EQ(row["state"], row["health"].get<double>() > 0 ? "playing" : "eliminated");
        }
    }
    {
        // Two cars out at the same instant share a rank; the winner is alone on top.
        const Combat over = combat({60, 0, 0}, {40, 12, 12}, 0, "last_standing");
        const Record round = participant_results::coliseum(over);
        EXPECT_TRUE(round["resolved"].get<bool>());
        // Only the winner's place is checked by slot. The two tied cars may come in either order.
        EXPECT_EQ(slots(round["rows"])[0], 0);
        // Slot 0 wins and takes rank 1. The two others both survived 12 s and dealt the same
        // damage, so they share rank 2.
        EXPECT_EQ(ranks(round["rows"]), (std::vector<int>{1, 2, 2}));
        EXPECT_EQ(round["rows"][0]["wins"], 1);
        EXPECT_EQ(round["rows"][1]["state"], "eliminated");
        EXPECT_EQ(round["rows"][1]["health"], 0.0);
    }
}

TEST(ParticipantResults, FugitifStates) {
    auto player = [](int slot, bool alive, Record extra = Record::object()) {
        Record p{{"slot", slot}, {"alive", alive}, {"survival_seconds", 61.5}, {"distance_m", 812.6},
                 {"distance_version", "useful-distance-1"}, {"defense", {{"effective", 4}}}};
        // Applied after the defaults, so an extra key replaces the default of the same name. The
        // old distance version below relies on this.
        for (const auto& [k, v] : extra.items()) p[k] = v;
        return p;
    };
    struct Case {
        const char* what;
        Record result;
        std::vector<std::string> states;
        std::vector<int> ranks;
        std::vector<int> order;
    };
    // Solo runs and interrupted duels have no ranks, hence the zeros. A decided duel lists its
    // winner first, while a draw gives both seats rank 1 in slot order. The solo capture carries
    // no variant, so a missing one must be handled as solo. Later checks pick cases 1 and 3 by
    // index, so new cases belong at the end.
    const Case cases[] = {
        {"a solo escape", {{"variant", "solo"}, {"status", "finished"}, {"reason", "time_limit"}, {"players", {player(0, true)}}},
         {"escape"}, {0}, {0}},
        {"a solo capture", {{"status", "finished"}, {"reason", "elimination"}, {"players", {player(0, false)}}}, {"captured"}, {0}, {0}},
        {"a duel won by the second truck",
         {{"variant", "duel"}, {"status", "finished"}, {"winner_slot", 1}, {"players", {player(0, false), player(1, true)}}},
         {"won", "captured"}, {1, 2}, {1, 0}},
        {"a duel draw", {{"variant", "duel"}, {"status", "finished"}, {"draw", true}, {"winner_slot", -1},
                          {"players", {player(0, true), player(1, true)}}},
         {"draw", "draw"}, {1, 1}, {0, 1}},
        {"an interrupted duel", {{"variant", "duel"}, {"status", "interrupted"}, {"abandoned_slot", 1},
                                  {"players", {player(0, true), player(1, true)}}},
         {"interrupted", "abandoned"}, {0, 0}, {0, 1}},
        {"a peer's broken rows are skipped", {{"status", "finished"}, {"players", {"x", Record{{"slot", "a"}}, player(0, false)}}},
         {"captured"}, {0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Record round = participant_results::fugitive(c.result, 3);
        std::vector<std::string> states;
        for (const Record& r : round["rows"]) states.push_back(r["state"].get<std::string>());
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(ranks(round["rows"]), c.ranks);
        EXPECT_EQ(slots(round["rows"]), c.order);
        // Only a finished run counts as resolved; the interrupted duel must give false.
        EXPECT_EQ(round["resolved"].get<bool>(), records::get_text(c.result, "status") == "finished");
    }
    // Case 3 is the duel draw.
    const Record draw = participant_results::fugitive(cases[3].result);
    EXPECT_EQ(draw["rows"][0]["draws"], 1);
    // An old distance version shows no distance, and the series distance is unknown too.
    const Record old = participant_results::fugitive(
        {{"status", "finished"}, {"players", {player(0, false, {{"distance_version", "raw"}})}}});
    EXPECT_TRUE(old["rows"][0]["distance"].is_null());
    // Case 1, the solo capture, has a valid distance of 812.6, yet its sum with the unknown one
    // must stay null.
    const Record series = participant_results::totals("fugitive", Record::array({old, participant_results::fugitive(cases[1].result)}));
    ASSERT_EQ(series.size(), 1u);
    EXPECT_TRUE(series[0]["distance"].is_null());
    // Each metric is summed on its own, so the missing distance does not affect the defenses: 4 +
    // 4 = 8, read from the nested effective count.
    EXPECT_EQ(series[0]["defenses"], 8.0);
    EXPECT_TRUE(series[0]["rank"].is_null()) << "Fugitif totals stay unranked";
}

TEST(ParticipantResults, ColiseumSeriesRankingAndItsGaps) {
    Record rows = Record::array({Record{{"slot", 0}, {"wins", 1}, {"eliminations", 2}, {"damage", 10.004}},
                                 Record{{"slot", 1}, {"wins", 1}, {"eliminations", 2}, {"damage", 10.001}},
                                 Record{{"slot", 2}, {"wins", 2}, {"eliminations", 0}, {"damage", 1.0}}});
    // Reorders and ranks the given rows in place, unlike rank_by, which returns a new list.
    participant_results::rank_coliseum_totals(rows);
    // Wins come first: slot 2 leads with two, despite having no eliminations and the least damage.
    EXPECT_EQ(slots(rows), (std::vector<int>{2, 0, 1}));
    // 10.004 and 10.001 become 1000.4 and 1000.1, and both round to 1000, so slots 0 and 1 share
    // rank 2.
    EXPECT_EQ(ranks(rows), (std::vector<int>{1, 2, 2})) << "damage × 100 rounded is equal";
    Record gap = Record::array({Record{{"slot", 0}, {"wins", 1}, {"eliminations", 2}, {"damage", nullptr}},
                                Record{{"slot", 1}, {"wins", 2}, {"eliminations", 2}, {"damage", 3.0}}});
    const Record before = gap;
    participant_results::rank_coliseum_totals(gap);
    // Wins alone could order these two rows, 2 against 1. One missing value still stops the whole
    // ranking, so neither the order nor the ranks may change.
    EXPECT_EQ(gap, before) << "a missing damage leaves the totals unranked";
}

TEST(ParticipantResults, SumMetric) {
    // An empty list has no sum, which is different from a sum of 0.
    EXPECT_FALSE(participant_results::sum_metric(Record::array(), "points"));
    EXPECT_EQ(participant_results::sum_metric(rows_of({{1.5, 0}, {2, 0}}), "points"), 3.5);
    // One row without the key is enough to make the sum unknown; the 1 from the other row is not
    // returned.
    EXPECT_FALSE(participant_results::sum_metric(Record::array({Record{{"points", 1}}, Record::object()}), "points"));
    EXPECT_FALSE(participant_results::sum_metric(Record::array({Record{{"points", "9"}}}), "points")) << "a text is no value";
}
