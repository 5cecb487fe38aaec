/*
 * Checks the per-pilot statistics in two layers. The first tests work on records in memory: events
 * are validated, added to buckets keyed by mode, source, variant and context, and snapshots or old
 * totals are accepted or refused as a whole. The storage tests then go through record_local,
 * commit_batch and data on real files: a commit writes a pending log, index lines and a summary,
 * and the next load finishes whatever an interrupted commit left. An event is known by its id, and
 * its content decides between a duplicate and a conflict.
 */
#include "game/progression/player_statistics.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/hash.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/local_statistics.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/progression/statistics_storage.hpp"
#include "progression_fixture.hpp"

namespace velkstra::game {
namespace {

namespace stats = player_statistics;

// Builds an event that passes event_error as it stands, so a test breaks exactly what it changes.
// It is a win by default: a test that gives it another status or result has to clear `won` too.
Record round_event(const std::string& pilot, const std::string& id, Record metrics = Record::object(),
                   Record context = Record{{"track", "docks"}}) {
    return Record{{"pilot_id", pilot}, {"id", id},         {"kind", "round"},     {"mode", "ramp"},
                  {"source", "solo"},  {"variant", "standard"}, {"status", "resolved"}, {"won", true},
                  {"escaped", false},  {"draw", false},    {"trial", false},      {"complete", false},
                  {"context", context}, {"metrics", metrics}, {"at", "2026-12-31T10:00:00"}};
}

TEST(StatisticsLedgerTest, ContextsAreNormalized) {
    // One input for each rule: track number 3 becomes a name, 1.0 becomes a whole 1, and 101 bots,
    // the unknown key and the empty ruleset are dropped without an error.
    const Record context = stats::normalize_context(
        Record{{"track", 3}, {"difficulty", 1.0}, {"bots", 101}, {"colour", "red"}, {"ruleset", ""}});
    EXPECT_EQ(records::canonical_json(context), R"({"difficulty":1,"track":"moon"})");
    // The context's text is part of the bucket key, so 1.0 and 1 must end up as the same integer,
    // or one difficulty would be split over two buckets.
    EXPECT_TRUE(context["difficulty"].is_number_integer());
    // The "_duel" name is an alias and joins the plain track's bucket, while a name such as
    // "earth" passes unchanged.
    EXPECT_EQ(stats::normalize_context(Record{{"track", "docks_duel"}})["track"], "docks");
    EXPECT_EQ(stats::normalize_context(Record{{"track", "earth"}})["track"], "earth");
    EXPECT_FALSE(stats::normalize_context(Record{{"track", ""}}).contains("track"));
    // A fractional count is dropped, not rounded.
    EXPECT_FALSE(stats::normalize_context(Record{{"humans", 2.5}}).contains("humans"));
    EXPECT_EQ(stats::normalize_context("not a map"), Record::object());
}

TEST(StatisticsLedgerTest, RoundValidation) {
    const std::string p = "0123456789abcdef";
    struct Case {
        const char* label;
        std::function<void(Record&)> change;
        const char* reason;
    };
    // Each change spoils one rule of a valid event. Track 0 is refused because validation expects
    // a context that is already normalized and does not convert it. A distance may be fractional,
    // but a counter such as defenses may not, so 1.5 fails there alone.
    const Case cases[] = {
        {"valid", [](Record&) {}, ""},
        {"mode", [](Record& e) { e["mode"] = "karting"; }, "mode_source"},
        {"long id", [](Record& e) { e["id"] = std::string(601, 'x'); }, "identity"},
        {"variant", [](Record& e) { e["variant"] = "duel"; }, "variant"},
        {"status", [](Record& e) { e["status"] = "won"; }, "status"},
        {"flag type", [](Record& e) { e["won"] = 1; }, "flags"},
        {"won and draw", [](Record& e) { e["draw"] = true; }, "outcome"},
        {"abandoned winner", [](Record& e) { e["status"] = "abandoned"; }, "outcome"},
        {"escape outside solo Fugitif", [](Record& e) { e["won"] = false, e["escaped"] = true; }, "outcome"},
        {"unnormalized context", [](Record& e) { e["context"] = Record{{"track", 0}}; }, "context"},
        {"unknown metric", [](Record& e) { e["metrics"] = Record{{"damage", 3}}; }, "metric"},
        {"negative metric", [](Record& e) { e["metrics"] = Record{{"distance", -1}}; }, "metric"},
        {"fractional counter", [](Record& e) { e["metrics"] = Record{{"defenses", 1.5}}; }, "counter"},
    };
    for (const auto& c : cases) {
        // Every case starts from a new event, so no change carries over to the next one.
        Record e = round_event(p, "solo:ramp:r1");
        c.change(e);
        EXPECT_EQ(stats::event_error(e), c.reason) << c.label;
    }
}

TEST(StatisticsLedgerTest, AddingRoundsToBuckets) {
    const std::string p = "0123456789abcdef";
    Record ledger = stats::fresh(p);
    // Without a third argument, apply works on a copy and hands it back under "ledger", so the
    // result has to be assigned. Passing false, as later tests do, changes the ledger given.
    Record result = stats::apply(ledger, round_event(p, "a", Record{{"distance", 120.5}, {"defenses", 2}}));
    ASSERT_EQ(result["ok"], true);
    EXPECT_EQ(ledger["revision"], 0);  // the base is left untouched
    ledger = result["ledger"];
    // The key is JSON text: mode, source, variant and the normalized context, in that order.
    // Spelling it out here pins the stored format, since another spelling would open a new bucket
    // for old rounds.
    const std::string key = R"(["ramp","solo","standard",{"track":"docks"}])";
    ASSERT_TRUE(ledger["contexts"].contains(key));
    EXPECT_EQ(ledger["contexts"][key]["stats"]["wins"], 1);
    EXPECT_EQ(ledger["contexts"][key]["stats"]["metrics"]["distance"]["best"], 120.5);
    // A fresh round has not reached the backup yet, so the state turns to "dirty".
    EXPECT_EQ(ledger["backup"]["state"], "dirty");

    // An interrupted round counts only as interrupted, but enters the recent list.
    Record interrupted = round_event(p, "b", Record{{"distance", 999}});
    interrupted["status"] = "interrupted";
    // The default event is a win, and an interrupted round cannot be one.
    interrupted["won"] = false;
    ledger = stats::apply(ledger, interrupted)["ledger"];
    const Record totals = stats::statistics(ledger, "ramp");
    EXPECT_EQ(totals["rounds"], 1);
    EXPECT_EQ(totals["interrupted"], 1);
    // The 999 of the interrupted round stays out of the metric, so the count remains 1 and the
    // best of 120.5 is not beaten. The revision below still moves to 2, as it counts changes and
    // not finished rounds.
    EXPECT_EQ(totals["metrics"]["distance"]["count"], 1);
    EXPECT_EQ(ledger["recent"].size(), 2u);
    EXPECT_EQ(ledger["revision"], 2);

    // Another pilot's round is refused.
    EXPECT_EQ(stats::apply(ledger, round_event("fedcba9876543210", "c"))["reason"], "pilot_identity");

    // A sticky backup state survives a new round.
    ledger["backup"]["state"] = "conflict";
    // An ordinary round sets the state to "dirty", which here would hide a conflict that still has
    // to be settled.
    ledger = stats::apply(ledger, round_event(p, "d"))["ledger"];
    EXPECT_EQ(ledger["backup"]["state"], "conflict");
}

TEST(StatisticsLedgerTest, RecentListAndCatchAllBucket) {
    const std::string p = "0123456789abcdef";
    Record ledger = stats::fresh(p);
    // Adds r0 to r30, 31 rounds for a list that keeps 30. The oldest comes first, so r0 falls out
    // and r1 moves to the front.
    for (int i = 0; i < 31; ++i) stats::apply(ledger, round_event(p, "r" + std::to_string(i)), false);
    EXPECT_EQ(ledger["recent"].size(), 30u);
    EXPECT_EQ(ledger["recent"][0]["event"]["id"], "r1");

    // Fill to 2048 buckets: a new context goes to the catch-all bucket, a known one to its own.
    for (int i = 1; i < 2048; ++i)
        ledger["contexts"]["k" + std::to_string(i)] =
            Record{{"mode", "ramp"}, {"source", "solo"}, {"variant", "standard"}, {"context", Record::object()}, {"stats", stats::empty_stats()}};
    // The 31 rounds above share one docks bucket, and the loop adds k1 to k2047: 1 + 2047 = 2048.
    // The made-up keys only take up room.
    ASSERT_EQ(ledger["contexts"].size(), 2048u);
    // A forest context would be bucket 2049. Its round goes to the bucket with the same mode,
    // source and variant but an empty context, so it is still counted although its track is lost.
    stats::apply(ledger, round_event(p, "new", Record::object(), Record{{"track", "forest"}}), false);
    EXPECT_TRUE(ledger["contexts"].contains(R"(["ramp","solo","standard",{}])"));
    // Marks that filtering by context no longer finds every round, since some now sit in the
    // catch-all bucket.
    EXPECT_EQ(ledger["partial_filters"], true);
    stats::apply(ledger, round_event(p, "known"), false);
    // 31 rounds from the first loop and this one make 32. The round that left the recent list
    // still counts in its bucket.
    EXPECT_EQ(ledger["contexts"][R"(["ramp","solo","standard",{"track":"docks"}])"]["stats"]["rounds"], 32);
}

TEST(StatisticsLedgerTest, RatesAndAverages) {
    // With no rounds there is no rate at all, which a caller can show differently from a rate of
    // 0.
    EXPECT_FALSE(stats::success_rate(stats::empty_stats()).has_value());
    Record s = stats::empty_stats();
    s["rounds"] = 4;
    s["wins"] = 3;
    EXPECT_DOUBLE_EQ(*stats::success_rate(s), 0.75);
    // A sum without a count is the form old totals take, as the import test shows. It has no
    // average, and dividing by the count would be a division by zero.
    s["metrics"]["distance"] = Record{{"sum", 10}, {"count", 0}, {"best", nullptr}};
    EXPECT_FALSE(stats::average(s, "distance").has_value());
    // A mode with no old totals answers with empty statistics, so callers need no separate case
    // for a missing key.
    EXPECT_EQ(stats::legacy_statistics(stats::fresh("0123456789abcdef"), "ramp"), stats::empty_stats());
}

TEST(StatisticsLedgerTest, ReceivedRecordsAreCheckedWhole) {
    const std::string p = "0123456789abcdef";
    Record ledger = stats::fresh(p);
    stats::apply(ledger, round_event(p, "a"), false);
    EXPECT_TRUE(stats::public_snapshot(ledger, p).empty());          // a solo bucket refuses the public form
    EXPECT_FALSE(stats::public_snapshot(ledger, p, true).empty());   // but not the private form
    // Even the private form is refused when the ledger belongs to another pilot.
    EXPECT_TRUE(stats::public_snapshot(ledger, "fedcba9876543210", true).empty());

    Record server = ledger;
    // Removes the solo bucket that made the ledger unfit for the public form. The recent list
    // still holds round "a", which matters for the last check.
    server["contexts"] = Record::object();
    Record bucket{{"mode", "coliseum"}, {"source", "server"}, {"variant", "standard"}, {"context", Record::object()}, {"stats", stats::empty_stats()}};
    bucket["stats"]["rounds"] = 5;
    bucket["stats"]["wins"] = 3;
    bucket["stats"]["draws"] = 3;
    server["contexts"]["x"] = bucket;
    EXPECT_TRUE(stats::public_snapshot(server, p).empty());  // 3 wins and 3 draws in 5 rounds
    // 3 wins and 2 draws now fit exactly into 5 rounds, so equality is allowed and only the excess
    // of the first try, 6 out of 5, is refused.
    server["contexts"]["x"]["stats"]["draws"] = 2;
    const Record accepted = stats::public_snapshot(server, p);
    ASSERT_FALSE(accepted.empty());
    EXPECT_EQ(accepted["contexts"]["x"]["stats"]["wins"], 3);
    // The recent round is left out of the public snapshot, though the ledger passed in still lists
    // it.
    EXPECT_TRUE(accepted["recent"].empty());
}

TEST(StatisticsLedgerTest, LegacyTotalsTakeOnlyNonNegativeNumbers) {
    // Legacy totals come from server backups and the stored summary; a negative total would be
    // shown as is on the statistics page.
    Record good{{"ramp", stats::empty_stats()}};
    good["ramp"]["rounds"] = 12.5;  // whole numbers are not required
    good["ramp"]["metrics"]["distance"] = Record{{"sum", 4000}, {"count", 0}, {"best", nullptr}};
    // Zero is the lowest accepted sum and best, so this sits right on the edge that the negative
    // cases below cross.
    good["ramp"]["metrics"]["survival"] = Record{{"sum", 0}, {"count", 1}, {"best", 0}};
    EXPECT_TRUE(stats::valid_legacy(good));
    EXPECT_TRUE(stats::valid_legacy(Record::object()));
    struct Case {
        const char* name;
        void (*edit)(Record&);
    };
    // One field goes bad in each case and the whole record must be refused. A boolean does not
    // pass as the number 1, and "rally" fails by its name alone, since its totals are a copy of
    // valid ones.
    const Case cases[] = {
        {"negative counter", [](Record& l) { l["ramp"]["rounds"] = -5; }},
        {"negative real counter", [](Record& l) { l["ramp"]["wins"] = -0.5; }},
        {"negative sum", [](Record& l) { l["ramp"]["metrics"]["distance"]["sum"] = -1; }},
        {"negative count", [](Record& l) { l["ramp"]["metrics"]["distance"]["count"] = -1; }},
        {"negative best", [](Record& l) { l["ramp"]["metrics"]["survival"]["best"] = -3.0; }},
        {"boolean counter", [](Record& l) { l["ramp"]["draws"] = true; }},
        {"unknown mode", [](Record& l) { l["rally"] = l["ramp"]; }},
    };
    for (const auto& c : cases) {
        Record l = good;
        c.edit(l);
        EXPECT_FALSE(stats::valid_legacy(l)) << c.name;
    }
}

// Adds the pilot's statistics directory to the fixture, so the tests can look at the files
// themselves beside what the functions report.
class StatisticsStorageTest : public test_support::ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        pilot = fresh_pilot();
        dir_name = stats::directory(pilot);
    }
    // Gathers the complete lines of all "ids-" files. Directory order is not defined, so callers
    // use only the number of lines. A missing directory sets `ec` and gives an empty list instead
    // of throwing.
    std::vector<std::string> index_lines() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(user(dir_name), ec)) {
            const std::string name = e.path().filename().string();
            if (!name.starts_with("ids-")) continue;
            std::string text = files::read_file(e.path()).bytes;
            std::size_t pos = 0;
            // Takes one line at a time off the front. A last line without its line break is not
            // returned, so a half-written line does not count as an index entry.
            while ((pos = text.find('\n')) != std::string::npos) {
                out.push_back(text.substr(0, pos));
                text.erase(0, pos + 1);
            }
        }
        return out;
    }
    // Carries no time, so repeated calls describe the same round. A different `defenses` turns it
    // into other content under the same id.
    Record king_payload(int defenses = 2) const {
        return Record{{"rounds", 1},
                      {"round_wins", 1},
                      {"parties", 1},
                      {"vehicle", 3},
                      {"defenses", defenses},
                      {"distance", 200},
                      {"_career", career_result::stamp("m", "1", true, Record{{"track", "2"}, {"ruleset", "king-5s-points-1"}})}};
    }
    std::string pilot;
    std::string dir_name;
};

