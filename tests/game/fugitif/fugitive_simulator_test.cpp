// The Fugitif result check: forged or inconsistent envelopes are refused with their word, and a
// refused envelope earns nothing. Each case changes one thing in a valid solo or duel envelope.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "game/fugitif/fugitive_simulator.hpp"
#include "game/progression/experience.hpp"

namespace velkstra::game {
namespace {

// Valid envelopes come from two builders, and small edit closures change them before the check
// under test runs. The case table pairs a builder with an edit and the word the check must answer,
// where an empty word means the envelope is accepted. A second test pins the numeric helper's
// handling of bounds, whole numbers and types. The last test goes on to the simulation, passing
// the ledger it returns into the next call to show that a repeat earns nothing.
constexpr const char* PILOT = "0123456789abcdef";

// Builds one player row that passes the check: the 2 effective defences stay within the 3
// accepted, and the defence version equals the telemetry_version of the result built in solo().
// Changing one of those versions alone gives invalid_telemetry, so they move together.
Record player(int slot, bool alive, double survival) {
    return Record{{"slot", slot},
                  {"alive", alive},
                  {"survival_seconds", survival},
                  {"distance_m", 800},
                  {"distance_version", "useful-distance-1"},
                  {"defense", {{"version", "defense-observation-v2-pedals"}, {"accepted", 3}, {"effective", 2}}}};
}

// A solo round survived to the time limit.
Record solo() {
    // The players list goes through Record::array so that a single row is still a list. The 120.0
    // s survival matches the time_limit reason; a time-out with 119.5 s is refused.
    Record result{{"id", "m1"},
                  {"mode", "fugitive"},
                  {"ruleset", "qz-fugitif-v10-forest-roster"},
                  {"track", "quarry"},
                  {"telemetry_version", "defense-observation-v2-pedals"},
                  {"variant", "solo"},
                  {"difficulty", 1},
                  {"status", "finished"},
                  {"reason", "time_limit"},
                  {"draw", false},
                  {"winner_slot", -1},
                  {"players", Record::array({player(0, true, 120.0)})}};
    // The event key joins the mode, the match id and the pilot, so it must follow a change of
    // either id. With id "m1" and a key naming "m2" the check answers invalid_event_key.
    return Record{{"ok", true}, {"profile_id", PILOT}, {"event_id", std::string("fugitive:m1:") + PILOT}, {"slot", 0},
                  {"result", result}};
}

// A duel won by slot 1 when slot 0 was captured; the envelope is slot 1's.
Record duel() {
    // Starting from the solo envelope keeps the fields the two variants share, such as ids,
    // ruleset and telemetry version, in one place.
    Record e = solo();
    // A reference, so the assignments below land inside the envelope that is returned; a copy
    // would leave the result solo.
    Record& r = e["result"];
    r["variant"] = "duel";
    r["track"] = "docks_duel";
    r["reason"] = "elimination";
    r["winner_slot"] = 1;
    // Both rows carry the same 61.5 s because the round ends when slot 0 is lost. Slots must
    // differ: two rows with slot 1 give invalid_players.
    r["players"] = Record::array({player(0, false, 61.5), player(1, true, 61.5)});
    e["slot"] = 1;
    return e;
}

using Edit = std::function<void(Record&)>;
// Replaces a field of the result, or adds it when absent, as with abandoned_slot. The closure
// copies the value but holds the key as a bare pointer, so pass string literals, which outlive the
// table.
Edit set(const char* key, Record value) {
    return [key, value](Record& e) { e["result"][key] = value; };
}
// Removes the field entirely, which tests a missing key rather than one holding null or a wrong
// type.
Edit drop(const char* key) {
    return [key](Record& e) { e["result"].erase(key); };
}
// Index is the position in the players list, not the slot. Index 1 needs the duel base, since the
// solo list has a single row.
Edit row(int index, const char* key, Record value) {
    return [=](Record& e) { e["result"]["players"][index][key] = value; };
}
// Reaches one level deeper than row(), so one counter or version can change while the rest of the
// defence record stays valid.
Edit defense(int index, const char* key, Record value) {
    return [=](Record& e) { e["result"]["players"][index]["defense"][key] = value; };
}
// Applies a, then b, so b wins if both write the same field. Nesting it chains more than two
// edits, and the closures are captured by copy because the arguments are temporaries.
Edit both(Edit a, Edit b) {
    return [=](Record& e) { a(e), b(e); };
}

// The base is a function rather than a stored envelope, so a case starts from a newly built one
// and no edit leaks into the next.
struct Case {
    const char* label;
    Record (*base)();
    Edit edit;
    const char* word;
};

TEST(FugitiveSimulatorTest, ResultErrorTable) {
    // NaN compares false with both bounds, so a check that merely looks for values below the
    // minimum would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Accepted envelopes come first, then refusals. Some rows fix which check speaks first: a solo
    // time-out with alive false also lacks a valid ending, yet the word is invalid_timeout. Others
    // fix tolerances: 120.0005 s passes as a time-out while 120.01 s does not. A row that must
    // stay valid after a change edits the linked fields together, for example telemetry_version
    // along with the defence version.
    const Case cases[] = {
        {"valid solo time-out", solo, [](Record&) {}, ""},
        {"valid duel win", duel, [](Record&) {}, ""},
        {"valid duel from the loser's side", duel, [](Record& e) { e["slot"] = 0; }, ""},
        {"valid driving telemetry", solo,
         both(set("telemetry_version", "defense-observation-v3-driving"),
              defense(0, "version", "defense-observation-v3-driving")),
         ""},
        {"solo capture", solo, both(set("reason", "elimination"), row(0, "alive", false)), ""},
        {"duel both out in one step", duel,
         both(both(set("draw", true), set("winner_slot", -1)), row(1, "alive", false)), ""},
        {"duel both at the time limit", duel,
         both(both(both(set("draw", true), set("winner_slot", -1)), set("reason", "time_limit")),
              both(both(row(0, "alive", true), row(0, "survival_seconds", 120.0005)), row(1, "survival_seconds", 120))),
         ""},
        {"interrupted, abandoned by the player", solo, both(set("status", "interrupted"), set("abandoned_slot", 0)), ""},
        {"interrupted without abandon", solo, set("status", "interrupted"), ""},
        {"other distance version still valid", solo, row(0, "distance_version", "useful-distance-0"), ""},
        {"whole reals count as whole", solo, [](Record& e) { e["slot"] = 0.0, e["result"]["difficulty"] = 2.0; }, ""},

        {"ok missing", solo, [](Record& e) { e.erase("ok"); }, "unbound_profile"},
        {"ok false", solo, [](Record& e) { e["ok"] = false; }, "unbound_profile"},
        {"ok as a number", solo, [](Record& e) { e["ok"] = 1; }, "unbound_profile"},
        {"profile empty", solo, [](Record& e) { e["profile_id"] = ""; }, "unbound_profile"},
        {"result a list", solo, [](Record& e) { e["result"] = Record::array(); }, "invalid_result"},
        {"other mode", solo, set("mode", "fugitif"), "unsupported_rules"},
        {"older ruleset", solo, set("ruleset", "qz-fugitif-v9"), "unsupported_rules"},
        {"ruleset missing", solo, drop("ruleset"), "unsupported_rules"},
        {"unknown course", solo, set("track", "docks"), "unsupported_rules"},
        {"unknown telemetry", solo, set("telemetry_version", "defense-observation-v1"), "unsupported_rules"},
        {"match id empty", solo, set("id", ""), "invalid_match_id"},
        {"match id a number", solo, set("id", 7), "invalid_match_id"},
        {"match id of 129", solo, set("id", std::string(129, 'm')), "invalid_match_id"},
        {"event key of another match", solo, [](Record& e) { e["event_id"] = std::string("fugitive:m2:") + PILOT; },
         "invalid_event_key"},
        {"bad variant", solo, set("variant", "trio"), "invalid_variant"},
        {"difficulty 3", solo, set("difficulty", 3), "invalid_variant"},
        {"difficulty 1.5", solo, set("difficulty", 1.5), "invalid_variant"},
        {"difficulty missing", solo, drop("difficulty"), "invalid_variant"},
        {"bad status", solo, set("status", "paused"), "invalid_status"},
        {"draw missing", solo, drop("draw"), "invalid_status"},
        {"draw as 0", solo, set("draw", 0), "invalid_status"},
        {"solo slot 1", solo, [](Record& e) { e["slot"] = 1; }, "invalid_slot"},
        {"duel slot 2", duel, [](Record& e) { e["slot"] = 2; }, "invalid_slot"},
        {"slot as text", solo, [](Record& e) { e["slot"] = "0"; }, "invalid_slot"},
        {"solo with two players", solo,
         [](Record& e) { e["result"]["players"].push_back(player(1, true, 120)); }, "invalid_players"},
        {"duel with one player", duel, [](Record& e) { e["result"]["players"].erase(0); }, "invalid_players"},
        {"duplicate duel slots", duel, row(0, "slot", 1), "invalid_players"},
        {"player not a record", solo, [](Record& e) { e["result"]["players"][0] = 3; }, "invalid_players"},
        {"player slot out of range", solo, row(0, "slot", 1), "invalid_players"},
        {"negative distance", solo, row(0, "distance_m", -1), "invalid_metric"},
        {"survival NaN", solo, row(0, "survival_seconds", nan), "invalid_metric"},
        {"survival as bool", solo, row(0, "survival_seconds", true), "invalid_metric"},
        {"alive as text", solo, row(0, "alive", "yes"), "invalid_player_state"},
        {"defence missing", solo, [](Record& e) { e["result"]["players"][0].erase("defense"); }, "missing_telemetry"},
        {"defence of another version", solo, defense(0, "version", "defense-observation-v3-driving"), "invalid_telemetry"},
        {"defence version missing", solo, [](Record& e) { e["result"]["players"][0]["defense"].erase("version"); },
         "invalid_telemetry"},
        {"accepted missing", solo, [](Record& e) { e["result"]["players"][0]["defense"].erase("accepted"); },
         "invalid_telemetry"},
        {"accepted above a billion", solo, defense(0, "accepted", 1000000001), "invalid_telemetry"},
        {"effective above accepted", solo, defense(0, "effective", 4), "invalid_telemetry"},
        {"effective fractional", solo, defense(0, "effective", 1.5), "invalid_telemetry"},
        {"second row checked too", duel, defense(1, "effective", 9), "invalid_telemetry"},
        {"winner missing", solo, drop("winner_slot"), "invalid_winner"},
        {"winner out of range", duel, set("winner_slot", 2), "invalid_winner"},
        {"time-out short of the limit", solo, row(0, "survival_seconds", 119.5), "invalid_timeout"},
        {"time-out past the limit", solo, row(0, "survival_seconds", 120.01), "invalid_timeout"},
        {"time-out with the truck lost", solo, row(0, "alive", false), "invalid_timeout"},
        {"solo with a winner", solo, set("winner_slot", 0), "invalid_winner"},
        {"solo draw", solo, set("draw", true), "invalid_winner"},
        {"solo alive without time-out", solo, set("reason", "elimination"), "invalid_winner"},
        {"duel draw with a winner", duel, both(set("draw", true), row(1, "alive", false)), "invalid_draw"},
        {"duel draw with a truck alive", duel, both(set("draw", true), set("winner_slot", -1)), "invalid_draw"},
        {"duel won by the dead truck", duel, set("winner_slot", 0), "invalid_winner"},
        {"duel won with nobody alive", duel, row(1, "alive", false), "invalid_winner"},
        {"duel won with both alive", duel, row(0, "alive", true), "invalid_winner"},
        {"interrupted with a winner", duel, set("status", "interrupted"), "invalid_interruption"},
        {"interrupted draw", solo, both(set("status", "interrupted"), set("draw", true)), "invalid_interruption"},
        {"solo abandoned by slot 1", solo, both(set("status", "interrupted"), set("abandoned_slot", 1)),
         "invalid_interruption"},
        {"abandoned slot as text", solo, both(set("status", "interrupted"), set("abandoned_slot", "0")),
         "invalid_interruption"},
    };
    for (const Case& c : cases) {
        Record envelope = c.base();
        c.edit(envelope);
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the label
        // tells which one failed.
        EXPECT_EQ(fugitive_simulator::result_error(envelope), c.word) << c.label;
    }
}

// The arguments after the value are the minimum, the maximum and whether it must be whole.
TEST(FugitiveSimulatorTest, NumberTest) {
    using fugitive_simulator::number;
    EXPECT_TRUE(number(Record(0)));
    EXPECT_TRUE(number(Record(2.5), 0, 3));
    // The same 2.5 in the same range as above; the whole-number flag alone turns it away.
    EXPECT_FALSE(number(Record(2.5), 0, 3, true));
    // Bounds are inclusive: -1 sits exactly on the minimum.
    EXPECT_TRUE(number(Record(-1), -1, 1, true));
    // Without explicit bounds negative values are refused, while 0 above passes.
    EXPECT_FALSE(number(Record(-0.5)));
    EXPECT_FALSE(number(Record(std::numeric_limits<double>::infinity())));
    // A bool converts silently to 1 in C++, so its type has to be refused before its value is
    // read.
    EXPECT_FALSE(number(Record(true)));
    EXPECT_FALSE(number(Record("1")));
    EXPECT_FALSE(number(Record()));
}

// Migrating an empty object gives the starting ledger. Two calls must give equal records, as the
// unchanged-ledger comparison below depends on it.
Record empty_ledger() {
    Record l = Record::object();
    experience::migrate(l);
    return l;
}

TEST(FugitiveSimulatorTest, SimulationFactsAndStatuses) {
    const Record ledger = empty_ledger();
    // A refused envelope earns nothing and says why.
    Record forged = solo();
    // 50 effective against 3 accepted breaks the counter rule. The comparison below covers the
    // whole record, so an extra field in a refusal would fail it too.
    forged["result"]["players"][0]["defense"]["effective"] = 50;
    EXPECT_EQ(fugitive_simulator::simulate(ledger, forged), (Record{{"status", "invalid"}, {"reason", "invalid_telemetry"}, {"gain", 0}}));

    const Record first = fugitive_simulator::simulate(ledger, solo());
    EXPECT_EQ(first["status"], "simulated");
    EXPECT_GT(first["gain"].get<std::int64_t>(), 0);
    EXPECT_FALSE(first.contains("ledger"));
    // The event key is what marks the round as credited, and it is stored in the returned ledger.
    EXPECT_TRUE(first["next_ledger"]["seen"].contains(std::string("fugitive:m1:") + PILOT));
    EXPECT_EQ(ledger, empty_ledger());  // nothing changed in place
    // Passing next_ledger is what makes this a duplicate; the original ledger has not seen the
    // event.
    const Record again = fugitive_simulator::simulate(first["next_ledger"], solo());
    EXPECT_EQ(again["status"], "duplicate");
    EXPECT_EQ(again["gain"], 0);

    // Distance of another version counts as nothing: without defences the round is inactive.
    Record stale = solo();
    stale["result"]["players"][0]["distance_version"] = "useful-distance-0";
    // Effective defences must go to zero as well, otherwise they could still count as activity.
    // The envelope itself stays valid, so the answer is ineligible and not invalid.
    stale["result"]["players"][0]["defense"]["effective"] = 0;
    EXPECT_EQ(fugitive_simulator::simulate(ledger, stale)["status"], "ineligible");
    Record fresh = stale;
    // The counterpart to the case above: defences stay at 0 and just the version is restored, so
    // the 800 m count again and are enough for the round to be simulated.
    fresh["result"]["players"][0]["distance_version"] = "useful-distance-1";
    EXPECT_EQ(fugitive_simulator::simulate(ledger, fresh)["status"], "simulated");

    // An interrupted round is never credited.
    Record interrupted = solo();
    // The result check accepts an interrupted round with no winner and no draw, so it is the
    // simulation that turns it down.
    interrupted["result"]["status"] = "interrupted";
    EXPECT_EQ(fugitive_simulator::simulate(ledger, interrupted)["status"], "ineligible");

    // The duel's winner and loser see the same result from their own slots.
    Record loser = duel();
    loser["slot"] = 0;
    // Both rows have equal survival, distance and defences, so the larger gain can come only from
    // the outcome: slot 1 alive and winner, slot 0 lost.
    EXPECT_GT(fugitive_simulator::simulate(ledger, duel())["gain"].get<std::int64_t>(),
              fugitive_simulator::simulate(ledger, loser)["gain"].get<std::int64_t>());
}

}  // namespace
}  // namespace velkstra::game
