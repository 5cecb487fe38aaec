/*
 * Drives a MatchState through whole matches by hand. The tests call start(), set phase to Racing
 * themselves because close_round() refuses a score during Countdown or after Finished, then close
 * the round and go on with advance(). The scores fed in are filled in directly as finished
 * RoundScore values, so no scoring step runs here. The last test sends a played match through
 * to_record() and restore(), which must take a record whole or leave the target as it was.
 */
#include <gtest/gtest.h>

#include "game/round/match_state.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// A finished round score: `winners` by hold, the others by the end of regular time.
RoundScore finished_round(int slots, std::vector<int> winners, std::vector<double> occupied = {}) {
    RoundScore score;
    score.reset(slots);
    // occupied may be shorter than slots, and the remaining drivers keep what reset() gave them.
    // It must not be longer, as the index into drivers is not checked.
    for (std::size_t i = 0; i < occupied.size(); ++i) score.drivers[i].occupied = occupied[i];
    // An empty winner list stands for a round that ran out its 60 s. The 31.5 s of a won round is
    // an arbitrary time before that, read back later from the history.
    score.time = winners.empty() ? 60.0 : 31.5;
    score.finished = true;
    score.finish_reason = winners.empty() ? "timeout" : "hold";
    score.round_winners = winners;
    for (int w : winners) score.drivers[static_cast<std::size_t>(w)].best_hold = 5.0;
    return score;
}

// Stands in for the countdown by setting the phase directly. A failed ASSERT_TRUE leaves only this
// helper, so the calling test still runs on.
void play(MatchState& match, RoundScore score) {
    match.phase = MatchPhase::Racing;
    ASSERT_TRUE(match.close_round(score));
}

}  // namespace

// Both arguments are clamped: the first from 0 to 1 and from 8 to 5, the slots from 9 to 6 and
// from 0 to 1. Starting again on the same object must leave nothing sized for the earlier match.
TEST(MatchState, StartClampsAndResets) {
    MatchState match;
    EXPECT_EQ(match.phase, MatchPhase::Idle);
    match.start(0, 9);
    EXPECT_EQ(match.target_wins, 1);
    EXPECT_EQ(match.scores.size(), 6u);
    EXPECT_EQ(match.phase, MatchPhase::Countdown);
    match.start(8, 0);
    EXPECT_EQ(match.target_wins, 5);
    EXPECT_EQ(match.victories, std::vector<int>{0});
}

TEST(MatchState, ClosingARoundAddsAwardsAndVictoryPoints) {
    MatchState match;
    match.start(3, 3);
    // Slot 1 wins the round and also has the longest occupied time, 6.0 against 2.0 and 1.0, so no
    // award is split and the other two slots stay at zero.
    RoundScore score = finished_round(3, {1}, {2.0, 6.0, 1.0});
    score.drivers[1].attempts = 4;
    score.drivers[1].distance = 120.5;
    // start() leaves the phase at Countdown, so this call is refused. The exact totals further
    // down also show that it added no points.
    EXPECT_FALSE(match.close_round(score)) << "not racing";
    match.phase = MatchPhase::Racing;
    ASSERT_TRUE(match.close_round(score));
    EXPECT_EQ(match.phase, MatchPhase::Finished);
    EXPECT_EQ(match.round_winner, 1);
    EXPECT_EQ(match.round_winners, std::vector<int>{1});
    // Slot 1: "Roi du plateau" 4 + 20 victory points.
    EXPECT_EQ(match.scores, (std::vector<double>{0.0, 24.0, 0.0}));
    EXPECT_EQ(match.victories, (std::vector<int>{0, 1, 0}));
    const Record& row = match.last_round[1];
    EXPECT_EQ(row["victory"], 20);
    // Award points and victory points are kept apart in the row: 4.0 earned plus 20 for the
    // victory gives the total of 24.0.
    EXPECT_DOUBLE_EQ(row["earned"].get<double>(), 4.0);
    EXPECT_DOUBLE_EQ(row["total"].get<double>(), 24.0);
    EXPECT_DOUBLE_EQ(row["hold"].get<double>(), 5.0);
    EXPECT_EQ(row["bonuses"].size(), 1u);
    EXPECT_EQ(row["bonuses"][0]["kind"], "Roi du plateau");
    EXPECT_EQ(row["bonuses"][0]["metric"], "6.0 s");
    EXPECT_EQ(row["telemetry"]["attempts"], 4);
    EXPECT_DOUBLE_EQ(row["telemetry"]["distance"].get<double>(), 120.5);
    EXPECT_EQ(row["telemetry"]["overtime"], false);
    ASSERT_EQ(match.history.size(), 1u);
    EXPECT_EQ(match.history[0]["reason"], "hold");
    EXPECT_EQ(match.history[0]["winners"], Record::array({1}));
    EXPECT_DOUBLE_EQ(match.history[0]["seconds"].get<double>(), 31.5);
    EXPECT_EQ(match.history[0]["scores"], match.last_round);
    EXPECT_TRUE(match.champions.empty()) << "champions only after the last round";

    EXPECT_FALSE(match.close_round(score)) << "the same round cannot close twice";
    EXPECT_EQ(match.scores[1], 24.0);
    // Advancing clears the winner of the round but carries the totals over, so slot 1 starts round
    // 2 with its 24 points.
    EXPECT_TRUE(match.advance());
    EXPECT_EQ(match.round_number, 2);
    EXPECT_EQ(match.phase, MatchPhase::Countdown);
    EXPECT_EQ(match.round_winner, -1);
    EXPECT_EQ(match.scores[1], 24.0);
}