TEST_F(StatisticsStorageTest, OneRoundGivesOneBucketOneIndexLineAndNoLeftoverLog) {
    EXPECT_EQ(dir_name, "player_statistics/" + hash::sha256_hex(pilot));
    const Record r = stats::record_local(pilot, "ramp", "m:1", king_payload());
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["duplicate"], false);
    const Record ledger = stats::data(pilot);
    ASSERT_EQ(ledger["contexts"].size(), 1u);
    // The context is drawn from two places: track and ruleset come from the `_career` stamp,
    // vehicle from the payload. Track "2" is stored as canyon, and the keys are sorted.
    EXPECT_TRUE(ledger["contexts"].contains(
        R"(["ramp","solo","standard",{"ruleset":"king-5s-points-1","track":"canyon","vehicle":3}])"));
    EXPECT_EQ(index_lines().size(), 1u);
    // The pending log exists only while a commit is under way, so a finished one must have removed
    // it.
    EXPECT_FALSE(exists(dir_name + "/pending.cfg"));
    EXPECT_EQ(stats::dedup(pilot).size(), 1u);

    // Reported again later (another `at`): a duplicate that changes nothing.
    const Record again = stats::record_local(pilot, "ramp", "m:1", king_payload());
    // The time of the report differs from the first one but is not part of the content compared.
    // The unchanged revision below shows that nothing was written.
    EXPECT_EQ(again["duplicate"], true);
    EXPECT_EQ(stats::data(pilot)["revision"], ledger["revision"]);
    // The same id with other content: a conflict.
    EXPECT_EQ(stats::record_local(pilot, "ramp", "m:1", king_payload(5))["reason"], "conflict");
    EXPECT_EQ(index_lines().size(), 1u);
}

