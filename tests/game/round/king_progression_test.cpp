/*
 * Checks the records that king_progression builds from a finished or an abandoned match, without
 * running a round. The helpers give a telemetry row, a hand-filled MatchState and a fixed Context;
 * the tests pass them to king_metrics, round_id and abandon_record, then compare chosen keys of
 * the Record that comes back. Because the match state is written directly, the rows, winners,
 * champions and round number of a case must agree with one another.
 */
#include <gtest/gtest.h>

#include "game/round/king_progression.hpp"

using velkstra::Record;
using velkstra::game::MatchState;
namespace kp = velkstra::game::king_progression;

namespace {

// Only these three values vary between cases. The other telemetry is constant, which is why the
// loop can expect 3 collisions from each case.
Record row(double occupied, bool overtime = false, bool reverse = false) {
    return Record{{"telemetry", {{"occupied", occupied}, {"distance", 10.0}, {"defenses", 1}, {"returns", 0},
                                 {"speed_ratio", 0.5}, {"speed_kmh", 40.0}, {"overtime", overtime},
                                 {"reverse", reverse}, {"attempts", 2}, {"boardings", 1}, {"useful_boardings", 1},
                                 {"collisions", 3}, {"best_hold", 2.0}}}};
}

MatchState match(std::vector<Record> rows, std::vector<int> winners, int round, int target,
                 std::vector<int> champions = {}) {
    MatchState m;
    // The match is started first and its fields overwritten afterwards, so the case's values
    // stand. The seat count is the number of rows, which makes a slot an index into last_round
    // too.
    m.start(target, static_cast<int>(rows.size()));
    m.phase = velkstra::game::MatchPhase::Finished;
    m.round_number = round;
    m.last_round = Record::array();
    for (auto& r : rows) m.last_round.push_back(r);
    m.round_winners = std::move(winners);
    m.champions = std::move(champions);
    return m;
}

kp::Context context() {
    kp::Context c;
    c.match_id = "0123456789abcdef01234567";
    c.track = 3;
    c.difficulty = 2;
    // Three participants give the 2 bots expected in the recorded context, even for cases with one
    // or two rows.
    c.participants = 3;
    return c;
}

}  // namespace

TEST(KingProgression, RoundRecordTellsWhatTheSlotDid) {
    struct Case {
        const char* what;
        MatchState match;
        int slot;
        Record expected;  // keys checked
    };
    // Distinction follows the longest occupied time, not the win: with 4.0, 4.0 and 1.0 both
    // sharers get it though only slot 1 won, while a tie at 0 gives it to nobody.
    const Case cases[] = {
        {"timeout: a draw nobody wins", match({row(0), row(0), row(0)}, {}, 1, 3), 0,
         {{"draw", true}, {"round_wins", 0}, {"distinction", false}, {"parties", 0}, {"wins", 0}}},
        {"shared longest time on the deck", match({row(4.0), row(4.0), row(1.0)}, {1}, 2, 3), 0,
         {{"distinction", true}, {"round_wins", 0}, {"draw", false}}},
        {"the other sharer", match({row(4.0), row(4.0), row(1.0)}, {1}, 2, 3), 1,
         {{"distinction", true}, {"round_wins", 1}}},
        {"overtime win", match({row(2.0, true), row(1.0, true)}, {0}, 1, 3), 0,
         {{"overtime_wins", 1}, {"reverse_wins", 0}}},
        {"reverse win", match({row(2.0, false, true)}, {0}, 1, 3), 0, {{"reverse_wins", 1}, {"overtime_wins", 0}}},
        {"last round, champion", match({row(1.0), row(0.5)}, {0}, 3, 3, {0}), 0, {{"parties", 1}, {"wins", 1}}},
        {"last round, not champion", match({row(1.0), row(0.5)}, {0}, 3, 3, {0}), 1, {{"parties", 1}, {"wins", 0}}},
    };
    for (const Case& c : cases) {
        const Record r = kp::king_metrics(context(), c.match, c.slot, 4, Record::object());
        for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(r[key], value) << c.what << ": " << key;
        EXPECT_EQ(r["vehicle"], 4);
        EXPECT_EQ(r["track"], 3);
        EXPECT_EQ(r["rounds"], 1);
        EXPECT_EQ(r["collisions"], 3);
        EXPECT_EQ(r["_career"]["round_id"], std::to_string(c.match.round_number));
        EXPECT_EQ(r["_career"]["complete"], c.match.is_complete());
        EXPECT_EQ(r["_career"]["context"]["ruleset"], "king-5s-points-1");
        EXPECT_EQ(r["_career"]["context"]["bots"], 2);
    }
    // With one row, slot 1 has no telemetry, and the answer is an empty record rather than one
    // filled with zeros.
    EXPECT_TRUE(kp::king_metrics(context(), match({row(1)}, {}, 1, 3), 1, 0, Record::object()).empty());
}

TEST(KingProgression, RoundIdsCountTheRoundsOfTheMatch) {
    EXPECT_EQ(kp::round_id("abc", 1), "abc:1");
    EXPECT_EQ(kp::round_id("abc", 3), "abc:3");
}

TEST(KingProgression, AbandonKeepsTheScoreRowAndMarksItIncomplete) {
    // The row says false here, so the true found below must come from abandon_record.
    const Record score_row = {{"hold", 1.5}, {"occupied", 3.0}, {"abandoned", false}};
    const Record season = {{"id", "s1"}, {"revision", 2}, {"started_at", 100}};
    MatchState m;
    m.start(3, 2);
    m.phase = velkstra::game::MatchPhase::Racing;
    const Record r = kp::abandon_record(context(), m, score_row, 2, season);
    EXPECT_EQ(r["hold"], 1.5);
    EXPECT_EQ(r["occupied"], 3.0);
    EXPECT_EQ(r["abandoned"], true);
    EXPECT_EQ(r["vehicle"], 2);
    EXPECT_EQ(r["track"], 3);
    EXPECT_EQ(r["_career"]["complete"], false);
    EXPECT_EQ(r["_season"], season);
    // An array in place of the score row and a null season are tolerated: the season comes out as
    // an empty object.
    EXPECT_EQ(kp::abandon_record(context(), m, Record::array(), 2, Record())["_season"], Record::object());
}
