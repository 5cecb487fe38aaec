// Rebuilding an online round's result screen from the server's packets: bad fact rows are
// dropped before anything is indexed or divided by, missed rounds come from the history, and a
// Fugitif packet without its result is rebuilt from the facts.
#include "game/online/mode_result_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace velkstra::game {
namespace {

// Gives a sound Coliseum row with 60 health at a ratio of 0.5. The changes can replace or add a
// field but not take one away, so a test that needs a missing field has to erase it from the
// result.
Record fact(Record changes = Record::object()) {
    Record f{{"won", false}, {"vehicle", 2},    {"distance", 812.5}, {"damage", 140.0}, {"kills", 1},   {"victims", Record::array({2})},
             {"health_ratio", 0.5}, {"assists", 0}, {"survival", 70.0}, {"health", 60.0}, {"draw", false}, {"rank", 2}};
    for (auto& [k, v] : changes.items()) f[k] = v;
    return f;
}

TEST(ModeResultData, ColiseumFactsThatAreNotSoundAreDroppedWhole) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Record changes;
    };
    // Each entry spoils a single field of a sound row, so a null answer can be traced to that
    // field.
    const Case bad[] = {
        {"fractional kills", {{"kills", 1.5}}},
        {"negative assists", {{"assists", -1}}},
        {"huge rank", {{"rank", 9}}},
        {"vehicle outside the catalogue", {{"vehicle", 99}}},
        {"fractional vehicle", {{"vehicle", 1.5}}},
        {"vehicle as text", {{"vehicle", "2"}}},
        {"health ratio above one", {{"health_ratio", 1.5}}},
        {"negative health ratio", {{"health_ratio", -0.1}}},
        {"infinite damage", {{"damage", inf}}},
        {"text health", {{"health", "60"}}},
        {"victim outside the match", {{"victims", Record::array({8})}}},
        {"won as a number", {{"won", 1}}},
    };
    // The last argument is the number of seats. With 8 of them, seats run from 0 to 7, so victim 8
    // is one past the end, and rank 9 is one past the last place.
    for (const Case& c : bad) EXPECT_TRUE(mode_result_data::clean_fact("coliseum", fact(c.changes), 8).is_null()) << c.what;
    EXPECT_EQ(mode_result_data::clean_fact("coliseum", fact(), 8), fact());
    EXPECT_EQ(mode_result_data::clean_fact("coliseum", fact({{"kills", 2.0}}), 8), fact({{"kills", 2.0}})) << "a zero fraction is whole";
    // A list in place of a row is refused as well, before any field is looked up by name.
    EXPECT_TRUE(mode_result_data::clean_fact("coliseum", Record::array(), 8).is_null());
    // A Fugitif row may hold a few fields and still be judged: one negative time, or one
    // fractional count, is enough to drop it.
    EXPECT_TRUE(mode_result_data::clean_fact("fugitif", Record{{"seconds", -3.0}}, 2).is_null());
    EXPECT_TRUE(mode_result_data::clean_fact("fugitif", Record{{"defenses", 0.5}}, 2).is_null());
}