TEST_F(StatisticsStorageTest, PlantedLogIsReplayedOnce) {
    Record ledger = stats::data(pilot);
    Record event = round_event(pilot, "solo:ramp:planted");
    ledger = stats::apply(ledger, event)["ledger"];
    // Rebuilds by hand what a commit logs: the digest and fingerprint for the index, and beside
    // them the complete ledger that already includes the round.
    const Record entry{{"digest", stats::event_digest(event)}, {"fingerprint", stats::fingerprint(event)}};
    ConfigFile log;
    log.set_value("transaction", "value", Record{{"entries", Record::array({entry})}, {"ledger", ledger}});
    ASSERT_TRUE(log.save(user(dir_name + "/pending.cfg")));

    const Record loaded = stats::data(pilot);
    // The load took the ledger from the log, finished the commit and removed the log. No call to
    // record_local was needed.
    EXPECT_EQ(loaded["revision"], ledger["revision"]);
    EXPECT_FALSE(exists(dir_name + "/pending.cfg"));
    EXPECT_EQ(index_lines().size(), 1u);
    // Replaying the same log again (as after a crash before its removal) adds no second line.
    ASSERT_TRUE(log.save(user(dir_name + "/pending.cfg")));
    // The log holds a finished ledger and not a round to add, so replaying it puts the same state
    // in place again. The index must then notice that its entry is already there.
    EXPECT_EQ(stats::data(pilot)["revision"], ledger["revision"]);
    EXPECT_EQ(index_lines().size(), 1u);
}

