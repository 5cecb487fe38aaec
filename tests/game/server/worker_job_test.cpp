// The server's job reader: a job it can host comes out whole and cleaned; every damaged job is
// refused with its reason word.
#include "game/server/worker_job.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velkstra::game {
namespace {

// Builds a seat that the reader accepts. The name comes from the pid, so seat("p1", true) is
// called Pilote p1, and the default vehicle 1 is one a King grid takes.
Record seat(const std::string& pid, bool bot, int vehicle = 1) {
    return Record{{"pid", pid}, {"bot", bot}, {"name", "Pilote " + pid}, {"vehicle", vehicle}, {"paint", "blue"}, {"number", 7}};
}

// Builds a job that reads without error, so a refusal in a test comes from what that test changed.
// The seat count also goes into participants, since the two must agree for King. king_job(3)
// yields p0 as the human and p1 and p2 as bots, because bot is i > 0.
Record king_job(int seats = 2) {
    Record players = Record::array();
    for (int i = 0; i < seats; ++i) players.push_back(seat("p" + std::to_string(i), i > 0));
    return Record{{"id", "session-1"},
                  {"mode", "king"},
                  {"build", "b"},
                  {"rules", "r"},
                  {"match_id", "m-1"},
                  {"worker_token", "w-1"},
                  {"options", Record{{"track", 1}, {"participants", seats}, {"rounds", 3}, {"duration", 90}, {"seed", 42}}},
                  {"players", players}};
}

TEST(WorkerJob, AHostableKingJobIsReadWholeAndCleaned) {
    Record record = king_job(3);
    record.erase("mode");  // a missing mode reads as King
    // Out of range, yet not refused: the reader brings 9 down to 2, whereas a bad participants
    // value costs the whole job.
    record["options"]["difficulty"] = 9;
    record["players"][1]["livery"] = "no_such_livery";
    const Result<WorkerJob> job = WorkerJob::read(records::to_json(record));
    ASSERT_TRUE(job.ok()) << job.reason();
    const WorkerJob& j = job.value();
    EXPECT_TRUE(j.king());
    EXPECT_EQ(j.id, "session-1");
    EXPECT_EQ(j.match_id, "m-1");
    EXPECT_EQ(j.worker_token, "w-1");
    ASSERT_EQ(j.players.size(), 3u);
    EXPECT_FALSE(j.players[0].bot);
    EXPECT_TRUE(j.players[2].bot);
    EXPECT_EQ(j.players[1].name, "Pilote p1");
    EXPECT_EQ(j.players[1].looks["livery"], "plain") << "an unknown cosmetic falls back, it does not refuse the seat";
    EXPECT_EQ(j.options["difficulty"], 2) << "options pass the room's King rules";
    EXPECT_EQ(j.match_seed(), 42u);
    // The profile takes its settings from the options, with the 3 rounds appearing as wins, and
    // its name from the human seat p0 rather than from a bot.
    const Record profile = j.king_profile();
    EXPECT_EQ(profile["track"], 1);
    EXPECT_EQ(profile["participants"], 3);
    EXPECT_EQ(profile["duration"], 90);
    EXPECT_EQ(profile["wins"], 3);
    EXPECT_EQ(profile["name"], "Pilote p0");
    EXPECT_EQ(profile["paint"], "blue");

    // Without a seed the match still draws from the job: two instances of one job agree.
    record["options"].erase("seed");
    const Result<WorkerJob> unseeded = WorkerJob::from_record(record);
    ASSERT_TRUE(unseeded.ok());
    // Zero would fail here, and a seed drawn afresh on each read would fail the comparison below,
    // so the value has to follow from the job's contents.
    EXPECT_NE(unseeded.value().match_seed(), 0u);
    EXPECT_EQ(unseeded.value().match_seed(), WorkerJob::from_record(record).value().match_seed());
}

TEST(WorkerJob, DamagedJobsAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::function<void(Record&)> damage;
        const char* reason;
    };
    // Each row makes one change and names the expected word, which also shows the order of checks.
    // With two seats, participants 7 gives participants and not seat_count, so the range is judged
    // before the seats are counted. Dropping participants gives seat_count because six are then
    // expected and two are present: the numbers must be equal.
    const Case cases[] = {
        {"no id", [](Record& r) { r.erase("id"); }, "id"},
        {"empty id", [](Record& r) { r["id"] = ""; }, "id"},
        {"id not text", [](Record& r) { r["id"] = 12; }, "id"},
        {"unknown mode", [](Record& r) { r["mode"] = "derby"; }, "mode"},
        {"no match id", [](Record& r) { r.erase("match_id"); }, "match_id"},
        {"no worker token", [](Record& r) { r["worker_token"] = ""; }, "worker_token"},
        {"build not text", [](Record& r) { r["build"] = Record::array(); }, "build"},
        {"options not a record", [](Record& r) { r["options"] = 3; }, "options"},
        {"negative seed", [](Record& r) { r["options"]["seed"] = -1; }, "options"},
        {"participants out of range", [](Record& r) { r["options"]["participants"] = 7; }, "participants"},
        {"participants not whole", [](Record& r) { r["options"]["participants"] = 1.5; }, "participants"},
        {"more seats than participants", [](Record& r) { r["options"]["participants"] = 1; }, "seat_count"},
        {"missing participants means six", [](Record& r) { r["options"].erase("participants"); }, "seat_count"},
        {"no players", [](Record& r) { r.erase("players"); }, "players"},
        {"empty players", [](Record& r) { r["players"] = Record::array(); }, "players"},
        {"seat not a record", [](Record& r) { r["players"][1] = "bot"; }, "seat"},
        {"bot not a flag", [](Record& r) { r["players"][1]["bot"] = "yes"; }, "seat"},
        {"seat without pid", [](Record& r) { r["players"][0].erase("pid"); }, "seat_pid"},
        {"two seats one pid", [](Record& r) { r["players"][1]["pid"] = "p0"; }, "seat_pid"},
        {"seat without name", [](Record& r) { r["players"][1].erase("name"); }, "seat_name"},
        {"seat without vehicle", [](Record& r) { r["players"][0].erase("vehicle"); }, "seat_vehicle"},
        {"vehicle out of the catalogue", [](Record& r) { r["players"][0]["vehicle"] = 99; }, "seat_vehicle"},
        {"TITAN on a King grid", [](Record& r) { r["players"][1]["vehicle"] = 10; }, "seat_vehicle"},
        {"weekly not a record", [](Record& r) { r["weekly"] = "week"; }, "weekly"},
    };
    for (const Case& c : cases) {
        // A fresh two-seat job per row keeps one row's damage out of the next.
        Record record = king_job();
        c.damage(record);
        const Result<WorkerJob> job = WorkerJob::from_record(record);
        ASSERT_FALSE(job.ok()) << c.what;
        EXPECT_EQ(job.reason(), c.reason) << c.what;
    }
    EXPECT_EQ(WorkerJob::from_record(Record::array()).reason(), "not_record");
    EXPECT_EQ(WorkerJob::read("{\"id\": ").reason(), "not_json");
    // Spaces are no JSON either, so this reason shows that size is checked before parsing. One
    // byte past MAX_BYTES is already too much.
    EXPECT_EQ(WorkerJob::read(std::string(WorkerJob::MAX_BYTES + 1, ' ')).reason(), "too_large");
    EXPECT_EQ(WorkerJob::load("/nonexistent/job.json").reason(), "unreadable");
}

TEST(WorkerJob, OtherModesAreReadForTheirOwnHost) {
    // A Coliseum job keeps its options for the mode's host; its seat count is that host's rule.
    Record record = king_job(4);
    record["mode"] = "coliseum";
    // Four seats against participants 2 would be seat_count in a King job. Here the job is
    // accepted and count 8 comes through.
    record["options"] = Record{{"count", 8}, {"participants", 2}};
    // Vehicle 10 is refused as seat_vehicle in King and accepted here, so the vehicle check
    // depends on the mode.
    record["players"][1]["vehicle"] = 10;
    const Result<WorkerJob> job = WorkerJob::from_record(record);
    ASSERT_TRUE(job.ok()) << job.reason();
    EXPECT_FALSE(job.value().king());
    EXPECT_EQ(job.value().options["count"], 8);
    // Even an empty record is refused at this place, so for this mode it is the key's presence
    // that counts.
    record["weekly"] = Record::object();
    EXPECT_EQ(WorkerJob::from_record(record).reason(), "weekly") << "a mode's weekly binding travels in its options";
}

}  // namespace
}  // namespace velkstra::game
