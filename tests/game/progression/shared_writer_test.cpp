/*
 * Commits rounds to a pilot's experience ledger and checks the report, the journal entry and the
 * bytes on disk. Rounds enter through achievements::record, whose answer nests the writer's report
 * under "xp", or straight through shared_writer::commit and local_result, which return that report
 * itself. A commit touches two stores, the experience ledger and the player statistics, so many
 * tests look at both after a refusal. The event id decides the outcome: a new id is credited, the
 * same id with the same facts is a duplicate, and the same id with other facts is a conflict.
 */
#include "game/progression/shared_writer.hpp"

#include <gtest/gtest.h>

#include "game/progression/achievements.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/career_v2.hpp"
#include "game/progression/experience.hpp"
#include "game/core/numbers.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/statistics_storage.hpp"
#include "progression_fixture.hpp"

namespace velkstra::game {
namespace {

// Equal arguments give equal payloads, so calling this twice stands for one round reported twice.
// A different `useful` changes a single fact, which is enough to make the round conflict with the
// first.
Record king_round(int useful = 1, bool won = true) {
    return Record{{"rounds", 1},
                  {"round_wins", won ? 1 : 0},
                  {"parties", 0},
                  {"vehicle", 0},
                  {"useful_boardings", useful},
                  {"distance", 120.5},
                  {"_career", career_result::stamp("match-1", "1", false,
                                                   Record{{"track", "0"}, {"ruleset", "king-5s-points-1"}, {"difficulty", 1}})},
                  {"_season", Record::object()}};
}

Record coliseum_facts(int kills, Record victims, Record rank = Record()) {
    Record f{{"won", false}, {"vehicle", 2},  {"distance", 300}, {"damage", 250}, {"kills", kills},
             {"victims", victims}, {"assists", 0}, {"survival", 60}, {"health", 40}, {"draw", false}};
    // A null rank leaves the key out altogether, so a caller that passes none gets facts without a
    // rank instead of a rank of null.
    if (!rank.is_null()) f["rank"] = rank;
    return f;
}

// googletest builds a new fixture for each test, so each one starts with a newly made pilot, and
// ids such as "match-1:1" can be used again without meeting an earlier test's journal.
class SharedWriterTest : public test_support::ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        pilot = fresh_pilot();
    }
    std::string ledger_file() const { return achievements::path(pilot); }
    std::string pilot;
};

TEST_F(SharedWriterTest, RoundCommittedTwiceIsCreditedOnce) {
    const Record first = achievements::record("match-1:1", king_round(), pilot);
    EXPECT_EQ(first["error"], "ok");
    EXPECT_EQ(first["duplicate"], false);
    EXPECT_EQ(first["xp"]["status"], "committed");
    EXPECT_EQ(first["xp"]["persisted"], true);
    EXPECT_EQ(first["xp"]["statistics_saved"], true);
    // The exact gain is read from the report and only bounded from below. The ledger's total and
    // its solo share are then held to this same number, so the credit must be neither lost nor
    // doubled.
    const std::int64_t gain = first["xp"]["gain"];
    EXPECT_GE(gain, 65);

    // The payload carries no `earned_at`, while the stored entry has one. The duplicate answer
    // therefore shows that the stamp added on writing is not counted as a difference between the
    // two reports.
    const Record second = achievements::record("match-1:1", king_round(), pilot);
    EXPECT_EQ(second["error"], "ok");
    EXPECT_EQ(second["duplicate"], true);
    EXPECT_EQ(second["xp"]["gain"], 0);
    // A duplicate is still reported as persisted, because the round is on disk from the first
    // commit. A caller can stop retrying on this flag even though the gain is 0.
    EXPECT_EQ(second["xp"]["persisted"], true);

    const Record ledger = achievements::data(pilot);
    EXPECT_EQ(ledger["xp"]["total"], gain);
    EXPECT_EQ(ledger["xp"]["sources"]["solo"], gain);
    ASSERT_EQ(ledger["local_events"].size(), 1u);
    const Record& entry = ledger["local_events"]["match-1:1"];
    EXPECT_EQ(entry["ordinal"], 0);
    // king_round() sets no time, so the writer has put it there itself, and the payload and the
    // entry must carry the same moment.
    EXPECT_EQ(entry["payload"]["earned_at"], entry["at"]);
    EXPECT_TRUE(numbers::parse_iso(entry["at"].get<std::string>()).has_value());
    EXPECT_EQ(player_statistics::data(pilot)["revision"], 1);
}