TEST_F(StatisticsStorageTest, CrashAfterTheLogLeavesAWriteTheNextLoadFinishes) {
    // Loads once before the hook is set, so that anything the first load writes succeeds and the
    // fault strikes the commit of the round.
    stats::data(pilot);
    // The summary cannot be renamed into place: the log stays and the commit reports disk.
    profiles::set_fault_hook([](profiles::WriteStep step, const std::filesystem::path& p) {
        return step == profiles::WriteStep::Rename && p.filename() == "summary.cfg";
    });
    EXPECT_EQ(stats::record_local(pilot, "ramp", "m:1", king_payload())["reason"], "disk");
    // The next load has to rename the summary to finish the write, so the fault must be gone by
    // then.
    profiles::set_fault_hook(nullptr);
    EXPECT_TRUE(exists(dir_name + "/pending.cfg"));
    const Record loaded = stats::data(pilot);
    // The commit answered "disk", yet the round is counted: once the log is written, the round is
    // going to be recorded.
    EXPECT_EQ(stats::statistics(loaded, "ramp")["rounds"], 1);
    EXPECT_FALSE(exists(dir_name + "/pending.cfg"));
    // A caller who retries after the "disk" answer is told of a duplicate, so the round is not
    // counted twice.
    EXPECT_EQ(stats::record_local(pilot, "ramp", "m:1", king_payload())["duplicate"], true);
}

