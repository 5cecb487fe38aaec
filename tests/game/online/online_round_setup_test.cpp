// The set-up of an online Coliseum or Fugitif round, which the instance and every phone take from
// the same options: what each reads, and what it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "game/online/online_round_setup.hpp"

namespace velkstra::game {
namespace {

TEST(OnlineRoundSetup, TheDuelReadsItsCourseOnlyFromVersionedOptionsAndKeepsItOnTheMap) {
    struct Case {
        const char* name;
        Record options;
        int track, bots, difficulty;
        bool settings;
        std::int64_t seed;
    };
    // Without a settings_version, the track, bots and difficulty are ignored and the duel gets
    // course 0, 8 bots and difficulty 1. With one, missing fields take those same values and
    // numbers out of range go to the nearest limit: track 9 becomes 5, track -4 becomes 0, and
    // difficulty 7 becomes 2.
    const std::vector<Case> cases = {
        {"older options race the docks", Record{{"track", 3}, {"bots", 4}, {"difficulty", 2}}, 0, 8, 1, false, 0},
        {"versioned options choose", Record{{"settings_version", 1}, {"track", 3}, {"bots", 4}, {"difficulty", 2}, {"seed", 41}},
         3, 4, 2, true, 41},
        {"a course past the last is the last", Record{{"settings_version", 1}, {"track", 9}}, 5, 8, 1, true, 0},
        {"a course below the first is the first", Record{{"settings_version", 1}, {"track", -4}, {"difficulty", 7}}, 0, 8, 2, true, 0},
    };
    const Record members = Record::array({Record{{"name", "  Léa  "}}, Record{{"name", "Max"}}});
    for (const Case& c : cases) {
        const FugitifSetup setup = online_round_setup::fugitif(c.options, members, "m-1", 1);
        EXPECT_EQ(setup.track_id, c.track) << c.name;
        EXPECT_EQ(setup.bot_count, c.bots) << c.name;
        EXPECT_EQ(setup.difficulty, c.difficulty) << c.name;
        EXPECT_EQ(setup.online_settings, c.settings) << c.name;
        EXPECT_EQ(setup.seed_value, c.seed) << c.name;
        EXPECT_TRUE(setup.duel && setup.network) << c.name << ": the game server credits the pilots";
        ASSERT_EQ(setup.public_cards.size(), 2u) << c.name;
        // clean_card is a function held by the setup, so it is checked before it is called on the
        // next line.
        ASSERT_TRUE(setup.clean_card) << c.name;
        // The first member's name came with spaces on both sides, which the cleaning takes off.
        EXPECT_EQ(setup.clean_card(setup.public_cards[0])["name"], "Léa") << c.name << ": a card is cleaned as a peer's";
    }
}

// The instance and the phone read the series' end alike from the options: only versioned
// options chain rounds, so a rounds count without them plays one round, the last.
TEST(OnlineRoundSetup, TheDuelIsTheSeriesLastRoundExactlyWhenNoRoundFollowsIt) {
    struct Case {
        const char* name;
        Record options;
        std::int64_t epoch;
        bool next;
    };
    // The epoch is the round's number, counted from 1. Another round follows while the epoch is
    // below the rounds count: 1 of 3 has one, 3 of 3 has none. A missing count means a single
    // round.
    const std::vector<Case> cases = {
        {"one round", Record{{"settings_version", 1}}, 1, false},
        {"first of three", Record{{"settings_version", 1}, {"rounds", 3}}, 1, true},
        {"third of three", Record{{"settings_version", 1}, {"rounds", 3}}, 3, false},
        {"rounds without versioned options", Record{{"rounds", 3}}, 1, false},
    };
    const Record members = Record::array({Record{{"name", "Léa"}}, Record{{"name", "Max"}}});
    for (const Case& c : cases) {
        EXPECT_EQ(online_round_setup::has_next_round(c.options, c.epoch), c.next) << c.name;
        const FugitifSetup setup = online_round_setup::fugitif(c.options, members, "m-7", c.epoch);
        // The setup's flag must be the exact opposite of has_next_round. If the two parted, one
        // reader would end a series that the other carries on.
        EXPECT_EQ(setup.last_round, !c.next) << c.name;
        EXPECT_EQ(setup.round_number, c.epoch) << c.name;
        // The match id serves as both series and session id, so these stay the same from round to
        // round and the round number tells the duels apart.
        EXPECT_EQ(setup.series_id, "m-7") << c.name;
        EXPECT_EQ(setup.session_id, "m-7") << c.name;
        EXPECT_TRUE(setup.waiting) << c.name << ": the duel waits for the server's go";
    }
}

TEST(OnlineRoundSetup, TheArenaTakesTheServersBotLevelsInItsOwnSlotOrderOrNone) {
    struct Case {
        const char* name;
        Record levels;
        // The seat behind each local slot. Levels arrive in seat order and are looked up through
        // this list.
        std::vector<int> seat_of_slot;
        std::vector<int> expected;
    };
    // Slot i takes the level at seat_of_slot[i]: with {2, 0, 1}, slot 0 reads seat 2 and gets
    // level 2, then slots 1 and 2 get 0 and 1. Levels run from 0 to 2. One bad level, a list
    // shorter than the seats or a slot pointing past them empties the whole list, so no arena
    // starts with levels for some of its cars.
    const std::vector<Case> cases = {
        {"the instance's own order", Record::array({0, 1, 2}), {0, 1, 2}, {0, 1, 2}},
        {"a phone whose car is seat 2", Record::array({0, 1, 2}), {2, 0, 1}, {2, 0, 1}},
        {"a level out of range drops them all", Record::array({0, 3, 2}), {0, 1, 2}, {}},
        {"a fractional level drops them all", Record::array({0, 1.5, 2}), {0, 1, 2}, {}},
        {"a level per seat or none", Record::array({0, 1}), {0, 1, 2}, {}},
        {"a slot naming no seat", Record::array({0, 1, 2}), {0, 1, 5}, {}},
    };
    for (const Case& c : cases) {
        // Difficulty 0 is given on purpose as a number that a test for "not zero" would take for
        // missing; it has to come through as 0.
        const Record options{{"track", "dune"}, {"difficulty", 0}, {"bot_levels", c.levels}};
        const ArenaSetup setup = online_round_setup::coliseum(options, c.seat_of_slot);
        EXPECT_EQ(setup.bot_levels, c.expected) << c.name;
        EXPECT_EQ(setup.surface, "dune") << c.name;
        EXPECT_EQ(setup.bot_difficulty, 0) << c.name;
        EXPECT_TRUE(setup.online) << c.name;
        // The options are kept as received, including bot levels that were refused, so bot_levels
        // is the field to read for usable values.
        EXPECT_EQ(setup.online_options, options) << c.name;
    }
}

}  // namespace
}  // namespace velkstra::game