TEST_F(SharedWriterTest, SameIdWithOtherFactsIsRefusedAndLeavesTheLedger) {
    ASSERT_EQ(achievements::record("match-1:1", king_round(1), pilot)["error"], "ok");
    const std::string before = bytes(ledger_file());
    // Only useful_boardings differs, 4 against 1. The source is left at its default, which matches
    // the solo entry that achievements::record wrote.
    const Record refused = shared_writer::commit(pilot, "ramp", "match-1:1", king_round(4));
    EXPECT_EQ(refused["reason"], "event_conflict");
    EXPECT_EQ(refused["persisted"], false);
    EXPECT_EQ(refused["gain"], 0);
    EXPECT_EQ(bytes(ledger_file()), before);
}

TEST_F(SharedWriterTest, BadBindingsRecordNothing) {
    struct Case {
        std::string profile, id, source;
    };
    // Each case has one wrong field beside values that would otherwise pass. The first profile has
    // the right shape but is not the one fresh_pilot() made; "server" is no source for a local
    // commit.
    for (const Case& c : {Case{"0123456789abcdef", "r1", "solo"}, Case{pilot, "r1", "server"}, Case{pilot, "", "solo"},
                          Case{"../x", "r1", "solo"}, Case{"pending", "r1", "solo"}}) {
        const Record r = shared_writer::commit(c.profile, "ramp", c.id, king_round(), c.source);
        EXPECT_EQ(r["reason"], "invalid_binding") << c.profile << " " << c.id << " " << c.source;
        // The key is absent, not false: a bad binding is turned away before the statistics are
        // tried. An unreadable ledger, in contrast, reports false.
        EXPECT_FALSE(r.contains("statistics_saved"));
    }
    EXPECT_FALSE(exists(player_statistics::directory(pilot) + "/ids-00.txt"));
    EXPECT_EQ(player_statistics::data(pilot)["revision"], 0);
}

TEST_F(SharedWriterTest, FullJournalRefusesAndLeavesTheLedgerByteIdentical) {
    Record ledger = achievements::data(pilot);
    const std::string at = "2026-12-01T12:00:00";
    // Fills the journal to exactly its limit, so the next new id is the first that finds no room.
    // The payload holds only `earned_at`, which lets an empty payload match an entry further down.
    for (std::size_t i = 0; i < shared_writer::MAX_EVENTS; ++i) {
        const std::string id = "old:" + std::to_string(i);
        ledger["local_events"][id] = Record{{"id", id},        {"mode", "ramp"}, {"source", "solo"},
                                            {"payload", {{"earned_at", at}}}, {"ordinal", i}, {"at", at}};
    }
    ASSERT_TRUE(ok(achievements::save(pilot, ledger)));
    const std::string before = bytes(ledger_file());

    const Record refused = shared_writer::commit(pilot, "ramp", "match-2:1", king_round());
    EXPECT_EQ(refused["reason"], "capacity");
    EXPECT_EQ(refused["persisted"], false);
    EXPECT_EQ(refused["statistics_saved"], true);  // the round still counts in the statistics
    EXPECT_EQ(bytes(ledger_file()), before);
    EXPECT_EQ(player_statistics::data(pilot)["revision"], 1);

    // An identical re-commit of a stored entry is still answered as a duplicate.
    const Record again = shared_writer::commit(pilot, "ramp", "old:7", Record::object());
    EXPECT_EQ(again["status"], "duplicate");
    EXPECT_EQ(again["persisted"], true);
}

TEST_F(SharedWriterTest, LedgerThatCannotBeReadIsNeverOverwritten) {
    struct Case {
        const char* label;
        std::string main, backup;
    };
    // In the first case the backup is broken too, or it could stand in for the main file. In the
    // second the x's alone take up LEDGER_MAX_BYTES, so the text around them pushes the file over
    // the limit.
    const Case cases[] = {
        {"damaged file and backup", "[progress]\ndata={broken\n", "also broken"},
        {"journal too large to read", "[progress]\ndata=\"" + std::string(achievements::LEDGER_MAX_BYTES, 'x') + "\"\n", ""},
    };
    int round = 0;
    for (const auto& c : cases) {
        write(ledger_file(), c.main);
        // An empty backup means that none is written for the case; a .bak from an earlier case is
        // not removed here.
        if (!c.backup.empty()) write(ledger_file() + ".bak", c.backup);
        const std::string before = bytes(ledger_file());
        // The counter gives each case ids of its own, "m:1" here and "m:r1" below, so a refusal
        // cannot be mistaken for a duplicate or a conflict.
        const Record refused = shared_writer::commit(pilot, "ramp", "m:" + std::to_string(++round), king_round());
        EXPECT_EQ(refused["reason"], "disk") << c.label;
        EXPECT_EQ(refused["persisted"], false) << c.label;
        // Both records refuse the round: the statistics never count one the ledger lacks.
        EXPECT_EQ(refused["statistics_saved"], false) << c.label;
        EXPECT_EQ(bytes(ledger_file()), before) << c.label;
        EXPECT_EQ(achievements::record("m:r" + std::to_string(round), king_round(), pilot)["error"], "disk") << c.label;
        EXPECT_EQ(player_statistics::data(pilot)["revision"], 0) << c.label;
    }
}