TEST_F(StatisticsStorageTest, ADamagedLogIsSetAsideAndWritesGoOn) {
    ASSERT_EQ(stats::record_local(pilot, "ramp", "m:1", king_payload())["ok"], true);
    const Record before = stats::data(pilot);
    const std::string log = dir_name + "/pending.cfg";
    // Four kinds of damage: text cut off in the middle, an empty file, 300 nested brackets that
    // are never closed, and a log that parses well but holds no usable ledger.
    for (const std::string& damaged : {std::string("[transaction]\nvalue={\"entries\":[{\"dig"), std::string(),
                                      std::string("[transaction]\nvalue=" + std::string(300, '[') + "\n"),
                                      std::string("[transaction]\nvalue={\"entries\":[],\"ledger\":{}}\n")}) {
        write(log, damaged);
        const Record loaded = stats::data(pilot);
        // The damaged log must not make the statistics unreadable. The summary is intact, and it
        // was complete before the log was planted.
        EXPECT_FALSE(loaded.contains("storage_error")) << loaded.dump();
        EXPECT_EQ(loaded["revision"], before["revision"]) << "the intact summary stands";
        EXPECT_FALSE(exists(log));
    }
    std::vector<std::string> aside;
    for (const auto& e : std::filesystem::directory_iterator(user(dir_name)))
        if (e.path().filename().string().starts_with("pending.cfg.damaged.")) aside.push_back(e.path().filename().string());
    // Four logs were set aside in the loop. Each needs a name of its own, or a later one would
    // replace an earlier one and the count would fall short of DAMAGED_KEPT.
    EXPECT_EQ(aside.size(), profiles::DAMAGED_KEPT) << "a few copies, each apart";
    EXPECT_EQ(stats::record_local(pilot, "ramp", "m:2", king_payload())["ok"], true);
    EXPECT_EQ(stats::statistics(stats::data(pilot), "ramp")["rounds"], 2);
}

TEST_F(StatisticsStorageTest, AnIndexCutToNothingStillCatchesAReplayedRound) {
    ASSERT_EQ(stats::record_local(pilot, "ramp", "m:1", king_payload())["ok"], true);
    // The index file's name is looked up instead of assumed. With a single round recorded there is
    // one such file to find.
    std::string index_file;
    for (const auto& e : std::filesystem::directory_iterator(user(dir_name)))
        if (e.path().filename().string().starts_with("ids-")) index_file = dir_name + "/" + e.path().filename().string();
    ASSERT_FALSE(index_file.empty());
    // The first pass leaves the index empty, the second takes it away. The round's line is gone in
    // both.
    for (const bool removed : {false, true}) {
        if (removed) std::filesystem::remove(user(index_file));
        else write(index_file, "");
        // The answer has to come from what else is stored for the pilot. The conflict on the next
        // line shows that the content survives there too, and not just the id.
        EXPECT_EQ(stats::record_local(pilot, "ramp", "m:1", king_payload())["duplicate"], true);
        EXPECT_EQ(stats::record_local(pilot, "ramp", "m:1", king_payload(5))["reason"], "conflict");
        EXPECT_EQ(stats::statistics(stats::data(pilot), "ramp")["rounds"], 1);
    }
}

