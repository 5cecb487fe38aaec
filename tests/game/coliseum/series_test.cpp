// Round series: clean counts, recording each round once and in order, totals and leaders.
#include <gtest/gtest.h>

#include "game/coliseum/coliseum_series.hpp"

namespace velkstra::game {
namespace {

TEST(SoloSeries, CleanAndLabels) {
    // The number 4, the double 2.0 and the string "3" all fall back to a single round, while the
    // integer 5 is kept.
    EXPECT_EQ(SoloSeries::clean(4), 1);
    EXPECT_EQ(SoloSeries::clean(2.0), 1);
    EXPECT_EQ(SoloSeries::clean("3"), 1);
    EXPECT_EQ(SoloSeries::clean(5), 5);
    EXPECT_EQ(SoloSeries::captions()[3], "5 manches");
    EXPECT_EQ(SoloSeries::count_label(1), "1 manche");
    EXPECT_EQ(SoloSeries::count_label(2, true), "2 rounds");
}

TEST(SoloSeries, RoundsAreRecordedOnceAndInOrder) {
    SoloSeries s;
    s.configure(3);
    EXPECT_EQ(s.id.size(), 24u);
    const std::string first_id = s.id;
    // Until the current round has a result there is no next one, so advancing is refused; an empty
    // record does not count as a result.
    EXPECT_FALSE(s.has_next());
    EXPECT_FALSE(s.advance());
    EXPECT_FALSE(s.record(Record::object()));
    EXPECT_TRUE(s.record({{"r", 1}}));
    EXPECT_FALSE(s.record({{"r", 1}}));
    EXPECT_EQ(s.results.size(), 1u);
    EXPECT_TRUE(s.has_next());
    EXPECT_TRUE(s.advance());
    EXPECT_EQ(s.number, 2);
    EXPECT_TRUE(s.record({{"r", 2}}));
    EXPECT_TRUE(s.advance());
    EXPECT_TRUE(s.record({{"r", 3}}));
    EXPECT_TRUE(s.complete());
    // With three results for three rounds the series is complete and cannot move past its last
    // round.
    EXPECT_FALSE(s.advance());
    s.configure(3);
    EXPECT_NE(s.id, first_id);
    EXPECT_TRUE(s.results.empty());
}

TEST(ColiseumSeries, CaptureRanksAndTies) {
    ColiseumSeries s;
    s.configure(2);
    Combat combat;
    combat.setup({0, 0, 0});
    // A combat still without a winner is not captured and leaves the results untouched.
    EXPECT_FALSE(s.capture(combat));
    EXPECT_TRUE(s.results.empty());

    combat.winner = 0;
    combat.kills = {2, 0, 2};
    combat.dealt = {40.004, 0.0, 40.001};
    EXPECT_TRUE(s.capture(combat));
    EXPECT_FALSE(s.capture(combat));  // once per round
    ASSERT_TRUE(s.advance());
    combat.winner = 2;
    combat.kills = {0, 1, 0};
    combat.dealt = {0.0, 5.0, 0.0};
    EXPECT_TRUE(s.capture(combat));

    const auto totals = s.totals(3);
    EXPECT_EQ(totals[0].wins, 1);
    EXPECT_EQ(totals[2].kills, 2);
    // The score orders wins, kills, then damage in hundredths: 40.004 becomes 4000.
    EXPECT_EQ(ColiseumSeries::score(totals[0]), (std::array<long long, 3>{1, 2, 4000}));
    // Slot 2's 40.001 also becomes 4000, so with one win and two kills each, slots 0 and 2 tie.
    EXPECT_EQ(s.leaders(3), (std::vector<int>{0, 2}));
    EXPECT_EQ(s.standings(3).back(), 1);
    EXPECT_TRUE(s.leaders(0).empty());
}

}  // namespace
}  // namespace velkstra::game
