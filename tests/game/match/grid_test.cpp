/*
 * Checks the starting grid in three steps: where each grid position lies on the track, how
 * standings order the slots, and how the first order is drawn at random. A list runs from front to
 * back and holds slots; positions_of turns it round into the position of each slot.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/match/grid.hpp"

using namespace velkstra;
using namespace velkstra::game;
namespace grid = velkstra::game::grid;

TEST(Grid, PositionsFormTwoStaggeredColumns) {
    const float lateral[] = {-1.75f, 1.75f, -1.75f, 1.75f, -1.75f, 1.75f};
    // Each place is 2.9 further back than the last, from 22.0, while the side alternates.
    const float behind[] = {22.0f, 24.9f, 27.8f, 30.7f, 33.6f, 36.5f};
    for (int k = 0; k < 6; ++k) {
        const Vector3 s = grid::slot(k);
        EXPECT_FLOAT_EQ(s.x, lateral[k]) << k;
        EXPECT_FLOAT_EQ(s.y, 0.51f) << k;
        EXPECT_NEAR(s.z, behind[k], 1e-5) << k;
    }
}

TEST(Grid, StandingOrdersTheGridFromRoundTwo) {
    struct Case {
        const char* what;
        std::vector<int> shuffled;
        std::vector<double> scores;
        std::vector<int> victories;
        std::vector<int> expected_order;  // slot -> position
    };
    // In the first case the scores 20, 0 and 4.5 sort the list to 1, 2, 0, so slot 0 stands at
    // position 2 and the result reads 2, 0, 1.
    const Case cases[] = {
        {"leader furthest back", {0, 1, 2}, {20.0, 0.0, 4.5}, {1, 0, 0}, {2, 0, 1}},
        {"same from any shuffle", {2, 0, 1}, {20.0, 0.0, 4.5}, {1, 0, 0}, {2, 0, 1}},
        {"equal scores: more victories further back", {0, 1}, {10.0, 10.0}, {2, 1}, {1, 0}},
        {"equal scores: the other way round", {1, 0}, {10.0, 10.0}, {2, 1}, {1, 0}},
        {"nearly equal scores count as equal", {0, 1}, {10.0, 10.0000001}, {3, 0}, {1, 0}},
        {"full ties keep the shuffled order", {2, 0, 1}, {5.0, 5.0, 5.0}, {1, 1, 1}, {1, 2, 0}},
        {"missing scores read as zero", {0, 1, 2}, {3.0}, {}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<int> list = c.shuffled;
        grid::order_by_standing(list, c.scores, c.victories);
        EXPECT_EQ(grid::positions_of(list), c.expected_order) << c.what;
    }
}

TEST(Grid, ShuffleIsASeededPermutation) {
    RandomGenerator a(99), b(99);
    for (int n = 1; n <= 6; ++n) {
        const auto first = grid::shuffled(n, a);
        EXPECT_EQ(first, grid::shuffled(n, b)) << n;
        std::vector<int> sorted = first;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, grid::identity(n)) << n;
    }
    // Over many draws every slot reaches the front.
    RandomGenerator rng(1);
    std::vector<int> front(6, 0);
    // An even draw gives each slot about 100 of the 600 fronts, so 50 leaves wide room for chance.
    for (int i = 0; i < 600; ++i) ++front[grid::shuffled(6, rng)[0]];
    for (int slot = 0; slot < 6; ++slot) EXPECT_GT(front[slot], 50) << slot;
}