TEST_F(StatisticsStorageTest, DamagedSummaryFallsBackOrRefuses) {
    ASSERT_EQ(stats::record_local(pilot, "ramp", "m:1", king_payload())["ok"], true);
    // The second commit makes the first one's summary the backup, which gives the fallback below
    // one round to find.
    ASSERT_EQ(stats::record_local(pilot, "ramp", "m:2", king_payload())["ok"], true);
    write(dir_name + "/summary.cfg", "[statistics]\ndata={broken\n");
    Record fallback = stats::data(pilot);
    EXPECT_FALSE(fallback.contains("storage_error"));
    EXPECT_EQ(stats::statistics(fallback, "ramp")["rounds"], 1);  // the backup holds the first round

    // Another pilot's ledger counts as unreadable; with both files bad, nothing is overwritten.
    Record foreign = stats::fresh("fedcba9876543210");
    // This ledger is well formed and parses; only its pilot is wrong. It is written over the
    // backup while the summary is still broken, so nothing is left to fall back on.
    ConfigFile c;
    c.set_value("statistics", "data", foreign);
    ASSERT_TRUE(c.save(user(dir_name + "/summary.cfg.bak")));
    const Record broken = stats::data(pilot);
    EXPECT_EQ(broken["storage_error"], true);
    EXPECT_EQ(broken["read_error"], "summary");
    const std::string before = bytes(dir_name + "/summary.cfg");
    // Starting again from an empty ledger would wipe the pilot's totals, so the commit is refused
    // and the unreadable file stays as it was.
    EXPECT_EQ(stats::record_local(pilot, "ramp", "m:3", king_payload())["reason"], "disk");
    EXPECT_EQ(bytes(dir_name + "/summary.cfg"), before);

    // The ledger writer still commits the experience, reporting the statistics as not saved.
    const Record report = achievements::record("m:3", king_payload(), pilot);
    EXPECT_EQ(report["error"], "ok");
    // The two stores do not fail alike: unreadable statistics leave the experience to be
    // committed, while an unreadable experience ledger refuses the round in both.
    EXPECT_EQ(report["xp"]["statistics_saved"], false);
}

TEST_F(StatisticsStorageTest, UnlistedPilotGetsAFreshLedgerAndNoDirectory) {
    // The id has the right shape but belongs to no pilot made here. Reading it gives an empty
    // ledger and must not leave a directory behind; writing is refused outright.
    const std::string stranger = "00000000000000ff";
    EXPECT_EQ(stats::data(stranger)["revision"], 0);
    EXPECT_FALSE(exists(stats::directory(stranger)));
    EXPECT_EQ(stats::record_local(stranger, "ramp", "m:1", king_payload())["reason"], "profile");
}

TEST_F(StatisticsStorageTest, BatchesCountAnIdOnce) {
    const Record base = stats::data(pilot);
    const Record e = round_event(pilot, "solo:ramp:x");
    // Neither copy is on disk yet, so the repeat has to be found within the batch itself.
    const Record twice = stats::commit_batch(pilot, Record::array({e, e}), base);
    ASSERT_EQ(twice["ok"], true);
    EXPECT_EQ(stats::statistics(twice["ledger"], "ramp")["rounds"], 1);
    Record other = round_event(pilot, "solo:ramp:y");
    // Same id, other result: the two events contradict each other inside one batch, and the whole
    // batch is refused instead of the first being kept.
    Record changed = other;
    changed["won"] = false;
    EXPECT_EQ(stats::commit_batch(pilot, Record::array({other, changed}), twice["ledger"])["reason"], "conflict");
    // An empty batch succeeds and is not called a duplicate, so a caller with nothing to send
    // needs no special case.
    const Record empty = stats::commit_batch(pilot, Record::array(), twice["ledger"]);
    EXPECT_EQ(empty["ok"], true);
    EXPECT_EQ(empty["duplicate"], false);
}

// Payload and id are functions of the pilot because the fixture makes the pilot at run time, and
// some payloads have to name it.
struct MeasureCase {
    const char* label;
    const char* mode;
    const char* source;
    std::function<Record(const std::string& pilot)> payload;
    std::function<std::string(const std::string& pilot)> id;
    const char* status;  // "" when not measured
};