TEST(ModeResultData, ACombatIsRebuiltInLocalOrderWithoutTrustingBadRows) {
    // Seat 2 sits first locally; seat 1's row is broken and counts as empty.
    Record facts = Record::array({fact({{"won", true}, {"health", 80.0}, {"health_ratio", 0.8}, {"survival", 90.0}, {"rank", 1}}),
                                  fact({{"health_ratio", "nan"}, {"kills", 7}}),
                                  fact({{"health", 0.0}, {"health_ratio", 0.0}, {"survival", 30.0}, {"rank", 3}})});
    const Record packet{{"facts", facts}, {"snapshot", Record{{"reason", "time_limit"}, {"elapsed", 90.0}, {"kills", Record::array({0, 4, 0})},
                                                  {"health", Record::array({80, 55, 0})}}}};
    // The list names the seat behind each local car: car 0 is seat 2, car 1 is seat 0 and car 2 is
    // seat 1. Facts and snapshot lists stay in seat order, while the winner, health, kills and
    // eliminated list checked below are in local order. Seat 2 ended at 0 health, so the
    // eliminated car is local car 0.
    const Combat c = mode_result_data::coliseum_combat(packet, {2, 0, 1});
    // An assertion, because the lines below index the per-car lists up to 2.
    ASSERT_EQ(c.count(), 3);
    EXPECT_EQ(c.winner, 1) << "seat 0 is local car 1";
    EXPECT_DOUBLE_EQ(c.maximum[1], 100.0) << "80 at a ratio of 0.8";
    EXPECT_DOUBLE_EQ(c.health[0], 0.0);
    EXPECT_TRUE(std::isfinite(c.maximum[0])) << "a ratio of 0 is never divided by";
    EXPECT_EQ(c.kills[2], 4) << "the bad row's kills come from the snapshot, not the row";
    EXPECT_EQ(c.eliminated, std::vector<int>({0}));
    EXPECT_EQ(c.finish_reason, "time_limit");
    EXPECT_DOUBLE_EQ(c.time, 90.0);
}

TEST(ModeResultData, RoundsMissedComeFromTheHistoryAndSeenRoundsKeepTheirPacket) {
    // Shared by the three calls below and keyed by round number, so what one call stores is there
    // for the next.
    std::map<int, Record> cache;
    const Record h1 = Record::array({fact({{"rank", 1}})}), h2 = Record::array({fact({{"rank", 2}})}),
                 h3 = Record::array({fact({{"rank", 3}})});
    // Joined at round 3 of 5.
    const Record third{{"facts", h3}, {"snapshot", Record::object()}, {"history", Record::array({h1, h2, h3})}};
    // Rounds 1 and 2 were never received, so their packets are built from the history and hold
    // facts alone. Round 3 is the packet at hand, snapshot included.
    auto rounds = mode_result_data::collect(third, 3, cache);
    ASSERT_EQ(rounds.size(), 3u);
    EXPECT_EQ(rounds[0].number, 1);
    EXPECT_EQ(rounds[0].packet, Record({{"facts", h1}}));
    EXPECT_EQ(rounds[2].packet, third);
    const Record fourth{{"facts", h1}, {"snapshot", Record::object()}, {"history", Record::array({h1, h2, h3, h1})}};
    // Entry n - 1 of the history belongs to round n. Round 3 is in both the history and the cache,
    // and the cached packet has to win, since the history entry has no snapshot.
    rounds = mode_result_data::collect(fourth, 4, cache);
    ASSERT_EQ(rounds.size(), 4u);
    EXPECT_EQ(rounds[2].packet, third) << "a round seen keeps its whole packet";
    // The cache already holds later rounds here, yet the list ends at the round asked for.
    EXPECT_EQ(mode_result_data::collect(Record{{"facts", h1}}, 1, cache).size(), 1u) << "a round above is not listed";
}

