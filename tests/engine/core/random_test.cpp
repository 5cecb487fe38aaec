/*
 * Pins the seeded generator to exact outputs, then checks ranges, reseeding, shuffling and the
 * secure hex source. Everything except the hex test depends on a fixed seed, so a failure there
 * repeats on every run.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/random.hpp"

using namespace velkstra;

TEST(RandomGenerator, SeededSequencesArePinned) {
    // These values are part of every seeded world and challenge: changing the generator breaks
    // replays and the agreement between peers.
    RandomGenerator rng(42);
    const std::uint32_t expected[] = {3270867926u, 1795671209u, 1924641435u, 1143034755u};
    for (std::uint32_t e : expected) EXPECT_EQ(rng.randi(), e);
    RandomGenerator a(9102026), b(9102026);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.randf(), b.randf());
    RandomGenerator c(9102027);
    EXPECT_NE(RandomGenerator(9102026).randi(), c.randi());
}

TEST(RandomGenerator, DrawsStayInRangeAndReseedingRepeats) {
    RandomGenerator rng(7);
    std::set<int> seen;
    // One generator feeds all three kinds of draw. Real draws exclude their upper bound, while
    // randi_range includes both ends, so the set must end up holding 1 and 6 too.
    for (int i = 0; i < 2000; ++i) {
        const double f = rng.randf();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        const double u = rng.u(-2.0, 3.0);
        ASSERT_GE(u, -2.0);
        ASSERT_LT(u, 3.0);
        seen.insert(rng.randi_range(1, 6));
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));
    // A size of zero still answers 0, so callers must check for an empty container before indexing
    // with the result.
    EXPECT_EQ(rng.index(0), 0);
    rng.set_seed(5);
    const double first = rng.randf();
    rng.set_seed(5);
    EXPECT_EQ(rng.randf(), first);

    std::vector<int> items{1, 2, 3, 4, 5};
    RandomGenerator s1(3), s2(3);
    auto copy = items;
    s1.shuffle(items);
    s2.shuffle(copy);
    EXPECT_EQ(items, copy);
}

TEST(SecureRandom, HexHasTheAskedLength) {
    // Each byte becomes two lowercase hex digits, so 8 asks for 16 characters.
    const std::string a = random::secure_hex(8), b = random::secure_hex(8);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}