TEST_F(StatisticsStorageTest, MeasuringLocalRounds) {
    const Record stamp = career_result::stamp("s", "1", true, Record{{"track", "0"}, {"ruleset", "king-5s-points-1"}});
    auto king = [&](Record extra) {
        Record p{{"rounds", 1}, {"round_wins", 0}, {"_career", stamp}};
        // An empty `{}` argument arrives as a null Record, not as an empty object, so it must be
        // kept away from update(). A real one replaces the default fields of the same name.
        if (extra.is_object()) p.update(extra);
        return p;
    };
    auto coliseum = [&](const std::string& pilot, Record extra) {
        // The pilot and the event id are repeated inside the payload and have to match the ones
        // given to normalize_local, which is why the ids further down are built the same way.
        Record p{{"mode", "coliseum"}, {"profile_id", pilot}, {"event_id", "coliseum:" + pilot + ":abc"},
                 {"resolved", true},   {"count", 8},           {"vehicle", 2},   {"damage", 100}};
        if (extra.is_object()) p.update(extra);
        return p;
    };
    // The override goes into the inner result, not the envelope, so a case can change the status
    // but not the pilot or the event id.
    auto fugitive = [&](const std::string& pilot, Record result) {
        Record r{{"id", "mx"}, {"mode", "fugitive"}, {"ruleset", "qz-fugitif-v10-forest-roster"}, {"track", "quarry"},
                 {"telemetry_version", "defense-observation-v2-pedals"}, {"variant", "solo"}, {"difficulty", 1},
                 {"status", "finished"}, {"reason", "time_limit"}, {"draw", false}, {"winner_slot", -1},
                 {"players", Record::array({Record{{"slot", 0}, {"alive", true}, {"distance_m", 800},
                                                   {"distance_version", "useful-distance-1"}, {"survival_seconds", 120},
                                                   {"defense", {{"version", "defense-observation-v2-pedals"}, {"accepted", 2},
                                                                {"effective", 2}}}}})}};
        if (result.is_object()) r.update(result);
        return Record{{"ok", true}, {"profile_id", pilot}, {"event_id", "fugitive:mx:" + pilot}, {"slot", 0}, {"result", r}};
    };
    auto col_id = [](const std::string& p) { return "coliseum:" + p + ":abc"; };
    auto fug_id = [](const std::string& p) { return "fugitive:mx:" + p; };
    auto plain = [](const std::string&) { return std::string("m:1"); };
    // Neighbouring cases mark the limits. A solo coliseum round may have 8 or 20 participants but
    // not 9, and 20 is refused for a local room. A round id may have 512 characters, not 513. An
    // interrupted fugitive round counts as abandoned when abandoned_slot is the player's own slot
    // 0, and as merely interrupted when it is -1.
    const MeasureCase cases[] = {
        {"king one round", "ramp", "solo", [&](const std::string&) { return king({}); }, plain, "resolved"},
        {"king two rounds", "ramp", "solo", [&](const std::string&) { return king({{"rounds", 2}}); }, plain, ""},
        {"king live abandon", "ramp", "solo", [&](const std::string&) { return king({{"rounds", 0}, {"abandoned", true}}); }, plain,
         "abandoned"},
        {"king abandon without ruleset", "ramp", "solo",
         [&](const std::string&) {
             return king({{"rounds", 0}, {"abandoned", true},
                          {"_career", career_result::stamp("s", "1", false, Record{{"track", "0"}})}});
         },
         plain, ""},
        {"king text metric", "ramp", "solo", [&](const std::string&) { return king({{"defenses", "3"}}); }, plain, ""},
        {"king negative metric", "ramp", "solo", [&](const std::string&) { return king({{"distance", -4}}); }, plain, ""},
        {"coliseum solo", "coliseum", "solo", [&](const std::string& p) { return coliseum(p, {}); }, col_id, "resolved"},
        {"coliseum count 9", "coliseum", "solo", [&](const std::string& p) { return coliseum(p, {{"count", 9}}); }, col_id, ""},
        {"coliseum vehicle 14", "coliseum", "solo", [&](const std::string& p) { return coliseum(p, {{"vehicle", 14}}); }, col_id, ""},
        {"coliseum room of 20", "coliseum", "local", [&](const std::string& p) { return coliseum(p, {{"count", 20}}); }, col_id, ""},
        {"coliseum solo of 20", "coliseum", "solo", [&](const std::string& p) { return coliseum(p, {{"count", 20}}); }, col_id,
         "resolved"},
        {"coliseum other pilot", "coliseum", "solo",
         [&](const std::string& p) { return coliseum(p, {{"profile_id", "fedcba9876543210"}}); }, col_id, ""},
        {"fugitive escape", "fugitive", "solo", [&](const std::string& p) { return fugitive(p, {}); }, fug_id, "resolved"},
        {"fugitive abandoned", "fugitive", "solo",
         [&](const std::string& p) { return fugitive(p, {{"status", "interrupted"}, {"abandoned_slot", 0}}); }, fug_id, "abandoned"},
        {"fugitive interrupted", "fugitive", "solo",
         [&](const std::string& p) { return fugitive(p, {{"status", "interrupted"}, {"abandoned_slot", -1}}); }, fug_id,
         "interrupted"},
        {"round id of 513", "ramp", "solo", [&](const std::string&) { return king({}); },
         [](const std::string&) { return std::string(513, 'r'); }, ""},
        {"round id of 512", "ramp", "solo", [&](const std::string&) { return king({}); },
         [](const std::string&) { return std::string(512, 'r'); }, "resolved"},
    };
    for (const auto& c : cases) {
        const Record event = stats::normalize_local(pilot, c.mode, c.id(pilot), c.payload(pilot), c.source, "2026-12-31T10:00:00");
        // A round that cannot be measured gives an empty event, not an error. The loop moves on at
        // once, since there is no status to look at.
        if (std::string_view(c.status).empty()) {
            EXPECT_TRUE(event.empty()) << c.label;
            continue;
        }
        ASSERT_FALSE(event.empty()) << c.label;
        EXPECT_EQ(event["status"], c.status) << c.label;
        // What the measuring step produces must also pass the validation that a commit applies, or
        // the round would be refused later.
        EXPECT_EQ(stats::event_error(event), "") << c.label;
    }
    const Record escape = stats::normalize_local(pilot, "fugitive", fug_id(pilot), fugitive(pilot, {}), "solo");
    // The player is alive when the time limit is reached and no slot has won, so this counts as an
    // escape and not as a win.
    EXPECT_EQ(escape["escaped"], true);
    EXPECT_EQ(escape["won"], false);
    // The metrics are renamed on the way: distance_m 800 becomes distance, survival_seconds 120
    // becomes survival, and the 2 counted defenses become defenses.
    EXPECT_EQ(escape["metrics"], (Record{{"distance", 800}, {"survival", 120}, {"defenses", 2}}));
    // The payload claims a round win, but abandoning outweighs it: the event is neither won nor
    // complete.
    const Record abandon = stats::normalize_local(pilot, "ramp", "m:1", king({{"rounds", 0}, {"abandoned", true}, {"round_wins", 1}}), "solo");
    EXPECT_EQ(abandon["won"], false);
    EXPECT_EQ(abandon["complete"], false);
}