TEST(MatchState, RoundsWithoutWinnersAndSharedWins) {
    MatchState match;
    match.start(2, 2);
    play(match, finished_round(2, {}, {3.0, 0.0}));
    // -1 means that there is no single winner, which covers both nobody and several. Only
    // round_winners tells the two apart, as the shared win below shows.
    EXPECT_EQ(match.round_winner, -1);
    EXPECT_EQ(match.scores, (std::vector<double>{4.0, 0.0})) << "award points still count";
    ASSERT_TRUE(match.advance());
    play(match, finished_round(2, {0, 1}));
    EXPECT_EQ(match.round_winner, -1);
    EXPECT_EQ(match.round_winners, (std::vector<int>{0, 1}));
    EXPECT_EQ(match.victories, (std::vector<int>{1, 1}));
    // The match ends after the second round although neither slot has two victories, so the first
    // argument of start() works as a number of rounds.
    EXPECT_TRUE(match.is_complete());
    EXPECT_FALSE(match.advance());
    // Both slots have one victory, so the 4 award points slot 0 took in the first round decide the
    // title.
    EXPECT_EQ(match.champions, std::vector<int>{0});
}

TEST(MatchState, ChampionsByPointsThenVictories) {
    struct Case {
        const char* name;
        std::vector<double> scores;
        std::vector<int> victories;
        std::vector<int> champions;
    };
    // Points decide first and victories only break a tie. A gap of 0.0000001 counts as a tie, so
    // 24 and 24.0000001 with one victory apiece share the title. When all totals are zero there is
    // no champion, rather than a title shared by all slots.
    const Case cases[] = {
        {"most points", {24, 30, 10}, {1, 0, 0}, {1}},
        {"equal points, more victories", {24, 24, 10}, {1, 0, 0}, {0}},
        {"equal points and victories share", {24, 24, 10}, {1, 1, 0}, {0, 1}},
        {"a later slot with more victories replaces all", {24, 24, 24.000001}, {0, 0, 1}, {2}},
        {"nearly equal points", {24, 24.0000001, 3}, {1, 1, 0}, {0, 1}},
        {"nobody scored", {0, 0, 0}, {0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchState match;
        match.start(1, 3);
        match.phase = MatchPhase::Racing;
        // Without winners or occupied time this score adds no points and no victories, so closing
        // it a second time leaves the overwritten totals as the case gives them.
        RoundScore score = finished_round(3, {});
        ASSERT_TRUE(match.close_round(score));
        // Overwrite the totals and close the champions again through a fresh last round.
        match.scores = c.scores;
        match.victories = c.victories;
        // The first close left the phase at Finished, and close_round() would refuse the second
        // call without this. With a match of one round, both closes count as the last round.
        match.phase = MatchPhase::Racing;
        match.close_round(score);
        EXPECT_EQ(match.champions, c.champions);
        EXPECT_EQ(match.champion, c.champions.size() == 1 ? c.champions[0] : -1);
    }
}

// The only round is also the last one, so the champion is set by close_round() itself, without a
// call to advance(). The 20.0 is victory points alone, because finished_round() got no occupied
// times.
TEST(MatchState, OneRoundMatchIsCompleteAtOnce) {
    MatchState match;
    match.start(1, 2);
    play(match, finished_round(2, {1}));
    EXPECT_TRUE(match.is_complete());
    EXPECT_EQ(match.champion, 1);
    const Record r = match.to_record();
    EXPECT_EQ(r["phase"], "finished");
    EXPECT_EQ(r["champions"], Record::array({1}));
    EXPECT_EQ(r["scores"], Record::array({0.0, 20.0}));
}

TEST(MatchState, AReceivedRecordIsCheckedWholeBeforeItReplacesTheState) {
    MatchState host;
    host.start(3, 3);
    // The cases below need a closed round, since they edit rows and history. Slot 2 has the
    // longest occupied time and so owns the bonus that one of them spoils.
    play(host, finished_round(3, {2}, {1.0, 0.0, 2.0}));
    const Record good = host.to_record();

    MatchState guest;
    const auto restored = guest.restore(good);
    ASSERT_TRUE(restored.ok) << restored.reason;
    EXPECT_EQ(guest.to_record(), good) << "a faithful copy";

    struct Case {
        const char* name;
        void (*spoil)(Record&);
        const char* reason;
    };
    // Each case damages one aspect of a valid record and names the reason expected for it. Limits
    // follow from the match: three rounds make round 4 invalid, and three slots make winner 3 the
    // first index out of range.
    const Case cases[] = {
        {"unknown phase", [](Record& r) { r["phase"] = "paused"; }, "invalid_phase"},
        {"round beyond the match", [](Record& r) { r["round_number"] = 4; }, "invalid_rounds"},
        {"fractional round", [](Record& r) { r["round_number"] = 1.5; }, "invalid_rounds"},
        {"score not finite", [](Record& r) { r["scores"][0] = "inf"; }, "invalid_scores"},
        {"negative score", [](Record& r) { r["scores"][0] = -4; }, "invalid_scores"},
        {"victories of another length", [](Record& r) { r["victories"].push_back(0); }, "invalid_scores"},
        {"seven slots", [](Record& r) {
             // Both lists grow together, so the limit of six slots rejects the record and not a
             // difference in length.
             r["scores"] = Record::array({0, 0, 0, 0, 0, 0, 0});
             r["victories"] = Record::array({0, 0, 0, 0, 0, 0, 0});
         }, "invalid_scores"},
        {"winner out of range", [](Record& r) { r["round_winners"] = Record::array({3}); }, "invalid_slots"},
        {"single winner not matching", [](Record& r) { r["round_winner"] = 1; }, "invalid_slots"},
        {"row missing telemetry", [](Record& r) { r["last_round"][0].erase("telemetry"); }, "invalid_round_rows"},
        {"row hold above 5 s", [](Record& r) { r["last_round"][1]["hold"] = 9.0; }, "invalid_round_rows"},
        {"odd victory points", [](Record& r) { r["last_round"][1]["victory"] = 5; }, "invalid_round_rows"},
        {"rows of another length", [](Record& r) { r["last_round"].erase(0); }, "invalid_round_rows"},
        {"bonus with a number as kind", [](Record& r) { r["last_round"][2]["bonuses"][0]["kind"] = 4; }, "invalid_round_rows"},
        {"history reason unknown", [](Record& r) { r["history"][0]["reason"] = "quit"; }, "invalid_history"},
        {"history longer than the match", [](Record& r) {
             // One entry plus three copies makes four, one more than the three rounds of the
             // match.
             for (int i = 0; i < 3; ++i) r["history"].push_back(r["history"][0]);
         }, "invalid_history"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record spoiled = good;
        c.spoil(spoiled);
        MatchState target;
        // The target differs from the record in rounds and slots, so even a partly applied record
        // would show up in the comparison with before.
        target.start(2, 2);
        const Record before = target.to_record();
        const auto result = target.restore(spoiled);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(target.to_record(), before) << "nothing changes";
    }
    // Unknown keys inside rows are dropped, not carried.
    Record extra = good;
    extra["last_round"][0]["telemetry"]["secret"] = "x";
    extra["last_round"][0]["note"] = 1;
    ASSERT_TRUE(guest.restore(extra).ok);
    EXPECT_FALSE(guest.last_round[0]["telemetry"].contains("secret"));
    EXPECT_FALSE(guest.last_round[0].contains("note"));
    // A record without any round played must be accepted too, even by a guest that already holds a
    // match.
    EXPECT_TRUE(guest.restore(MatchState().to_record()).ok) << "the idle record of a fresh match";
}
