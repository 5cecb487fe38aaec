/*
 * Tests the checks on lists that the display of a round receives, and the states it shows for
 * holding drivers. hud_facts accepts or refuses count lists and King rows. hold_state derives one
 * state per driver from trackers and score, writes them to a record, and checks such a list when
 * it comes back. A received list is taken whole or not at all.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/round/hold_state.hpp"
#include "game/round/hud_facts.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(HudFacts, CountsAndKingRowsAreCheckedWhole) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Record value;
        int count;
        bool counts, king;
    };
    // Both checks get the same value, and no value here passes both. Counts are whole numbers from
    // 0 to 1000000, with 2.0 accepted as whole. A King row is two whole numbers and a third that
    // may have a fraction: 4.2 passes there, 3.5 in the second place does not. The list must be
    // exactly as long as the count, and one bad row spoils the others.
    const Case cases[] = {
        {Record::array({0, 3, 1000000}), 3, true, false},
        {Record::array({1000001}), 1, false, false},
        {Record::array({-1}), 1, false, false},
        {Record::array({2.0, 3}), 2, true, false},
        {Record::array({2.5}), 1, false, false},
        {Record::array({nan}), 1, false, false},
        {Record::array({true}), 1, false, false},
        {Record::array({"3"}), 1, false, false},
        {Record::array({1, 2}), 3, false, false},
        {Record("x"), 0, false, false},
        {Record::array({Record::array({2, 3.5, 4.2})}), 1, false, false},
        {Record::array({Record::array({2, 3, 4.2})}), 1, false, true},
        {Record::array({Record::array({2, 3, 4.2}), Record::array({0, 0, 0})}), 2, false, true},
        {Record::array({Record::array({2, 3, 1000000.5})}), 1, false, false},
        {Record::array({Record::array({2, 3})}), 1, false, false},
        {Record::array({Record::array({2, 3, 4}), 7}), 2, false, false},
        {Record::array({Record::array({2, 3, 4})}), 2, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hud_facts::valid_counts(c.value, c.count), c.counts) << c.value.dump();
        EXPECT_EQ(hud_facts::valid_king(c.value, c.count), c.king) << c.value.dump();
    }
}

TEST(HoldState, LocalStatesFromTrackersAndScore) {
    RoundScore score;
    score.reset(5);
    // Contact with a positive hold is running, contact without one is settling, and a hold kept
    // without contact is suspended. The tracker with nothing set gives no state.
    DeckHold running, suspended, settling, idle;
    score.drivers[0].hold = 1.2;
    running.contact = true;
    score.drivers[1].hold = 0.7;  // in the air grace
    suspended.acquired = true;
    settling.contact = true;
    settling.entry_time = 0.1;
    score.drivers[4].hold = 0.5;  // positive hold but no tracker
    // A null entry is a driver without a tracker. Its hold of 0.5 still shows as suspended, so the
    // score alone can decide.
    const std::vector<const DeckHold*> trackers = {&running, &suspended, &settling, &idle, nullptr};
    EXPECT_EQ(hold_state::local_states(trackers, score),
              (std::vector<int>{hold_state::RUNNING, hold_state::SUSPENDED, hold_state::SETTLING, hold_state::NONE,
                                hold_state::SUSPENDED}));
    EXPECT_EQ(hold_state::to_record({2, 0}), Record::array({2, 0}));
}

TEST(HoldState, ReceivedListsAreRefusedWhole) {
    struct Case {
        Record value;
        bool ok;
    };
    const Case cases[] = {
        {Record::array({0, 1, 2, 3}), true},   {Record::array({0, 1, 2, 4}), false},
        {Record::array({0, 1, 1.5, 3}), false}, {Record::array({0, 1, 2}), false},
        {Record::array({0, 1, 2, 3, 0}), false}, {Record::array({0, 1, 2.0, -1}), false},
        {Record::array({0, true, 2, 3}), false}, {Record::object(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(hold_state::valid_states(c.value, 4).has_value(), c.ok) << c.value.dump();
    // The 2.0 comes out as the integer 2, which shows that the similar list in the table was
    // refused for its -1.
    EXPECT_EQ(*hold_state::valid_states(Record::array({0, 1, 2.0, 3}), 4), (std::vector<int>{0, 1, 2, 3}));
    // Hold times alone can't tell settling from suspended, so a positive time gives running and 0
    // gives none. NaN also gives none, as it is not greater than 0.
    EXPECT_EQ(hold_state::from_holds({0.0, 2.5, std::numeric_limits<double>::quiet_NaN()}),
              (std::vector<int>{hold_state::NONE, hold_state::RUNNING, hold_state::NONE}));
}