TEST_F(StatisticsStorageTest, FirstLoadImportsTheExperienceLedger) {
    Record experience = achievements::data(pilot);
    // Two sources for the import: running totals with no single rounds behind them, and a journal
    // that still holds one round in full.
    experience["stats"] = Record{{"rounds", 12}, {"round_wins", 5}, {"parties", 3}, {"distance", 4000}};
    experience["modes"] = Record{{"fugitive", {{"stats", {{"parties", 2}, {"solo_survival_best", 95}}}}}};
    const Record payload = king_payload();
    experience["local_events"]["m:7"] = Record{{"id", "m:7"}, {"mode", "ramp"}, {"source", "solo"}, {"payload", payload},
                                               {"ordinal", 0}, {"at", "2026-11-02T08:00:00"}};
    ASSERT_TRUE(ok(achievements::save(pilot, experience)));
    // A pilot created before statistics existed: drop its statistics directory.
    std::filesystem::remove_all(user(dir_name));

    const Record ledger = stats::data(pilot);
    EXPECT_EQ(ledger["imported"], true);
    // Only the journal round is counted in the buckets. The older total of 12 is kept apart under
    // "legacy", and the journal round is not subtracted from it.
    EXPECT_EQ(stats::statistics(ledger, "ramp")["rounds"], 1);
    EXPECT_EQ(ledger["legacy"]["ramp"]["rounds"], 12);
    EXPECT_EQ(ledger["legacy"]["ramp"]["wins"], 5);
    // The old ledger knew the total distance but neither a count nor a best, so the count stays 0
    // and the best null instead of being made up.
    EXPECT_EQ(ledger["legacy"]["ramp"]["metrics"]["distance"], (Record{{"sum", 4000}, {"count", 0}, {"best", nullptr}}));
    // For this mode the old number of parties, 2, is taken as the number of rounds.
    EXPECT_EQ(ledger["legacy"]["fugitive"]["rounds"], 2);
    // The reverse of the distance above: just the best time of 95 was known, so sum and count stay
    // 0.
    EXPECT_EQ(ledger["legacy"]["fugitive"]["metrics"]["survival"], (Record{{"sum", 0}, {"count", 0}, {"best", 95}}));
    // A mode without old totals gets no entry at all, so an absent key can be told from totals of
    // zero.
    EXPECT_FALSE(ledger["legacy"].contains("coliseum"));
    // The imported round keeps its id: a later report of it is a duplicate.
    EXPECT_EQ(stats::record_local(pilot, "ramp", "m:7", payload)["duplicate"], true);
}

}  // namespace
}  // namespace velkstra::game
