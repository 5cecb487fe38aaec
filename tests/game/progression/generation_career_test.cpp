// The generation career: its engine credits each round and series once by receipts, the
// transaction turns committed rounds into career events and mirrors the XP, and the switch's
// migration, validity and cloud policy guard which ledgers enter and leave the device.
#include <gtest/gtest.h>

#include <string>

#include "game/catalog/vehicle_trials.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/career_generation.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/career_transaction.hpp"
#include "game/progression/ledger_merge.hpp"
#include "game/progression/performance.hpp"
#include "game/progression/shared_writer.hpp"
#include "progression_fixture.hpp"

namespace velkstra::game {
namespace {

using test_support::ProgressionTest;

// Shared by the events and the stamps below, so that rounds built by different helpers describe
// the same conditions.
const Record CONTEXT{{"track", "3"}, {"ruleset", "king-5s-points-1"}, {"difficulty", 1},
                     {"vehicle", 0}, {"humans", 1},                   {"bots", 3}};

// Builds a valid, active, lost solo round worth 20 XP. Tests change just the fields they are
// about. The pilot has to match the one the career was created for, or the engine refuses the
// event.
Record event(const std::string& mode, const std::string& round = "1", const std::string& session = "s1") {
    return Record{{"generation", "qz-career-1"}, {"pilot_id", "p1"},  {"session_id", session}, {"round_id", round},
                  {"kind", "round"},             {"mode", mode},      {"source", "solo"},
                  {"variant", mode == "fugitive" ? "solo" : "standard"},
                  {"status", "resolved"},        {"won", false},      {"escaped", false},      {"draw", false},
                  {"active", true},              {"trial", false},    {"context", CONTEXT},    {"metrics", Record::object()}};
}

// Applies an event that is expected to succeed and returns the whole report. The check does not
// stop the test, since a fatal gtest assertion cannot be used in a function that returns a value.
// A missing ok field counts as a failure.
Record applied(const Record& career, const Record& e, const Record& badges = Record::array()) {
    const Record r = performance::apply(career, e, badges);
    EXPECT_EQ(r.value("ok", Record(false)), Record(true)) << r.dump();
    return r;
}

TEST(GenerationEngine, PricesRoundsByTheLinearPolicy) {
    struct Case {
        const char* name;
        Record event;
        std::int64_t gain;
    };
    Record king = event("ramp");
    king["won"] = true;
    // 20 for the round, 40 for the win, 3 useful boardings at 5 and 2 defenses at 5 make 85. The
    // plain boardings earn nothing.
    king["metrics"] = Record{{"useful_boardings", 3}, {"boardings", 4}, {"defenses", 2}};
    Record coliseum = event("coliseum");
    // Damage pays one XP per full 10, so 95 gives 9. With the 20 for the round, the other 25 come
    // from the eliminations and the assist.
    coliseum["metrics"] = Record{{"damage", 95}, {"eliminations", 2}, {"assists", 1}};
    Record fugitive = event("fugitive");
    fugitive["escaped"] = true;
    // Distance pays one XP per full 50 m: 1234 m gives 24. With 20 + 40 and 3 defenses at 5, the
    // run earns 99.
    fugitive["metrics"] = Record{{"distance", 1234}, {"defenses", 3}};
    Record short_run = event("fugitive");
    // Just under the first 50 m step: the distance adds nothing and the 20 for the round remain.
    short_run["metrics"] = Record{{"distance", 49.9}};
    // Same win and metrics as the king case, but inactive, which removes the whole gain and not
    // just the part for actions.
    Record idle = king;
    idle["active"] = false;
    const Case cases[] = {{"king won", king, 85},           {"coliseum lost", coliseum, 54}, {"fugitive escaped", fugitive, 99},
                          {"49.9 m", short_run, 20},        {"not active", idle, 0}};
    for (const auto& c : cases) {
        const Record r = applied(performance::fresh("p1"), c.event);
        EXPECT_EQ(r["gain"], c.gain) << c.name;
        // Each case starts from a new career at 0 XP, so the ledger's total must equal this one
        // gain.
        EXPECT_EQ(r["ledger"]["xp"], c.gain) << c.name;
    }
    EXPECT_EQ(performance::xp_detail(coliseum)["damage"], 9);
    EXPECT_EQ(performance::xp_detail(short_run)["distance"], 0);
}

TEST(GenerationEngine, RefusesMalformedEventsWithTheFirstFailedCheck) {
    struct Case {
        const char* reason;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*edit)(Record&);
    };
    // Each edit breaks a valid ramp event in one respect, so the reason shows which check caught
    // it. The metric names depend on the mode: damage is refused for a ramp round, while distance
    // is accepted by name and refused for its value. Useful boardings are part of the boardings,
    // so 3 out of 2 is impossible.
    const Case cases[] = {
        {"generation", [](Record& e) { e["generation"] = "qz-career-2"; }},
        {"identity", [](Record& e) { e["pilot_id"] = std::string(161, 'a'); }},
        {"identity", [](Record& e) { e["round_id"] = 7; }},
        {"kind", [](Record& e) { e["kind"] = "match"; }},
        {"mode_source", [](Record& e) { e["source"] = "online"; }},
        {"variant", [](Record& e) { e["variant"] = "duel"; }},
        {"status", [](Record& e) { e["status"] = "won"; }},
        {"flags", [](Record& e) { e["trial"] = 0; }},
        {"outcome", [](Record& e) { e["escaped"] = true; }},
        {"outcome", [](Record& e) { e["won"] = e["draw"] = true; }},
        {"outcome", [](Record& e) { e["status"] = "abandoned", e["won"] = true; }},
        {"context", [](Record& e) { e["context"]["difficulty"] = 1.5; }},
        {"context", [](Record& e) { e["context"]["track"] = ""; }},
        {"context", [](Record& e) { e["context"]["bots"] = -1; }},
        {"context", [](Record& e) { e["context"]["difficulty"] = -2; }},
        {"metrics", [](Record& e) { e["metrics"] = Record::array(); }},
        {"metric_name", [](Record& e) { e["metrics"]["damage"] = 3; }},
        {"metric_value", [](Record& e) { e["metrics"]["distance"] = "far"; }},
        // A negative amount would lower a bucket's sum and best; counters are refused the same way.
        {"metric_value", [](Record& e) { e["metrics"]["distance"] = -0.5; }},
        {"metric_value", [](Record& e) { e["metrics"]["defenses"] = -3; }},
        {"metric_value", [](Record& e) { e["metrics"]["useful_boardings"] = -1, e["metrics"]["boardings"] = -2; }},
        {"metric_counter", [](Record& e) { e["metrics"]["attempts"] = 2.5; }},
        {"party", [](Record& e) { e["kind"] = "party", e["metrics"]["distance"] = 3; }},
        {"boardings", [](Record& e) { e["metrics"]["useful_boardings"] = 3, e["metrics"]["boardings"] = 2; }},
    };
    for (const auto& c : cases) {
        // A new event per case keeps the edits from adding up, which would let an earlier fault
        // hide the one under test.
        Record e = event("ramp");
        c.edit(e);
        EXPECT_EQ(performance::error(e), c.reason) << e.dump();
    }
    // Success in a solo fugitive run is expressed as an escape. Marking it as won is refused as an
    // inconsistent outcome.
    Record solo_won = event("fugitive");
    solo_won["won"] = true;
    EXPECT_EQ(performance::error(solo_won), "outcome");
    // An empty reason means valid. This shows that the refusals above come from the edits and not
    // from the starting event.
    EXPECT_EQ(performance::error(event("ramp")), "");
}

TEST(GenerationEngine, CreditsARoundOnceAndRefusesAnotherResultForIt) {
    const Record base = performance::fresh("p1");
    Record e = event("ramp");
    e["metrics"] = Record{{"defenses", 2}};
    const Record first = applied(base, e);
    EXPECT_EQ(first["gain"], 30);
    EXPECT_EQ(base, performance::fresh("p1"));  // the engine works on a copy

    // Sending the identical event again is a success, not an error. It reports the 30 XP credited
    // earlier under its own key, adds nothing and returns an equal ledger.
    const Record again = applied(first["ledger"], e);
    EXPECT_EQ(again["duplicate"], true);
    EXPECT_EQ(again["gain"], 0);
    EXPECT_EQ(again["credited_gain"], 30);
    EXPECT_EQ(again["ledger"], first["ledger"]);

    // Same pilot, session and round with a different metric. It must not pass for a duplicate, nor
    // replace what was already credited.
    Record other = e;
    other["metrics"]["defenses"] = 3;
    EXPECT_EQ(performance::apply(first["ledger"], other)["reason"], "conflicting_result");
    Record stranger = e;
    stranger["pilot_id"] = "p2";
    EXPECT_EQ(performance::apply(first["ledger"], stranger)["reason"], "ledger_identity");
}

TEST(GenerationEngine, BindsSessionsAndClosesThemWithTheirParty) {
    // The closing event of a series. It keeps round id 1, like the round credited below, and is
    // still accepted after it, so the kind must be part of what identifies an event.
    Record party = event("ramp");
    party["kind"] = "party";
    EXPECT_EQ(performance::apply(performance::fresh("p1"), party)["reason"], "party_without_rounds");

    Record career = applied(performance::fresh("p1"), event("ramp", "1"))["ledger"];
    Record local = event("ramp", "2");
    // The first round tied session s1 to the solo source, so another source cannot continue it.
    local["source"] = "local";
    EXPECT_EQ(performance::apply(career, local)["reason"], "session_binding");

    const Record closed = applied(career, party);
    EXPECT_EQ(closed["gain"], 20);
    // 20 for the round and 20 for closing the series.
    EXPECT_EQ(closed["session_xp"], 40);
    // Closing is final: round 2 was not credited before, and is refused now.
    EXPECT_EQ(performance::apply(closed["ledger"], event("ramp", "2"))["reason"], "session_completed");
    Record idle_party = party;
    idle_party["active"] = false;
    // The career does hold a round of this session, yet an inactive closing event gets the same
    // refusal as one with no rounds.
    EXPECT_EQ(performance::apply(career, idle_party)["reason"], "party_without_rounds");
}

TEST(GenerationEngine, AbandonedInterruptedAndTrialRoundsEarnNothingButLeaveTheirTraces) {
    Record abandoned = event("ramp", "1");
    abandoned["status"] = "abandoned";
    abandoned["metrics"] = Record{{"distance", 40}};
    Record r = applied(performance::fresh("p1"), abandoned);
    EXPECT_EQ(r["gain"], 0);
    // This refers into r, so its checks have to come before r is assigned the next report.
    const Record& bucket = r["ledger"]["contexts"][performance::context_key(abandoned)]["stats"];
    // An abandoned round counts in the statistics of its context and its distance is added there,
    // while the session below still shows 0 rounds.
    EXPECT_EQ(bucket["rounds"], 1);
    EXPECT_EQ(bucket["abandoned"], 1);
    EXPECT_EQ(bucket["metrics"]["distance"], (Record{{"sum", 40.0}, {"count", 1}, {"best", 40.0}}));
    EXPECT_EQ(r["ledger"]["sessions"][performance::session_key(abandoned)]["rounds"], 0);

    Record interrupted = event("fugitive", "1", "s2");
    interrupted["status"] = "interrupted";
    interrupted["metrics"] = Record{{"distance", 300}};
    r = applied(performance::fresh("p1"), interrupted);
    EXPECT_EQ(r["gain"], 0);
    const Record& cut = r["ledger"]["contexts"][performance::context_key(interrupted)]["stats"];
    // An interrupted round leaves just its own counter. Its 300 m are dropped and it is not a
    // played round.
    EXPECT_EQ(cut["interrupted"], 1);
    EXPECT_EQ(cut["rounds"], 0);
    EXPECT_TRUE(cut["metrics"].empty());

    Record trial = event("ramp", "1", "s3");
    trial["trial"] = true;
    // A badge is offered along with the trial to show that it is not credited either.
    r = applied(performance::fresh("p1"), trial, Record::array({Record{{"id", "b"}, {"tier", 1}}}));
    EXPECT_EQ(r["gain"], 0);
    EXPECT_TRUE(r["ledger"]["contexts"].empty());
    EXPECT_TRUE(r["ledger"]["badges"].empty());
    // The receipt and the recent entry remain although nothing was earned, so the trial is on
    // record and its session exists.
    EXPECT_EQ(r["ledger"]["receipts"].size(), 1u);
    EXPECT_EQ(r["ledger"]["recent"].size(), 1u);
    EXPECT_TRUE(r["ledger"]["sessions"].contains(performance::session_key(trial)));
}

TEST(GenerationEngine, CreditsEachBadgeOnceAndRefusesAnUnknownTier) {
    // Badge a appears twice in the same list. A tier 1 badge is worth 50 and a tier 2 badge 100,
    // so one credit for each id gives 150.
    const Record badges = Record::array({Record{{"id", "a"}, {"tier", 2}}, Record{{"id", "a"}, {"tier", 2}},
                                         Record{{"id", "b"}, {"tier", 1}}});
    Record r = applied(performance::fresh("p1"), event("ramp", "1"), badges);
    EXPECT_EQ(r["detail"]["badges"], 150);
    EXPECT_EQ(r["new_badges"], Record::array({"a", "b"}));
    // The badge is already in the ledger from the previous round, so offering it again pays
    // nothing.
    r = applied(r["ledger"], event("ramp", "2"), Record::array({Record{{"id", "a"}, {"tier", 2}}}));
    EXPECT_EQ(r["detail"]["badges"], 0);

    const Record tier4 = Record::array({Record{{"id", "c"}, {"tier", 4}}});
    EXPECT_EQ(performance::apply(performance::fresh("p1"), event("ramp"), tier4)["reason"], "badge");
    Record abandoned = event("ramp");
    abandoned["status"] = "abandoned";
    // An abandoned round earns no badges, so the tier that was refused above is not even examined
    // and the event goes through with no gain.
    EXPECT_EQ(applied(performance::fresh("p1"), abandoned, tier4)["gain"], 0);
}

TEST(GenerationEngine, KeepsThirtyRecentEventsAndEveryReceiptWithConsistentTotals) {
    Record career = performance::fresh("p1");
    // Spreads 31 rounds of 20 XP over four sessions: eight each in s0 to s2, seven in s3. One
    // round more than the recent list holds.
    for (int i = 0; i < 31; ++i) career = applied(career, event("ramp", std::to_string(i), "s" + std::to_string(i % 4)))["ledger"];
    EXPECT_EQ(career["recent"].size(), 30u);
    EXPECT_EQ(career["receipts"].size(), 31u);
    // Round 0 has dropped out of the recent list, so the oldest entry is round 1. Its receipt
    // remains, and with it the protection against a second credit.
    EXPECT_EQ(career["recent"][0]["event"]["round_id"], "1");
    // The same 620 XP are held in receipts, sessions and context buckets. A gain credited to one
    // of them and not to the others shows up as a difference here.
    std::int64_t receipts = 0, sessions = 0, buckets = 0;
    for (const auto& [k, v] : career["receipts"].items()) receipts += v["gain"].get<std::int64_t>();
    for (const auto& [k, v] : career["sessions"].items()) sessions += v["xp"].get<std::int64_t>();
    for (const auto& [k, v] : career["contexts"].items()) buckets += v["stats"]["xp"].get<std::int64_t>();
    EXPECT_EQ(career["xp"], receipts);
    EXPECT_EQ(sessions, receipts);
    EXPECT_EQ(buckets, receipts);
}

TEST(GenerationEngine, AStoredNegativeMetricIsReplacedByTheNextRoundInsteadOfKept) {
    // A restored ledger may carry a bucket written before negatives were refused: it still
    // takes rounds, and the negative best and sum do not survive the next credited value.
    Record e = event("fugitive");
    e["metrics"] = Record{{"distance", 100}};
    Record career = applied(performance::fresh("p1"), e)["ledger"];
    const std::string key = performance::context_key(e);
    // A reference into the career, so the two writes below change the ledger that the next round
    // is applied to.
    Record& stored = career["contexts"][key]["stats"]["metrics"]["distance"];
    stored["sum"] = -400.0;
    stored["best"] = -50.0;
    Record next = event("fugitive", "2");
    next["metrics"] = Record{{"distance", 30}};
    const Record r = applied(career, next);
    const Record& entry = r["ledger"]["contexts"][key]["stats"]["metrics"]["distance"];
    EXPECT_EQ(entry["best"], 30.0);
    // Plain addition would give -400 + 30 = -370. The negative sum is discarded instead, while the
    // count goes on from 1 to 2.
    EXPECT_EQ(entry["sum"], 30.0);
    EXPECT_EQ(entry["count"], 2);
    // 30 m is less than one 50 m step, so just the 20 for the round are earned.
    EXPECT_EQ(r["gain"], 20);
}

// ---- round events and the transaction -------------------------------------------------------

Record generation_ledger(const std::string& pilot = "p1") {
    // Initialising an empty object gives a valid ledger with an empty career for this pilot, the
    // starting point of the tests below.
    return career_generation::initialize(Record::object(), pilot)["ledger"];
}

// A won round worth 75 XP before badges. The complete flag tells whether it is the last of its
// series, and the session and round in the stamp identify it.
Record king_payload(const std::string& round, bool complete, const std::string& session = "m1") {
    Record p{{"rounds", 1},   {"round_wins", 1}, {"draw", false},  {"distance", 30}, {"occupied", 4},
             {"defenses", 1}, {"useful_boardings", 2}, {"boardings", 3}, {"vehicle", 0}, {"track", 3}};
    p["_career"] = career_result::stamp(session, round, complete, CONTEXT);
    return p;
}

// One solo run that lasted to the time limit: alive, 120 s, 800 m, no defense. The version names
// how the distance was measured and decides whether the 800 m count. The profile appears in both
// the profile id and the event id.
Record fugitive_payload(const std::string& profile, const std::string& version) {
    Record row{{"slot", 0},          {"alive", true},          {"survival_seconds", 120.0}, {"distance_m", 800},
               {"distance_version", version},
               {"defense", {{"version", "defense-observation-v2-pedals"}, {"accepted", 0}, {"effective", 0}}}};
    Record result{{"id", "m1"},          {"mode", "fugitive"}, {"ruleset", "qz-fugitif-v10-forest-roster"},
                  {"track", "quarry"},   {"telemetry_version", "defense-observation-v2-pedals"},
                  {"variant", "solo"},   {"difficulty", 1},    {"status", "finished"},
                  {"reason", "time_limit"}, {"draw", false},   {"winner_slot", -1},
                  {"players", Record::array({row})}};
    Record context = CONTEXT;
    context["track"] = "quarry";
    return Record{{"ok", true},   {"profile_id", profile}, {"event_id", "fugitive:m1:" + profile}, {"slot", 0},
                  {"result", result}, {"_career", career_result::stamp("m1", "1", true, context)}};
}

// Wraps a payload as a journal entry. The generation is copied from the payload's stamp, so a
// payload without a stamp leaves nothing to copy.
Record entry(const std::string& id, const std::string& mode, const Record& payload) {
    return Record{{"id", id},          {"mode", mode}, {"source", "solo"},
                  {"payload", payload}, {"ordinal", 0}, {"at", "2027-01-01T12:00:00"},
                  {"generation", records::get_text(records::get_record(payload, "_career"), "generation")}};
}

TEST(GenerationRoundEvents, NormalisesEachModeAndRefusesWhatItCannotTrust) {
    const Record ledger = generation_ledger();
    Record no_complete = king_payload("1", false);
    // A stamp must say whether the series is complete. Without that flag the whole stamp is
    // refused.
    no_complete["_career"].erase("complete");
    EXPECT_EQ(career_result::normalize(ledger, "ramp", no_complete, "solo", "x")["reason"], "generation");
    EXPECT_EQ(career_result::normalize(Record::object(), "ramp", king_payload("1", false), "solo", "x")["reason"],
              "ledger_generation");
    EXPECT_EQ(career_result::normalize(ledger, "ramp", king_payload("1", false), "server", "x")["reason"],
              "server_receipt_required");
    EXPECT_EQ(career_result::normalize(ledger, "weekly", king_payload("1", false), "solo", "x")["reason"], "mode");

    Record abandoned = king_payload("1", false);
    // An abandoned round is accepted without a round count, unlike an ordinary one, which must
    // report exactly one.
    abandoned.erase("rounds");
    abandoned["abandoned"] = true;
    const Record a = career_result::normalize(ledger, "ramp", abandoned, "solo", "x");
    EXPECT_EQ(a["event"]["status"], "abandoned");
    // The payload still says one round won. Being abandoned overrides that.
    EXPECT_EQ(a["event"]["won"], false);
    Record twice = king_payload("1", false);
    // One payload stands for one round, so a count of 2 cannot be credited to a single receipt.
    twice["rounds"] = 2;
    EXPECT_EQ(career_result::normalize(ledger, "ramp", twice, "solo", "x")["reason"], "unresolved");

    const Record older = career_result::normalize(ledger, "fugitive", fugitive_payload("abcdef0123456789", "useful-distance-0"),
                                                  "solo", "abcdef0123456789");
    ASSERT_EQ(older["ok"], true) << older.dump();
    // The distance becomes null, not 0: it is unknown under this version, and the other metrics
    // are kept.
    EXPECT_TRUE(older["event"]["metrics"]["distance"].is_null());
    EXPECT_EQ(older["event"]["metrics"]["survival"], 120.0);
    EXPECT_EQ(older["event"]["metrics"]["defenses"], 0);
    // With the distance unusable and no defenses, nothing shows activity, in spite of the 120 s.
    // The escape is recorded all the same.
    EXPECT_EQ(older["event"]["active"], false);
    EXPECT_EQ(older["event"]["escaped"], true);
    EXPECT_EQ(career_result::normalize(ledger, "fugitive", fugitive_payload("abcdef0123456789", "useful-distance-1"), "solo",
                                       "0000000000000000")["reason"],
              "identity");

    // Says both resolved and abandoned while its stamp closes the series. A series cannot be
    // completed by a round that was left.
    Record coliseum{{"mode", "coliseum"}, {"profile_id", "x"}, {"resolved", true}, {"abandoned", true}, {"damage", 40}};
    coliseum["_career"] = career_result::stamp("c1", "1", true, CONTEXT);
    EXPECT_EQ(career_result::normalize(ledger, "coliseum", coliseum, "solo", "x")["reason"], "incomplete_party");
    // The payload is still incomplete, but the wrong pilot is reported, so identity is checked
    // first.
    EXPECT_EQ(career_result::normalize(ledger, "coliseum", coliseum, "solo", "y")["reason"], "identity");
}

TEST(GenerationTransaction, CreditsASeriesOnceAndMirrorsTheCareerXp) {
    const Record base = generation_ledger();
    Record unstamped = king_payload("1", false);
    unstamped.erase("_career");
    EXPECT_EQ(career_transaction::calculate(base, entry("e0", "ramp", unstamped), "x")["reason"], "generation");

    const Record first = career_transaction::calculate(base, entry("e1", "ramp", king_payload("1", false)), "x");
    ASSERT_EQ(first["ok"], true) << first.dump();
    // 20 + 40 + 10 + 5, and the first King win's badge (tier 1).
    EXPECT_EQ(first["gain"], 75 + 50);
    EXPECT_EQ(first["new"][0]["id"], "v2_ramp_successes_1");
    EXPECT_FALSE(first.contains("ordinary_gain"));
    const Record& l1 = first["ledger"];
    // The career holds the real total and the older XP section mirrors it. Validity depends on the
    // two being equal.
    EXPECT_EQ(l1["xp"]["total"], l1["career"]["xp"]);
    EXPECT_EQ(l1["xp"]["modes"]["ramp"], 125);
    EXPECT_TRUE(career_generation::valid(l1));

    // The entry id is new, but the stamp names the same session and round, and that is what
    // decides a duplicate.
    const Record repeat = career_transaction::calculate(l1, entry("e1-again", "ramp", king_payload("1", false)), "x");
    EXPECT_EQ(repeat["duplicate"], true);
    EXPECT_EQ(repeat["gain"], 0);
    EXPECT_EQ(repeat["ledger"], l1);

    // 75 for the round and 20 for closing the series. The first-win badge is already held, so the
    // session ends at 125 + 95 = 220.
    const Record last = career_transaction::calculate(l1, entry("e2", "ramp", king_payload("2", true)), "x");
    ASSERT_EQ(last["ok"], true) << last.dump();
    EXPECT_EQ(last["detail"]["party"], 20);
    EXPECT_EQ(last["gain"], 95);
    EXPECT_EQ(last["session_xp"], 220);
    EXPECT_EQ(last["ledger"]["xp"]["total"], 220);
    EXPECT_EQ(career_transaction::calculate(last["ledger"], entry("e3", "ramp", king_payload("3", false)), "x")["reason"],
              "session_completed");
}

TEST(GenerationTransaction, KeepsEachModesBookkeeping) {
    const Record base = generation_ledger();
    // An abandoned King round goes through the King rule with the abandon record: no XP, and
    // its streak there ends.
    Record streaked = base;
    // Starts with a streak of 3, so that the reset to 0 below is a visible change.
    streaked["career_v2"] = Record{{"policy", "career-v2-20261029"}, {"stats", {{"ramp", {{"streak", 3}}}}}};
    Record abandoned = king_payload("1", false);
    abandoned["abandoned"] = true;
    const Record a = career_transaction::calculate(streaked, entry("a1", "ramp", abandoned), "x");
    ASSERT_EQ(a["ok"], true) << a.dump();
    EXPECT_EQ(a["gain"], 0);
    EXPECT_EQ(a["ledger"]["career_v2"]["stats"]["ramp"]["streak"], 0);
    EXPECT_EQ(a["ledger"]["xp"]["total"], 0);

    Record coliseum{{"mode", "coliseum"}, {"profile_id", "x"}, {"resolved", true}, {"abandoned", false}, {"won", true},
                    {"damage", 95},       {"eliminations", 2}, {"distance", 60}};
    // Not the last round of its series, so the counts below come from the round itself and not
    // from a closing event.
    coliseum["_career"] = career_result::stamp("c1", "1", false, CONTEXT);
    const Record c = career_transaction::calculate(base, entry("c1", "coliseum", coliseum), "x");
    ASSERT_EQ(c["ok"], true) << c.dump();
    EXPECT_EQ(c["ledger"]["mode_stats"]["coliseum"],
              (Record{{"parties", 1.0}, {"wins", 1.0}, {"damage", 95.0}, {"eliminations", 2.0}, {"distance", 60.0}}));
    coliseum["abandoned"] = true;
    coliseum["_career"]["round_id"] = "2";
    const Record quit = career_transaction::calculate(base, entry("c2", "coliseum", coliseum), "x");
    // Starts again from the base ledger. An abandoned coliseum round adds no row at all, not even
    // one filled with zeros.
    EXPECT_TRUE(quit["ledger"]["mode_stats"].empty());

    // A Fugitif distance of another version: no distance XP and no badge evaluation.
    const std::string pilot = "abcdef0123456789";
    const Record f = career_transaction::calculate(base, entry("f1", "fugitive", fugitive_payload(pilot, "useful-distance-0")), pilot);
    ASSERT_EQ(f["ok"], true) << f.dump();
    EXPECT_EQ(f["detail"]["distance"], 0);
    // The section is missing altogether, which shows that the badge rules did not run on a
    // distance they could not use.
    EXPECT_FALSE(f["ledger"].contains("career_v2"));
    // Measured under the current version, the run goes through the Fugitif rules: its first
    // escape's badge is credited beside 20 + 40 + 16 (800 m) and the series' 20.
    const Record g = career_transaction::calculate(base, entry("f2", "fugitive", fugitive_payload(pilot, "useful-distance-1")), pilot);
    ASSERT_EQ(g["ok"], true) << g.dump();
    EXPECT_EQ(g["detail"]["distance"], 16);
    EXPECT_EQ(g["new"][0]["id"], "v2_fugitive_successes_1");
    EXPECT_EQ(g["gain"], 20 + 40 + 16 + 20 + 50);
    EXPECT_EQ(g["ledger"]["xp"]["total"], g["gain"]);

    // A trial vehicle earns nothing and never closes its series.
    vehicle_trials::StoreAccess nothing_owned;
    // Reports that nothing is owned, which turns vehicle 5 into a trial vehicle for the next
    // calculation.
    nothing_owned.owned = [](const Record&, std::string_view, std::string_view) { return false; };
    vehicle_trials::set_store_access(nothing_owned);
    Record trial = king_payload("1", true);
    trial["_career"]["context"]["vehicle"] = 5;
    const Record t = career_transaction::calculate(base, entry("t1", "ramp", trial), "x");
    // The replacement outlives this test unless it is undone. Resetting comes before the
    // assertion, which would leave the function early on failure.
    vehicle_trials::reset_store_access();
    ASSERT_EQ(t["ok"], true) << t.dump();
    EXPECT_EQ(t["gain"], 0);
    EXPECT_EQ(t["new"], Record::array());
    // The payload was stamped as complete, yet the session stays open. The base had no sessions,
    // so the first one is the trial's.
    const Record& session = t["ledger"]["career"]["sessions"].begin().value();
    EXPECT_EQ(session["completed"], false);
}

// ---- switch, migration, validity ------------------------------------------------------------

TEST(GenerationSwitch, MigratesOlderLedgersAndGuardsGenerationOnes) {
    // The switch is off by default, so tests that need the new behaviour pass true explicitly.
    EXPECT_FALSE(career_generation::ENABLED);
    const Record fresh = career_generation::initialize(Record::object(), "p1");
    EXPECT_EQ(fresh["changed"], true);
    EXPECT_EQ(fresh["ledger"]["xp"]["total"], 0);
    // A ledger that already belongs to the generation is returned as it is, and the other pilot id
    // given here is not written into it.
    const Record same = career_generation::initialize(fresh["ledger"], "p9");
    EXPECT_EQ(same["changed"], false);
    EXPECT_EQ(same["ledger"], fresh["ledger"]);

    // Breaks the mirror rule: the XP section says 10 while the career holds 0.
    Record drifted = fresh["ledger"];
    drifted["xp"]["total"] = 10;
    EXPECT_FALSE(career_generation::valid(drifted));
    EXPECT_EQ(career_generation::initialize(drifted, "p1")["reason"], "invalid_career");
    Record unknown = fresh["ledger"];
    // An unrecognised generation is refused and not migrated as if it were an older ledger, which
    // would reset its progress.
    unknown["generation"] = "qz-career-2";
    EXPECT_EQ(career_generation::initialize(unknown, "p1")["reason"], "unknown_generation");
    EXPECT_EQ(career_generation::initialize(Record::object(), "")["reason"], "identity");

    // No XP section, no total, a total stored as text, and a negative one. The ledger has an
    // unlocked badge, so it is not new, and without a readable total its level cannot be
    // established.
    for (const Record& xp : {Record(), Record::object(), Record{{"total", "12"}}, Record{{"total", -1}}}) {
        Record older{{"unlocked", {{"a", "x"}}}};
        if (!xp.is_null()) older["xp"] = xp;
        EXPECT_EQ(career_generation::prepare_automatic(older, "p1")["reason"], "legacy_level_unverified") << xp.dump();
    }
    // An entirely empty ledger has no earlier level to verify, so it may be prepared.
    EXPECT_EQ(career_generation::prepare_automatic(Record::object(), "p1")["ok"], true);

    // 3500 XP lies in level 11, which starts at 3400, so this older ledger can be verified and
    // moved. Each section is filled to show what is carried over and what is reset.
    Record level11{{"xp", {{"total", 3500}}}, {"unlocked", Record::object()}, {"seen", {{"r1", true}}},
                   {"local_events", {{"e1", Record::object()}}}, {"retained_badges", {{"old", true}}},
                   {"retained_cosmetics", {{"avatar:gold", true}}}, {"seasons", {{"s1", {{"xp", 3}}}}}};
    for (const char* id : {"b1", "b2", "b3", "b4", "b5"}) level11["unlocked"][id] = "2026-01-01T00:00:00";
    const Record moved = career_generation::prepare_automatic(level11, "p1")["ledger"];
    EXPECT_EQ(moved["xp"]["total"], 0);
    // The five unlocked badges join the one retained earlier. They are kept as retained and leave
    // the unlocked list, so they can be earned again.
    EXPECT_EQ(moved["retained_badges"].size(), 6u);
    EXPECT_TRUE(moved["retained_badges"].contains("b5"));
    EXPECT_TRUE(moved["unlocked"].empty());
    // Old result ids and journal entries are dropped, since the new career starts with its own
    // receipts.
    EXPECT_TRUE(moved["seen"].empty());
    EXPECT_TRUE(moved["local_events"].empty());
    EXPECT_EQ(moved["career"]["ownership"], level11["retained_cosmetics"]);
    EXPECT_EQ(moved["seasons"], level11["seasons"]);
    EXPECT_TRUE(career_generation::valid(moved));

    // The local ledger comes first and the remote one second. A valid local career may replace an
    // older remote, but not one of an unknown generation.
    EXPECT_EQ(career_generation::remote_policy(moved, level11), "replace_old_remote");
    EXPECT_EQ(career_generation::remote_policy(moved, unknown), "unknown_generation");
    EXPECT_EQ(career_generation::remote_policy(moved, fresh["ledger"]), "same_generation");
    // With the arguments swapped, the older ledger is the local one and fails before the remote is
    // considered.
    EXPECT_EQ(career_generation::remote_policy(level11, moved), "invalid_local");

    // A restored copy: prepared only with the switch on or a generation key.
    EXPECT_EQ(career_generation::prepare_restored(level11, "p_1")["ledger"], level11);
    // This copy carries the generation key, so it is checked even though the switch is off.
    EXPECT_EQ(career_generation::prepare_restored(drifted, "p_1")["reason"], "invalid_career");
    EXPECT_EQ(career_generation::prepare_restored(level11, "p_1", true)["ledger"]["career"]["pilot_id"], "p_1");
}

class GenerationLedgerFile : public ProgressionTest {};

TEST_F(GenerationLedgerFile, TheWriterCreditsAGenerationLedgerThroughItsTransaction) {
    const std::string pilot = fresh_pilot();
    // The career belongs to another pilot id than the local profile. The commit below must credit
    // it under the career's own identity.
    ASSERT_TRUE(ok(achievements::save(pilot, generation_ledger("p_cloud"))));
    const Record report = shared_writer::commit(pilot, "ramp", "m1:1", king_payload("1", false));
    EXPECT_EQ(report["persisted"], true) << report.dump();
    EXPECT_EQ(report["gain"], 125);
    const Record stored = achievements::data(pilot);
    EXPECT_TRUE(career_generation::valid(stored));
    EXPECT_EQ(stored["local_events"]["m1:1"]["generation"], "qz-career-1");
    // The same journal id and the same payload: reported as a duplicate instead of being credited
    // again.
    EXPECT_EQ(shared_writer::commit(pilot, "ramp", "m1:1", king_payload("1", false))["status"], "duplicate");
    // Another result for the same round under another id is refused, and nothing is written.
    Record other = king_payload("1", false);
    other["defenses"] = 4;
    // The journal id is new, so the journal cannot catch this one. The career's receipt for the
    // round does.
    EXPECT_EQ(shared_writer::commit(pilot, "ramp", "m1:1b", other)["reason"], "conflicting_result");
    EXPECT_EQ(achievements::data(pilot), stored);
}

TEST_F(GenerationLedgerFile, TheSwitchedOnLoaderPreparesLedgersAndNeverOverwritesWhatItCannotRead) {
    const std::string pilot = fresh_pilot();
    ASSERT_TRUE(ok(achievements::save(pilot, Record{{"xp", {{"total", 400}}}, {"unlocked", {{"b", "x"}}}})));
    const Record prepared = achievements::read(pilot, true).ledger;
    EXPECT_TRUE(career_generation::valid(prepared));
    // Reading with the switch off shows what is on disk, so the earlier read must have saved the
    // prepared ledger.
    EXPECT_EQ(achievements::read(pilot, false).ledger["generation"], "qz-career-1");  // saved at once

    const std::string other = profiles::create("Hugo");
    // The file can be read but its total is not a number. The ledger is returned without a
    // generation and the file stays byte for byte the same.
    ASSERT_TRUE(ok(achievements::save(other, Record{{"xp", {{"total", "lots"}}}})));
    const std::string before = bytes(achievements::path(other));
    EXPECT_FALSE(achievements::read(other, true).ledger.contains("generation"));
    EXPECT_EQ(bytes(achievements::path(other)), before);

    const std::string third = profiles::create("Puce");
    // Not a config file at all. Preparing an empty ledger and saving it here would wipe out the
    // contents.
    write(achievements::path(third), "\x01 not a config [[[");
    const auto unreadable = achievements::read(third, true);
    EXPECT_FALSE(unreadable.readable);
    EXPECT_EQ(bytes(achievements::path(third)), "\x01 not a config [[[");
}

TEST_F(GenerationLedgerFile, MergesAndWritesOnlyValidCareersOfOnePilot) {
    const std::string pilot = fresh_pilot();
    // The common ancestor: one won round with its badge, 125 XP, present on both sides of the
    // merge.
    const Record base = shared_writer::apply_event(generation_ledger(), entry("e1", "ramp", king_payload("1", false)), pilot)["ledger"];
    // Two lost rounds (35 XP each), one on each side.
    Record lost2 = king_payload("2", false), lost3 = king_payload("1", false, "m2");
    // Without the win, 20 + 10 + 5 = 35 XP remain. The two rounds lie in different sessions, so
    // they do not conflict.
    lost2["round_wins"] = lost3["round_wins"] = 0;
    Record e2 = entry("e2", "ramp", lost2);
    e2["ordinal"] = 1;
    Record e3 = entry("e3", "ramp", lost3);
    e3["ordinal"] = 1;
    const Record local = shared_writer::apply_event(base, e2, pilot)["ledger"];
    const Record remote = shared_writer::apply_event(base, e3, pilot)["ledger"];
    const Record merged = ledger_merge::merge_local(base, local, remote, pilot);
    ASSERT_EQ(merged["ok"], true) << merged.dump();
    const Record& m = merged["ledger"];
    EXPECT_EQ(m["career"]["receipts"].size(), 3u);
    // The shared round counts once. Adding up both sides would give 160 + 160 and credit its 125
    // XP twice.
    EXPECT_EQ(m["xp"]["total"], 125 + 35 + 35);
    EXPECT_TRUE(career_generation::valid(m));

    Record broken = remote;
    broken["xp"]["total"] = 1;
    EXPECT_EQ(ledger_merge::merge_local(base, local, broken, pilot)["reason"], "generation");
    Record stranger = remote;
    // Totals still agree here. The remote side simply belongs to someone else, which gives its own
    // reason.
    stranger["career"]["pilot_id"] = "p2";
    EXPECT_EQ(ledger_merge::merge_local(base, local, stranger, pilot)["reason"], "pilot_identity");

    EXPECT_EQ(ledger_merge::apply_ledger(pilot, broken), Status::InvalidData);
    ASSERT_TRUE(ok(ledger_merge::apply_ledger(pilot, m)));
    // By now the file holds the career of p1, so a consistent ledger of another pilot is turned
    // away as unauthorized, not as invalid.
    EXPECT_EQ(ledger_merge::apply_ledger(pilot, stranger), Status::Unauthorized);
    // An older ledger without a career cannot overwrite a stored generation ledger.
    EXPECT_EQ(ledger_merge::apply_ledger(pilot, Record{{"xp", {{"total", 0}}}}), Status::InvalidData);
    // 195 is the merged total, so neither refused write after it changed the file.
    EXPECT_EQ(achievements::data(pilot)["xp"]["total"], 195);
}

}  // namespace
}  // namespace velkstra::game