TEST_F(SharedWriterTest, FailedSaveAnswersIoErrorAndKeepsThePreviousLedger) {
    ASSERT_EQ(achievements::record("match-1:1", king_round(), pilot)["error"], "ok");
    const std::string before = bytes(ledger_file());
    // Returning true makes the step fail. The comparison relies on ledger_file() being a bare file
    // name: with a directory in it the hook would never match and the save would go through.
    profiles::set_fault_hook([&](profiles::WriteStep step, const std::filesystem::path& p) {
        return step == profiles::WriteStep::Rename && p.filename() == ledger_file();
    });
    const Record report = achievements::record("match-1:2", king_round(), pilot);
    // The hook is global and refers to this fixture, so it has to be cleared before the test ends;
    // otherwise later saves would still run it.
    profiles::set_fault_hook(nullptr);
    // achievements::record tells the two disk troubles apart: "cant_create" when the ledger was
    // read but not saved, "disk" when it could not be read at all.
    EXPECT_EQ(report["error"], "cant_create");
    EXPECT_EQ(report["xp"]["status"], "io_error");
    EXPECT_EQ(report["xp"]["reason"], "disk");
    EXPECT_EQ(report["xp"]["gain"], 0);
    EXPECT_EQ(report["xp"]["persisted"], false);
    EXPECT_EQ(bytes(ledger_file()), before);
}

TEST_F(SharedWriterTest, ExitRecordOfARoomEndsTheStreakWithoutXp) {
    Record won = coliseum_facts(1, Record::array());
    ASSERT_EQ(shared_writer::local_result(pilot, "coliseum", "room:1", 0, Record{{"facts", Record::array({won})}},
                                          Record{{"count", 8}})["status"],
              "committed");
    // An exit record carries no facts of play. The `_exit_status` mark is what RoundResult reads
    // as an abandoned round, and the commit is still journaled under its own id, with a gain of 0.
    const Record exit{{"_exit_status", "abandoned"}, {"abandoned", true}, {"resolved", false}};
    const std::string id = "exit:room:2:" + pilot;
    const Record report = shared_writer::commit(pilot, "coliseum", id, exit, "local");
    EXPECT_EQ(report["status"], "committed");
    EXPECT_EQ(report["gain"], 0);
    const Record ledger = achievements::data(pilot);
    EXPECT_EQ(career_v2::metric(ledger, "v2.coliseum.streak"), 0);
    EXPECT_EQ(ledger["local_events"][id]["source"], "local");
}

TEST_F(SharedWriterTest, LocalRoomResultsForASlot) {
    // The position in `facts` is the room slot. Three entries make 0 to 2 valid, so 3 is the first
    // slot past the end, and -1 must be refused rather than used as an index.
    const Record message{{"facts", Record::array({coliseum_facts(0, Record::array()), coliseum_facts(0, Record::array()),
                                                  coliseum_facts(3, Record::array({0, 1, 3}))})}};
    EXPECT_EQ(shared_writer::local_result(pilot, "coliseum", "s1", 3, message, Record{{"count", 8}})["reason"], "invalid_slot");
    EXPECT_EQ(shared_writer::local_result(pilot, "coliseum", "s1", -1, message, Record{{"count", 8}})["reason"], "invalid_slot");

    const Record report = shared_writer::local_result(pilot, "coliseum", "s1", 2, message, Record{{"count", 8}});
    EXPECT_EQ(report["status"], "committed");
    // local_result builds the journal id from the mode, the pilot and the room's event, so "s1" is
    // stored as "coliseum:<pilot>:s1" and two pilots of one room do not share an id.
    const Record entry = achievements::data(pilot)["local_events"]["coliseum:" + pilot + ":s1"];
    // Victims are renumbered as seen from the player in slot 2: slots 0 and 1, below it, become 1
    // and 2, while slot 3 stays 3.
    EXPECT_EQ(entry["payload"]["credited_victims"], Record::array({1, 2, 3}));
    EXPECT_EQ(entry["payload"]["distinction"], false);  // no rank, no distinction
    EXPECT_EQ(entry["payload"]["eliminations"], 3);
    EXPECT_EQ(entry["source"], "local");
}