TEST(ModeResultData, AReceivedColiseumRoundShowsOnlyWhatTheServerReported) {
    // Seat 1 of a three-seat match, seen as local car 0; the other seats have whole rows.
    auto row_of = [](Record facts, Record snapshot) {
        const Record packet{{"facts", facts}, {"snapshot", snapshot}};
        // Seat 1 comes first in the local order, so its row is at index 0 of the comparison.
        const Record round = mode_result_data::coliseum_round(packet, 4, {1, 0, 2});
        // The fallback of 0 makes a missing round number fail the check instead of throwing.
        EXPECT_EQ(round["comparison"].value("round", 0), 4) << "renumbered to the received round";
        return round["comparison"]["rows"][0];
    };
    const Record full = fact();
    struct Case {
        const char* what;
        Record fact;  // seat 1's
        Record snapshot;
        // Fields expected to be null. Those not named here must hold a value, so the check works
        // both ways.
        std::vector<const char*> empty;
        bool ranked;
    };
    const Record no_assists = [] {
        Record f = fact();
        f.erase("assists");
        return f;
    }();
    const Record history_only{{"kills", 2}, {"damage", 30.0}};
    // A missing figure stays null rather than turning into 0. In these cases a row is ranked when
    // its health is known and, if that health is 0, its survival time is known too: 55 health from
    // the snapshot ranks without a survival time, while 0 health without one does not.
    const Case cases[] = {
        {"a whole fact", fact(), Record::object(), {}, true},
        {"no assists anywhere", no_assists, Record::object(), {"assists"}, true},
        {"assists from the snapshot", no_assists, Record{{"hud_assists", Record::array({0, 3, 0})}}, {}, true},
        {"a history row without health", history_only, Record::object(), {"health", "assists", "survived"}, false},
        {"health from the snapshot", history_only, Record{{"health", Record::array({10, 55, 10})}}, {"assists", "survived"}, true},
        {"out without survival", Record{{"health", 0.0}, {"kills", 1}}, Record::object(), {"damage", "assists", "survived"}, false},
        {"out with survival", fact({{"health", 0.0}, {"survival", 41.0}}), Record::object(), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole rows sit on both sides of seat 1, so a value read from the wrong seat would fill a
        // field that should be empty.
        const Record row = row_of(Record::array({full, c.fact, full}), c.snapshot);
        for (const char* key : {"health", "damage", "kills", "assists", "survived"}) {
            // Compared as strings, because comparing two char pointers would compare addresses
            // instead of text.
            const bool empty = std::find_if(c.empty.begin(), c.empty.end(), [&](const char* k) { return std::string(k) == key; }) != c.empty.end();
            EXPECT_EQ(row[key].is_null(), empty) << key;
        }
        // A missing flag reads as true here, so the unranked cases pass only if the row says false
        // outright.
        EXPECT_EQ(row.value("ranked", true), c.ranked);
    }
    // The 3 is at seat index 1 of the snapshot and has to arrive in local row 0.
    EXPECT_EQ(row_of(Record::array({full, no_assists, full}), Record{{"hud_assists", Record::array({0, 3, 0})}})["assists"], 3);
    // The fallback of true makes a missing flag fail, so the row must state that the car is not
    // eliminated.
    EXPECT_FALSE(row_of(Record::array({full, history_only, full}), Record::object()).value("eliminated", true))
        << "an unknown health eliminates no one";
}

TEST(ModeResultData, AFugitifResultIsTheServersOrIsRebuiltFromItsFacts) {
    const Record own{{"status", "finished"}, {"winner_slot", 0}};
    // A result sent by the server is handed back as it came, with no fields added.
    EXPECT_EQ(mode_result_data::fugitive_result(Record{{"result", own}}), own);

    // Without a result, the two facts are turned into player rows: seconds become the survival
    // time, and the defenses count moves into a nested defense record.
    const Record none = mode_result_data::fugitive_result(
        Record{{"facts", Record::array({Record{{"won", false}, {"seconds", 50.0}, {"distance", 120.0}, {"defenses", 2}},
                                        Record{{"won", false}, {"seconds", 50.0}, {"distance", 100.0}, {"defenses", 0}}})}});
    EXPECT_EQ(none["draw"], true) << "no fact won: a draw";
    EXPECT_EQ(none["winner_slot"], -1);
    ASSERT_EQ(none["players"].size(), 2u);
    EXPECT_EQ(none["players"][0]["survival_seconds"], 50.0);
    EXPECT_EQ(none["players"][0]["defense"]["effective"], 2);
    EXPECT_EQ(none["players"][1]["distance_version"], "useful-distance-1");

    // The first row is refused because its won flag is text. The winner is still slot 1, the place
    // of the fact in the packet, although one player row is left. So the winner slot must not be
    // used as an index into the players.
    const Record won = mode_result_data::fugitive_result(
        Record{{"facts", Record::array({Record{{"won", "yes"}, {"seconds", 1.0}}, Record{{"won", true}, {"seconds", 9.0}}})}});
    EXPECT_EQ(won["winner_slot"], 1);
    EXPECT_EQ(won["draw"], false);
    EXPECT_EQ(won["players"].size(), 1u) << "the broken row is dropped";
}

}  // namespace
}  // namespace velkstra::game