TEST_F(SharedWriterTest, HostNumbersAreClampedBeforeTheyUnlockAnything) {
    // The victims list is empty, so the huge kill count has nothing to back it up.
    Record forged = coliseum_facts(0, Record::array());
    forged["kills"] = 1e12;
    forged["damage"] = 1e15;
    forged["distance"] = std::numeric_limits<double>::infinity();
    const Record report = shared_writer::local_result(pilot, "coliseum", "s9", 0, Record{{"facts", Record::array({forged})}},
                                                      Record{{"count", 8}});
    ASSERT_EQ(report["status"], "committed");
    const Record ledger = achievements::data(pilot);
    EXPECT_LE(career_v2::metric(ledger, "v2.coliseum.eliminations"), 24);
    EXPECT_LE(career_v2::metric(ledger, "v2.coliseum.damage"), 20000);
    // Infinity is dropped to 0, not cut to a maximum as a large finite number would be. Hence the
    // exact check here and upper bounds for the others.
    EXPECT_EQ(career_v2::metric(ledger, "v2.coliseum.distance"), 0);
    EXPECT_LE(report["detail"]["actions"].get<int>(), 30);
}

TEST_F(SharedWriterTest, SeasonBindingMustBeAMap) {
    Record listed = king_round();
    listed["_season"] = Record::array({1});
    EXPECT_EQ(shared_writer::commit(pilot, "ramp", "m:1", listed)["reason"], "season_binding");
    // The same round with an empty map is accepted, so the shape of `_season` alone caused the
    // refusal. An empty map names no season and earns 0 there.
    const Record fine = shared_writer::commit(pilot, "ramp", "m:2", king_round());
    EXPECT_EQ(fine["status"], "committed");
    EXPECT_EQ(fine["season"]["gain"], 0);
}

TEST_F(SharedWriterTest, FugitifRunIsEvaluatedByItsSimulator) {
    // The key is the mode, the result's id "match9" and the pilot. The envelope repeats all three,
    // and the evaluator checks that they agree.
    const std::string key = "fugitive:match9:" + pilot;
    const Record envelope{{"ok", true},
                          {"profile_id", pilot},
                          {"event_id", key},
                          {"slot", 0},
                          {"result", {{"id", "match9"},
                                      {"mode", "fugitive"},
                                      {"ruleset", "qz-fugitif-v10-forest-roster"},
                                      {"track", "docks_duel"},
                                      {"telemetry_version", "defense-observation-v2-pedals"},
                                      {"variant", "solo"},
                                      {"difficulty", 1},
                                      {"status", "finished"},
                                      {"reason", "time_limit"},
                                      {"draw", false},
                                      {"winner_slot", -1},
                                      {"players", Record::array({Record{{"slot", 0},
                                                                        {"alive", true},
                                                                        {"distance_m", 1300},
                                                                        {"distance_version", "useful-distance-1"},
                                                                        {"survival_seconds", 120},
                                                                        {"defense", {{"version", "defense-observation-v2-pedals"},
                                                                                     {"accepted", 1},
                                                                                     {"effective", 1}}}}})}}},
                          {"_career", career_result::stamp("series", "1", true, Record{{"track", "docks_duel"}})},
                          {"_season", Record::object()}};
    const Record report = shared_writer::commit(pilot, "fugitive", key, envelope);
    EXPECT_EQ(report["status"], "committed");
    EXPECT_EQ(report["ordinary_gain"], 20 + 40 + 25 + 20);
    Record broken = envelope;
    // Now the envelope names "other" while the result still says "match9", and the commit id "f2"
    // fits neither.
    broken["event_id"] = "fugitive:other:" + pilot;
    EXPECT_EQ(shared_writer::commit(pilot, "fugitive", "f2", broken)["reason"], "invalid_event_key");
}

TEST_F(SharedWriterTest, ReplayingAnEntryOnAnotherCopyGivesTheSameResult) {
    ASSERT_EQ(achievements::record("match-1:1", king_round(), pilot)["error"], "ok");
    const Record ledger = achievements::data(pilot);
    const Record entry = ledger["local_events"]["match-1:1"];
    Record empty = Record::object();
    // A bare object is not yet a ledger. migrate() gives it the structure that apply_event
    // expects, with nothing credited.
    experience::migrate(empty);
    const Record replay = shared_writer::apply_event(empty, entry, pilot);
    ASSERT_EQ(replay["ok"], true);
    // `unlocked` is compared whole, so whatever it stores for an unlock must come from the entry
    // and not from the moment of the replay.
    EXPECT_EQ(replay["ledger"]["unlocked"], ledger["unlocked"]);
    EXPECT_EQ(replay["ledger"]["xp"]["total"], ledger["xp"]["total"]);
    // The id changes along with the generation, so the refusal is about the foreign generation and
    // not about an id seen before.
    Record generation = entry;
    generation["id"] = "g";
    generation["generation"] = "qz-career-1";
    EXPECT_EQ(shared_writer::apply_event(empty, generation, pilot)["reason"], "generation");
}

}  // namespace
}  // namespace velkstra::game
